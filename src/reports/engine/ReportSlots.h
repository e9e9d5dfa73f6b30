#pragma once

#include "ReportTemplate.h"

#include <QDateTime>
#include <QString>
#include <QVector>

namespace storeroom {

class IniFile;

// One template of a slot: "<number>=<id>,<date>,<name>[,<flag>]".
struct ReportEntry {
    int number = 0;
    QString id;   // "R00012"
    QString date; // creation date-time text
    QString name;
    QString flag; // "1" all data, "0" current data, empty when never printed

    static ReportEntry parse(int number, const QString &value);
    QString value() const;
};

// The report slots of "report.ini" in the app home and the template files
// in "Reports/". Every change is written to the file at once (the file is
// shared by every user of the app home, as before).
class ReportSlots {
public:
    explicit ReportSlots(const QString &home);

    static QString sectionOf(const QString &mid, const QString &did) { return mid + u'_' + did; }
    static QString idOf(int issue) { return QStringLiteral("R%1").arg(issue, 5, 10, QLatin1Char('0')); }
    static QString dateText(const QDateTime &when) { return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

    QString iniPath() const;
    QString templatePath(const QString &id) const;

    int total() const;
    int count(const QString &section) const;
    int index(const QString &section) const;
    void setIndex(const QString &section, int index);
    QVector<ReportEntry> entries(const QString &section) const;

    // Issues the next identifier, saves the template under it and adds the
    // entry to the slot.
    ReportEntry addTemplate(const QString &section, const QString &name, const ReportTemplate &report,
                            const QDateTime &when = QDateTime::currentDateTime());
    void saveTemplate(const QString &id, const ReportTemplate &report) const;
    // A missing file gives no template (the caller starts from an empty one).
    bool loadTemplate(const QString &id, ReportTemplate &report) const;
    // Later entries move one number down; the file stays on disk.
    void removeEntry(const QString &section, int number);
    void writeEntry(const QString &section, const ReportEntry &entry);

    // A slot without templates gets the shipped default of that name
    // ("StockIn", "table", ...); true when one was installed.
    bool installDefault(const QString &section, const QString &defaultName);

private:
    // The highest issue named by a file in Reports/ or an entry of report.ini.
    qint64 highestIssueInUse(const IniFile &ini) const;
    // The next identifier whose file does not exist yet; creates that file.
    int reserveIssue(const IniFile &ini) const;

    QString home_;
};

// The templates shipped in data/reports (compiled in).
namespace DefaultTemplates {
QStringList names();
bool contains(const QString &name);
ReportTemplate load(const QString &name);
} // namespace DefaultTemplates

} // namespace storeroom
