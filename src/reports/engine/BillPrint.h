#pragma once

#include "ReportData.h"

#include <QString>
#include <QVector>

namespace storeroom {

class Database;

// A bill kind as printing knows it: its tables, the caption of its window
// (the report slot is "<caption>_"), the shipped default template, and the
// head codes whose names are joined in, under the names the bill window's
// data sets use, so one template prints from the window and from the shell.
struct BillPrintKind {
    enum class Code { Depart, Provider, Employee };
    struct HeadCode {
        QString field;
        QString nameField;
        Code kind;
    };
    QString masterTable;
    QString detailTable;
    QString caption;
    QVector<HeadCode> codes;
    QStringList texts;       // further head columns
    QStringList lineColumns; // line columns besides goods, unit and remark

    QString masterSql() const;
    QString detailSql() const;
};

namespace BillPrint {

const QVector<BillPrintKind> &kinds();
// The kind of a master table (letter case ignored), or nullptr.
const BillPrintKind *kindOf(const QString &masterTable);
// The bill as report data sets "fradsmaster" (the head) and "fradsdetail"
// (every line), plus the company variables. Throws Refusal when there is no
// such bill.
ReportInput load(Database &db, const BillPrintKind &kind, const QString &billNo);
// The company's report variables from the settings (CMPNAME, ADDRESS, TEL…).
QVector<QPair<QString, QString>> companyVariables(Database &db);
// Counts one more printed copy of the bill ("printtms"); copies > 1 count each.
void countPrint(Database &db, const QString &masterTable, const QString &billNo, int copies = 1);

} // namespace BillPrint
} // namespace storeroom
