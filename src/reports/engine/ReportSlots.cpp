/*
 * Keeps the report slots of the shared report.ini in step with the template files in Reports/, and
 * issues template identifiers. Each public method opens report.ini afresh through IniFile and,
 * when it changes anything, saves it before returning, so no state is held between calls but the
 * home directory. Adding a template first reserves an identifier by creating its file exclusively,
 * then writes the template into that file, and only then records Total, Count and the numbered
 * entry. The shipped default templates are read from the compiled-in ":/reports" resources.
 */
#include "ReportSlots.h"

#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "Errors.h"

namespace storeroom {
namespace {

const QString kSystem = QStringLiteral("System");

// Identifiers name files in Reports/: "R" and digits only, whatever the
// shared report.ini says.
bool validId(const QString &id)
{
    // Five or more digits after "R", so "R00012" and "R123456" pass while "R12" and "r00012" do
    // not.
    static const QRegularExpression pattern(QStringLiteral("^R\\d{5,}$"));
    return pattern.match(id).hasMatch();
}
const QString kReportsDir = QStringLiteral("Reports");

// Identifiers stay within int and at a length that names a sane file.
constexpr qint64 kMaxIssue = 99999999;

// The issue number of "R00012" (12), or -1 for anything else.
qint64 issueOf(const QString &id)
{
    // Besides the pattern, at most nine digits are accepted, so the number always fits toLongLong;
    // "R00012" gives 12.
    if (!validId(id) || id.size() > 1 + 9) return -1;
    return id.mid(1).toLongLong();
}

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
    // The size check keeps a lone last part as the name: "R00012,<date>,1" gives the name "1" and
    // no flag.
    if (rest.size() > 1 && (rest.last() == QLatin1String("0") || rest.last() == QLatin1String("1"))) e.flag = rest.takeLast();
    // report.ini is shared and may be edited by hand: a name is a caption.
    e.name = rest.join(u',').left(kMaxReportNameLength);
    return e;
}

QString ReportEntry::value() const
{
    // The number is not part of the value; it is the key the value is stored under.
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
    // A "Count" past the keys present (an edited file) lists no phantom rows.
    const int n = qMin<qsizetype>(ini.intValue(section, QStringLiteral("Count")), ini.keys(section).size());
    for (int i = 1; i <= n; ++i) list << ReportEntry::parse(i, ini.value(section, QString::number(i)));
    return list;
}

qint64 ReportSlots::highestIssueInUse(const IniFile &ini) const
{
    qint64 highest = -1;
    // File names such as "R00012.json" are cut to "R00012"; names that fail issueOf give -1 and do
    // not count.
    const QStringList files =
        QDir(QDir(home_).filePath(kReportsDir)).entryList({QStringLiteral("R*.json")}, QDir::Files);
    for (const QString &file : files) highest = qMax(highest, issueOf(file.chopped(5)));
    for (const QString &section : ini.sections())
        for (const QString &key : ini.keys(section)) {
            bool numbered = false;
            key.toInt(&numbered);
            // Only keys that read as integers are entries, so "Count", "Index" and "Total" are
            // skipped; the entry number passed to parse is not needed here.
            if (numbered) highest = qMax(highest, issueOf(ReportEntry::parse(0, ini.value(section, key)).id));
        }
    // Stays -1 when neither a file nor an entry names a valid identifier, so the caller starts
    // from issue 0.
    return highest;
}

int ReportSlots::reserveIssue(const IniFile &ini) const
{
    // "Total" is only a hint: a lost, reset or edited report.ini must never make
    // a new template overwrite a file that a user designed.
    bool ok = false;
    const qint64 total = ini.value(kSystem, QStringLiteral("Total")).trimmed().toLongLong(&ok);
    // A missing, non-numeric, negative or too large Total falls back to scanning files and
    // entries.
    qint64 issue = ok && total >= 0 && total <= kMaxIssue ? total : highestIssueInUse(ini) + 1;
    QDir(home_).mkpath(kReportsDir);
    bool jumped = false;
    while (issue <= kMaxIssue) {
        // Creating the file exclusively reserves the identifier against a
        // designer on another workstation saving at the same moment.
        QFile file(templatePath(idOf(int(issue))));
        // The opened file is empty and is closed when it goes out of scope; the caller writes the
        // template into it.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return int(issue);
        // A failed open of a file that does not exist is a real error (rights, disk), not a taken
        // identifier, so looping on would not help.
        if (!file.exists())
            throw StoreroomError(QStringLiteral("无法创建报表模板文件[%1]:%2").arg(file.fileName(), file.errorString()));
        // The first collision jumps past everything in use. Example: Total=5 while R00005 to
        // R00009 exist gives 10 at once; later collisions step by one.
        if (!jumped) {
            jumped = true;
            issue = qMax(issue + 1, highestIssueInUse(ini) + 1);
        } else {
            ++issue;
        }
    }
    throw StoreroomError(QStringLiteral("报表ID已用尽,请整理报表目录[%1]!").arg(QDir(home_).filePath(kReportsDir)));
}

ReportEntry ReportSlots::addTemplate(const QString &section, const QString &name, const ReportTemplate &report,
                                     const QDateTime &when)
{
    if (name.trimmed().isEmpty()) throw StoreroomError(QStringLiteral("报表名称不能为空!"));
    if (name.size() > kMaxReportNameLength)
        throw StoreroomError(QStringLiteral("报表名称不能超过%1个字符!").arg(kMaxReportNameLength));
    IniFile ini(iniPath());
    const int issue = reserveIssue(ini);
    // The next entry number is the clamped Count plus one, so a negative Count gives 1 and an
    // oversized Count gives one past the keys present.
    const int count = int(std::clamp<qsizetype>(ini.intValue(section, QStringLiteral("Count")), 0, ini.keys(section).size())) + 1;
    ReportEntry entry{count, idOf(issue), dateText(when), name, {}};
    ReportTemplate named = report;
    if (named.name.isEmpty()) named.name = name;
    try {
        saveTemplate(entry.id, named);
    } catch (...) {
        QFile::remove(templatePath(entry.id));
        throw;
    }
    // Total is written only after the template is saved, as a hint past the issue just used.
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
    // Example: Count=3 and number 1 moves 2 to 1 and 3 to 2, then drops key 3 and sets Count to 2.
    for (int i = number; i < n; ++i) ini.setValue(section, QString::number(i), ini.value(section, QString::number(i + 1)));
    ini.removeKey(section, QString::number(n));
    ini.setInt(section, QStringLiteral("Count"), n - 1);
    ini.save();
}

void ReportSlots::writeEntry(const QString &section, const ReportEntry &entry)
{
    IniFile ini(iniPath());
    ini.setValue(section, QString::number(entry.number), entry.value());
    // Count only grows here, so writing into an existing number leaves it as it was.
    if (entry.number > ini.intValue(section, QStringLiteral("Count"))) ini.setInt(section, QStringLiteral("Count"), entry.number);
    ini.save();
}

bool ReportSlots::installDefault(const QString &section, const QString &defaultName)
{
    // A slot that already has entries, or an unknown default, is left unchanged.
    if (count(section) > 0 || !DefaultTemplates::contains(defaultName)) return false;
    const ReportTemplate report = DefaultTemplates::load(defaultName);
    addTemplate(section, report.name.isEmpty() ? defaultName : report.name, report);
    return true;
}

namespace DefaultTemplates {

QStringList names()
{
    QStringList list;
    // QDir::Name sorts the names, so the list comes in name order without the ".json" ending.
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
