// The print command of storeroom-admin: a bill to PDF through its report
// slot's chosen template (or the shipped default), for batch printing and mail.
#include "PrintCommand.h"

#include "AdminConnection.h"
#include "AppHome.h"
#include "BillPrint.h"
#include "Database.h"
#include "ReportRenderer.h"
#include "ReportSlots.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextStream>

using namespace storeroom;

namespace {

// Options that take a value; isPrintCommand skips each one together with its value.
const QStringList kValueOptions{QStringLiteral("--home"), QStringLiteral("--account"), QStringLiteral("--db"),
                                QStringLiteral("--operator")};

int usage(QTextStream &err)
{
    err << "用法: storeroom-admin [--home DIR] (--account NAME | --db FILE) [--operator ID] print TABLE BILLNO [--template ID] --pdf FILE\n"
        << "--operator: 打印的操作员,缺省为 admin;与客户端相同,需有该单据模块的打印权限和单据仓库的权限\n"
        << "TABLE: ";
    QStringList tables;
    // The table list comes from BillPrint::kinds(), so it names every table the command accepts.
    for (const BillPrintKind &k : BillPrint::kinds()) tables << k.masterTable;
    err << tables.join(QStringLiteral(", ")) << "\n";
    err.flush();
    return 2;
}

// The slot's chosen template: the entry at "index" when valid, else the
// first; an empty slot gets the shipped default of the bill kind.
ReportTemplate chosenTemplate(ReportSlots &reportSlots, const BillPrintKind &kind, const QString &id)
{
    ReportTemplate report;
    // An explicit id must load or the command is refused; the slot's choice is not consulted.
    if (!id.isEmpty()) {
        if (!reportSlots.loadTemplate(id, report)) throw Refusal(QStringLiteral("报表模板[%1]不存在!").arg(id));
        return report;
    }
    const QString section = ReportSlots::sectionOf(kind.caption, QString());
    // installDefault is called before the slot's entries and index are read.
    reportSlots.installDefault(section, kind.masterTable);
    const QVector<ReportEntry> entries = reportSlots.entries(section);
    const int index = reportSlots.index(section);
    // An index out of range falls back to the first entry; with no entries, value(0) yields a
    // default entry instead of reading out of range.
    const ReportEntry entry = index >= 0 && index < entries.size() ? entries[index] : entries.value(0);
    if (reportSlots.loadTemplate(entry.id, report)) return report;
    // Reached when the chosen entry's template does not load.
    return DefaultTemplates::load(kind.masterTable);
}

} // namespace

bool isPrintCommand(int argc, char **argv)
{
    // As with the analysis command, the first argument that is not a value option must be "print".
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (kValueOptions.contains(arg)) {
            ++i;
            continue;
        }
        return arg == QLatin1String("print");
    }
    return false;
}

int runPrintCommand(int argc, char **argv)
{
    // Rendering needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = AppHome::applyArguments(app.arguments().mid(1));
    QString account, file, op = QStringLiteral("admin"), templateId, pdf;
    QStringList positional;
    // Arguments may come in any order. Words without "--" are positional, and each "--" option
    // takes the next argument. For example, "--db f.db print T 7 --pdf out.pdf" gives the
    // positional list print, T, 7.
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (!arg.startsWith(QLatin1String("--"))) {
            positional << arg;
            continue;
        }
        if (args.isEmpty()) return usage(err);
        const QString value = args.takeFirst();
        if (arg == QLatin1String("--account")) account = value;
        else if (arg == QLatin1String("--db")) file = value;
        else if (arg == QLatin1String("--operator")) op = value;
        else if (arg == QLatin1String("--template")) templateId = value;
        else if (arg == QLatin1String("--pdf")) pdf = value;
        else return usage(err);
    }
    // Requires exactly print, table and bill number, a PDF path, and exactly one of --account and
    // --db.
    if (positional.size() != 3 || positional[0] != QLatin1String("print") || pdf.isEmpty()
        || account.isEmpty() == file.isEmpty())
        return usage(err);
    const BillPrintKind *kind = BillPrint::kindOf(positional[1]);
    if (!kind) {
        err << QStringLiteral("不能打印的单据表[%1]!").arg(positional[1]) << "\n";
        return usage(err);
    }
    // An identifier names a file in Reports/: nothing else may get in.
    if (!templateId.isEmpty() && !QRegularExpression(QStringLiteral("^R\\d{5,}$")).match(templateId).hasMatch()) {
        err << QStringLiteral("报表ID[%1]不正确,应为 R 加五位数字!").arg(templateId) << "\n";
        return 2;
    }
    return runWithExitStatus(err, [&]() -> int {
        // Opened without upgrading, so an older set is refused rather than changed.
        auto db = openAdminAccount(account, file, false, err);
        // The same rules as the bill window's print command.
        BillPrint::requirePrintable(*db, *kind, positional[2], op);
        ReportInput input = BillPrint::load(*db, *kind, positional[2]);
        // USERID and USERNAME are added to the bill's variables for the template. USERNAME is
        // added only when an employee number matches the operator case-insensitively.
        input.variables.append({QStringLiteral("USERID"), op});
        if (const auto name = db->selectOne(QStringLiteral("select EmpCName from Employees where lower(EmpNo) = lower(?)"), {op}))
            input.variables.append({QStringLiteral("USERNAME"), name->text(QStringLiteral("EmpCName"))});
        ReportSlots reportSlots(AppHome::path());
        const ReportRenderer renderer(chosenTemplate(reportSlots, *kind, templateId), input);
        renderer.writePdf(pdf);
        // The print is counted only after writePdf has returned.
        BillPrint::countPrint(*db, kind->masterTable, positional[2]);
        // Prints the PDF path and its page count on standard output.
        out << QStringLiteral("%1: %2 页").arg(pdf).arg(renderer.pageCount()) << "\n";
        return 0;
    });
}
