// A second program for the account-set safety tests.
//   account-set-holder hold DRIVER HOST PORT USER DATABASE
//       opens the set, writes row H1 into Mainkinds and prints "open"; each
//       line "write N" on standard input writes row HN and prints "wrote N";
//       quits at the end of input.
//   account-set-holder restore-stop STEP FILE DRIVER HOST PORT USER DATABASE
//       restores FILE over the set and dies (exit status 3, no clean-up) when
//       the restore reaches STEP.
#include "AccountBackup.h"
#include "Database.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

using namespace storeroom;

namespace {

ConnectionSettings settingsFrom(const QStringList &args, int at)
{
    const auto value = [&](int i) { return args.value(at + i) == QLatin1String("-") ? QString() : args.value(at + i); };
    ConnectionSettings s;
    s.driver = value(0);
    s.host = value(1);
    s.port = value(2).toInt();
    s.user = value(3);
    s.database = value(4);
    return s;
}

void say(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

void writeRow(Database &db, const QString &n)
{
    Transaction tx(db);
    db.exec(QStringLiteral("insert into Mainkinds (KindId, KindName) values (?, ?)"),
            {QStringLiteral("H") + n, QStringLiteral("holder")});
    tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    try {
        if (args.value(1) == QLatin1String("hold")) {
            auto db = Database::open(settingsFrom(args, 2));
            writeRow(*db, QStringLiteral("1"));
            say("open");
            std::string line;
            while (std::getline(std::cin, line)) {
                const QString n = QString::fromStdString(line).section(u' ', 1);
                writeRow(*db, n);
                std::printf("wrote %s\n", n.toUtf8().constData());
                std::fflush(stdout);
            }
            return 0;
        }
        if (args.value(1) == QLatin1String("restore-stop")) {
            const QString stop = args.value(2);
            AccountBackup::setStepHook([stop](const QString &step) {
                if (step == stop) ::_exit(3);
            });
            AccountBackup::restore(args.value(3), settingsFrom(args, 4), true);
            return 0;
        }
    } catch (const StoreroomError &e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 2;
}
