#include "ReportSlots.h"

#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "Errors.h"

namespace storeroom {
namespace {

const QString kSystem = QStringLiteral("System");

// Identifiers name files in Reports/: "R" and digits only, whatever the
// shared report.ini says.
bool validId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^R\\d{5,}$"));
    return pattern.match(id).hasMatch();
}
const QString kReportsDir = QStringLiteral("Reports");

} // namespace

ReportEntry ReportEntry::parse(int number, const QString &value)
{
    ReportEntry e;
    e.number = number;
    const QStringList parts = value.split(u',');
    e.id = parts.value(0).trimmed();
    e.date = parts.value(1);
    // A name may hold commas itself: the flag is only a trailing "0" or "1".
    QStringList rest = parts.mid(2);
    if (rest.size() > 1 && (rest.last() == QLatin1String("0") || rest.last() == QLatin1String("1"))) e.flag = rest.takeLast();
    e.name = rest.join(u',');
    return e;
}

QString ReportEntry::value() const
{
    QString v = id + u',' + date + u',' + name;
    if (!flag.isEmpty()) v += u',' + flag;
    return v;
}

ReportSlots::ReportSlots(const QString &home) : home_(home) {}

QString ReportSlots::iniPath() const
{
    return QDir(home_).filePath(QStringLiteral("report.ini"));
}

QString ReportSlots::templatePath(const QString &id) const
{
    return QDir(home_).filePath(kReportsDir + u'/' + id + QStringLiteral(".json"));
}

int ReportSlots::total() const
{
    return IniFile(iniPath()).intValue(kSystem, QStringLiteral("Total"));
}

int ReportSlots::count(const QString &section) const
{
    return IniFile(iniPath()).intValue(section, QStringLiteral("Count"));
}

int ReportSlots::index(const QString &section) const
{
    return IniFile(iniPath()).intValue(section, QStringLiteral("Index"));
}

void ReportSlots::setIndex(const QString &section, int index)
{
    IniFile ini(iniPath());
    ini.setInt(section, QStringLiteral("Index"), qMax(0, index));
    ini.save();
}

QVector<ReportEntry> ReportSlots::entries(const QString &section) const
{
    const IniFile ini(iniPath());
    QVector<ReportEntry> list;
    const int n = ini.intValue(section, QStringLiteral("Count"));
    for (int i = 1; i <= n; ++i) list << ReportEntry::parse(i, ini.value(section, QString::number(i)));
    return list;
}

ReportEntry ReportSlots::addTemplate(const QString &section, const QString &name, const ReportTemplate &report,
                                     const QDateTime &when)
{
    IniFile ini(iniPath());
    const int issue = ini.intValue(kSystem, QStringLiteral("Total"));
    const int count = ini.intValue(section, QStringLiteral("Count")) + 1;
    ReportEntry entry{count, idOf(issue), dateText(when), name, {}};
    ReportTemplate named = report;
    if (named.name.isEmpty()) named.name = name;
    saveTemplate(entry.id, named);
    ini.setInt(kSystem, QStringLiteral("Total"), issue + 1);
    ini.setInt(section, QStringLiteral("Count"), count);
    ini.setValue(section, QString::number(count), entry.value());
    ini.save();
    return entry;
}

void ReportSlots::saveTemplate(const QString &id, const ReportTemplate &report) const
{
    if (!validId(id)) throw StoreroomError(QStringLiteral("报表ID[%1]不正确!").arg(id));
    QDir(home_).mkpath(kReportsDir);
    report.save(templatePath(id));
}

bool ReportSlots::loadTemplate(const QString &id, ReportTemplate &report) const
{
    if (!validId(id) || !QFile::exists(templatePath(id))) return false;
    report = ReportTemplate::load(templatePath(id));
    return true;
}

void ReportSlots::removeEntry(const QString &section, int number)
{
    IniFile ini(iniPath());
    const int n = ini.intValue(section, QStringLiteral("Count"));
    if (number < 1 || number > n) return;
    for (int i = number; i < n; ++i) ini.setValue(section, QString::number(i), ini.value(section, QString::number(i + 1)));
    ini.removeKey(section, QString::number(n));
    ini.setInt(section, QStringLiteral("Count"), n - 1);
    ini.save();
}

void ReportSlots::writeEntry(const QString &section, const ReportEntry &entry)
{
    IniFile ini(iniPath());
    ini.setValue(section, QString::number(entry.number), entry.value());
    if (entry.number > ini.intValue(section, QStringLiteral("Count"))) ini.setInt(section, QStringLiteral("Count"), entry.number);
    ini.save();
}

bool ReportSlots::installDefault(const QString &section, const QString &defaultName)
{
    if (count(section) > 0 || !DefaultTemplates::contains(defaultName)) return false;
    const ReportTemplate report = DefaultTemplates::load(defaultName);
    addTemplate(section, report.name.isEmpty() ? defaultName : report.name, report);
    return true;
}

namespace DefaultTemplates {

QStringList names()
{
    QStringList list;
    for (const QString &file : QDir(QStringLiteral(":/reports")).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        list << file.chopped(5);
    return list;
}

bool contains(const QString &name)
{
    return !name.isEmpty() && QFile::exists(QStringLiteral(":/reports/") + name + QStringLiteral(".json"));
}

ReportTemplate load(const QString &name)
{
    return ReportTemplate::load(QStringLiteral(":/reports/") + name + QStringLiteral(".json"));
}

} // namespace DefaultTemplates

} // namespace storeroom
