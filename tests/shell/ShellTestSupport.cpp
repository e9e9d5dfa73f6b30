/*
 * Helpers for the shell tests: snapshotting table contents for comparison, registering the test
 * database as a named account set, and scripting the login dialog. registerAccountSet writes an
 * account entry that scriptLogin can then select by name. scriptLogin installs a dialog handler
 * that types each user and password pair and presses OK until the dialog finishes or the script
 * runs out.
 */
#include "ShellTestSupport.h"

#include "Interaction.h"
#include "UserLogonDialog.h"

#include <QLineEdit>
#include <QUuid>
#include <algorithm>
#include <memory>

namespace storeroom::test {

QMap<QString, QStringList> tableRows(Database &db, const QStringList &tables)
{
    QMap<QString, QStringList> out;
    // An empty list means every table in the database.
    for (const QString &table : tables.isEmpty() ? db.tables() : tables) {
        QStringList lines;
        for (const Row &r : db.select(QStringLiteral("select * from %1").arg(table))) {
            QStringList values;
            for (const QVariant &v : r.values()) values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            lines << values.join(u'\t');
        }
        // Sorting makes comparisons ignore the order in which rows come back, and lower-cased keys
        // ignore the letter case of table names.
        std::sort(lines.begin(), lines.end());
        out.insert(table.toLower(), lines);
    }
    return out;
}

QString registerAccountSet(const TestDb &db, const QString &prefix)
{
    const ConnectionSettings &s = db.settings();
    AccountSet set;
    // A random suffix keeps each registered name unique across tests.
    set.name = prefix + QUuid::createUuid().toString(QUuid::Id128).left(8);
    set.driver = s.driver;
    set.dbName = s.database;
    // Only PostgreSQL needs a server and credentials; the port is appended only when it is set.
    if (s.backend() == Backend::PostgreSQL) {
        set.server = s.port > 0 ? QStringLiteral("%1:%2").arg(s.host).arg(s.port) : s.host;
        set.logonName = s.user;
        set.password = s.password;
    }
    set.showAcc = true;
    AccountFile file;
    file.write(set);
    return set.name;
}

void scriptLogin(ScriptedInteraction &interaction, const LoginScript &script)
{
    // Shared by the copies of the handler, so attempts used at one opening of the dialog are not
    // repeated at the next.
    auto attempts = std::make_shared<int>(0);
    interaction.dialogs.insert(QStringLiteral("TfmUserLogon"), [script, attempts](QObject *object) {
        auto *dialog = static_cast<TfmUserLogon *>(object);
        if (!script.account.isNull()) dialog->accountEdit()->setText(script.account);
        // Each scripted attempt is one press of OK; the dialog stays open on failure.
        bool finished = false;
        int code = QDialog::Rejected;
        // The slot captures locals by reference, so it is disconnected before they go out of
        // scope.
        const auto connection = QObject::connect(dialog, &QDialog::finished, [&](int r) { finished = true; code = r; });
        while (!finished && *attempts < script.users.size()) {
            dialog->userEdit()->setText(script.users[*attempts]);
            // value() gives an empty password when there are fewer passwords than users.
            dialog->passwordEdit()->setText(script.passwords.value(*attempts));
            ++*attempts;
            dialog->confirm();
        }
        QObject::disconnect(connection);
        // Rejected when the script ran out before the dialog finished.
        return code;
    });
}

} // namespace storeroom::test
