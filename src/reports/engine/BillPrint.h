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
    QString formClass;       // module whose print right governs the bill
    QString storeField;      // store-room that decides who sees the bill
    bool printNeedsAudit = false; // issues and transfers leave stock only when audited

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
// Refuses (Refusal with the user's text) what the bill window would not let
// the operator print: an operator that does not exist or lacks the print right
// on the bill's module, a bill of a store-room outside the operator's list,
// an unaudited issue or transfer, a bill that does not exist. The window and
// storeroom-admin both print only through this check.
void requirePrintable(Database &db, const BillPrintKind &kind, const QString &billNo, const QString &userId);
// Counts one more printed copy of the bill ("printtms"); copies > 1 count each.
void countPrint(Database &db, const QString &masterTable, const QString &billNo, int copies = 1);

} // namespace BillPrint
} // namespace storeroom
