#pragma once

#include "AccountFile.h"
#include "Interaction.h"
#include "TestDb.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace storeroom::test {

// Every row of the given tables (all of them when none are given), as sorted
// text lines per lower-case table name: two snapshots compare row for row.
QMap<QString, QStringList> tableRows(Database &db, const QStringList &tables = {});

// Writes an account set that points at the test database into the test app
// home's "Account.sys" under a unique name, shown at login; returns the name.
QString registerAccountSet(const TestDb &db, const QString &prefix = QStringLiteral("测试账套"));

// Scripts the login dialog: types the operator and password into it and
// presses OK once per call until the queue is empty; then cancels.
struct LoginScript {
    QString account;
    QStringList users;
    QStringList passwords;
};
void scriptLogin(ScriptedInteraction &interaction, const LoginScript &script);

} // namespace storeroom::test
