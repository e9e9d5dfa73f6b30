// The analysis command of storeroom-admin: any analysis of the catalogue,
// headless, each page printed as "# caption", a header line and its rows.
#include "AnalysisCommand.h"

#include "AdminConnection.h"
#include "Analysis.h"
#include "AppHome.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace storeroom;

namespace {

// Options that take a value; isAnalysisCommand skips each one together with its value while
// looking for the command word.
const QStringList kValueOptions{QStringLiteral("--home"), QStringLiteral("--account"), QStringLiteral("--db"),
                                QStringLiteral("--operator")};

int usage(QTextStream &err)
{
    err << "用法: storeroom-admin [--home DIR] (--account NAME | --db FILE) analysis NAME --from YYYY-MM-DD --to YYYY-MM-DD [选项]\n"
        << "      storeroom-admin analysis --list\n";
    err.flush();
    return 2;
}

// Formats one value as a tab-separated cell. A null value is empty, and a date-time at midnight
// prints as a date only. Tabs and line breaks become spaces, so each row stays on one line and its
// columns stay aligned with the header.
QString cell(const QVariant &value)
{
    if (value.isNull()) return {};
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime t = value.toDateTime();
        return t.toString(t.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    QString text = value.toString();
    text.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    return text;
}

// One line per catalogue entry: name, caption and the options it accepts, separated by tabs.
void list(QTextStream &out)
{
    for (const AnalysisEntry &e : analysisCatalogue()) {
        QStringList options;
        if (e.needsDates) options << QStringLiteral("--from") << QStringLiteral("--to");
        for (const QString &o : e.options) options << QStringLiteral("--") + o;
        out << e.name << '\t' << e.caption << '\t' << options.join(u' ') << "\n";
    }
}

} // namespace

bool isAnalysisCommand(int argc, char **argv)
{
    // Only the first argument that is not a known value option decides. For example, "--db f.db
    // analysis stock" returns true, while "--db f.db print T 1" returns false.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (kValueOptions.contains(arg)) {
            ++i;
            continue;
        }
        // usage-variance is the catering module's; it acts for an operator.
        return arg == QLatin1String("analysis")
            && (i + 1 >= argc || QString::fromLocal8Bit(argv[i + 1]) != QLatin1String("usage-variance"));
    }
    return false;
}

int runAnalysisCommand(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = AppHome::applyArguments(app.arguments().mid(1));
    QString account, file;
    // Options before "analysis" come in pairs; an option without a value, or an unknown option, is
    // a usage error.
    while (!args.isEmpty() && args.first() != QLatin1String("analysis")) {
        const QString option = args.takeFirst();
        if (args.isEmpty()) return usage(err);
        const QString value = args.takeFirst();
        if (option == QLatin1String("--account")) account = value;
        else if (option == QLatin1String("--db")) file = value;
        else if (option != QLatin1String("--operator")) return usage(err); // reading needs no operator
    }
    if (args.isEmpty()) return usage(err);
    args.removeFirst();
    // --list must stand alone after "analysis" and needs no account.
    if (args == QStringList{QStringLiteral("--list")}) {
        list(out);
        return 0;
    }
    // Exactly one of --account and --db must be given.
    if (args.isEmpty() || account.isEmpty() == file.isEmpty()) return usage(err);
    const QString name = args.takeFirst();
    // An unknown analysis exits with 2, like bad usage, before any database is opened.
    const AnalysisEntry *entry = findAnalysis(name);
    if (!entry) {
        err << QStringLiteral("没有分析[%1],可用的分析见 analysis --list").arg(name) << "\n";
        return 2;
    }
    return runWithExitStatus(err, [&]() -> int {
        // The filter arguments are parsed inside runWithExitStatus, so a thrown error about them
        // is reported with an exit status instead of escaping main.
        const AnalysisFilter filter = parseAnalysisArguments(*entry, args);
        // Opened with upgrade false: an older set is refused rather than changed, since the
        // command only reads.
        auto db = openAdminAccount(account, file, false, err);
        const AnalysisPages pages = entry->run(*db, filter);
        for (const AnalysisPage &page : pages) {
            QString caption = page.caption;
            if (caption.startsWith(u'&')) caption = caption.mid(3); // "&1 领用汇总" → "领用汇总"
            // Each page starts with "# caption" and a tab-joined header line, followed by one line
            // per row in the same column order.
            out << "# " << caption << "\n" << page.rows.columns.join(u'\t') << "\n";
            for (const Row &row : page.rows) {
                QStringList cells;
                for (const QVariant &v : row.values()) cells << cell(v);
                out << cells.join(u'\t') << "\n";
            }
        }
        return 0;
    });
}
