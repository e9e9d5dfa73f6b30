#include "AccountFile.h"
#include "AccountForms.h"
#include "AdminTestSupport.h"
#include "AppHome.h"
#include "Interaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QUuid>

using namespace storeroom;
using namespace storeroom::test;

namespace {

QString uniqueName(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

QStringList listed(const TFmAccountMgr &mgr)
{
    QStringList names;
    for (int i = 0; i < mgr.LstAccounts->count(); ++i) names << mgr.LstAccounts->item(i)->text();
    return names;
}

} // namespace

// The window as the administrator uses it: each refusal leaves Account.sys
// as it was, each command is seen in the list and in the file.
TEST(AccountManagerWindowTest, SetsAreMadeChangedBackedUpAndRemoved)
{
    temporaryHome();
    ScopedScriptedInteraction scripted;
    TFmAccountMgr mgr;
    const QStringList before = listed(mgr);

    // Refused: no name; a server set by password without a login name.
    mgr.BtnNew->click();
    mgr.BtnSave->click();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("请输入账套名称!"));
    const QString server = uniqueName(QStringLiteral("服务器账套"));
    mgr.EdName->setText(server);
    mgr.CbDriver->setCurrentIndex(mgr.CbDriver->findData(QStringLiteral("QPSQL")));
    mgr.CbServer->setCurrentText(QStringLiteral("127.0.0.1:1"));
    mgr.RbPassword->setChecked(true);
    mgr.EdDbName->setText(QStringLiteral("no_login"));
    scripted->clear();
    mgr.BtnSave->click();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("请输入登录用户名!"));
    EXPECT_EQ(scripted->messages.size(), 1) << "nothing is tried after the refusal";
    EXPECT_FALSE(AccountFile().contains(server));
    mgr.BtnCancel->click();
    EXPECT_EQ(listed(mgr), before);

    // A SQLite set: created, listed, its file in the app home.
    const QString name = uniqueName(QStringLiteral("库房"));
    mgr.BtnNew->click();
    mgr.EdName->setText(name);
    mgr.BtnSave->click();
    ASSERT_TRUE(scripted->lastMessage().startsWith(QStringLiteral("创建账套成功!"))) << scripted->lastMessage().toStdString();
    ASSERT_TRUE(AccountFile().contains(name));
    const QString file = AccountFile().read(name).connection().database;
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(listed(mgr).contains(name));
    EXPECT_EQ(mgr.LstAccounts->currentItem()->text(), name);
    EXPECT_TRUE(mgr.BtnNew->isEnabled());
    EXPECT_FALSE(mgr.BtnSave->isEnabled());

    // Editing keeps the name and place; what may change is written.
    mgr.BtnEdit->click();
    EXPECT_FALSE(mgr.EdName->isEnabled());
    EXPECT_FALSE(mgr.EdDbName->isEnabled());
    mgr.CbShowAcc->setChecked(false);
    mgr.BtnSave->click();
    EXPECT_FALSE(AccountFile().read(name).showAcc);
    EXPECT_EQ(AccountFile().read(name).connection().database, file);

    // Backed up to the chosen file.
    const QString backup = QDir(temporaryHome()).filePath(uniqueName(QStringLiteral("备份")) + QStringLiteral(".bak"));
    scripted->files << backup;
    mgr.BtnBackup->click();
    EXPECT_TRUE(QFile::exists(backup)) << scripted->lastMessage().toStdString();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("账套[%1]已备份到:\r%2").arg(name, backup));

    // Deleting asks; No keeps the set, Yes and Yes drop it with its file.
    scripted->answers << MrNo;
    mgr.BtnDelete->click();
    EXPECT_TRUE(AccountFile().contains(name));
    scripted->answers << MrYes << MrYes;
    mgr.BtnDelete->click();
    EXPECT_FALSE(AccountFile().contains(name));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(listed(mgr).contains(name));
    QFile::remove(backup);
}
