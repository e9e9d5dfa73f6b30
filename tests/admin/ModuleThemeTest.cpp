/*
 * Tests the module list editor on every database backend, along with shortcut packing, the theme
 * manager and the password check in front of account-set management. Each test works its forms
 * through their actions. A scripted interaction object plays the user: it answers queued
 * confirmations and text inputs, runs a registered callback in place of each named modal dialog,
 * and records the last message shown. The database tests open a seeded test database, register it
 * as an account set and log in before opening a form. They end the program before any new login,
 * so that login reads the database as it then stands. The theme and password tests work on files
 * in a temporary home directory instead of a database.
 */
#include "AccountForms.h"
#include "AccountSets.h"
#include "AdminTestSupport.h"
#include "AppHome.h"
#include "DataSet.h"
#include "IniFile.h"
#include "Interaction.h"
#include "MainEvents.h"
#include "ModuleForms.h"
#include "ThemeConfig.h"
#include "ThemeForms.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// Each TEST_P of this fixture runs once for each backend that STOREROOM_ALL_BACKENDS instantiates
// at the end of the test list.
class ModuleEditTest : public BackendTest {
protected:
    // The backend setup runs before registerAllForms, so the backend is ready by the time the
    // forms are registered for the test.
    void SetUp() override
    {
        BackendTest::SetUp();
        registerAllForms();
    }
    QPointer<TFmModuleEdit> open()
    {
        // The form is posted module id 704, and the posted events are processed before it is
        // returned. Callers therefore get a form that has already handled that event.
        QPointer<TFmModuleEdit> form = new TFmModuleEdit;
        postMainEvent(form, WM_SETMODULEID, 704);
        processPosted();
        return form;
    }
    // The fixture holds this object for the whole test, so the queued answers, dialog callbacks
    // and last message are shared by every step of one test.
    ScopedScriptedInteraction scripted;
};

} // namespace

TEST_P(ModuleEditTest, SystemRowsAreShownButNeverChanged)
{
    TestDb t(backend(), TestDb::Content::Seeded);
    auto w = logIn(scripted.get(), registerAccountSet(t), QStringLiteral("admin"));
    ASSERT_TRUE(w);
    QPointer<TFmModuleEdit> form = open();
    // The row count is kept here so that the refused delete below can be checked by refreshing the
    // data set and counting again.
    ASSERT_TRUE(form->AdsMain->locate(QStringLiteral("ModuleName"), QStringLiteral("$SHOWABOUT")));
    const int rows = form->AdsMain->rowCount();
    form->ActEdit->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("系统模块,不能修改!"));
    // A Yes is queued in case the delete asks for confirmation first. Even with that answer the
    // row must survive, and the refreshed row count proves it.
    scripted->answers.enqueue(MrYes);
    form->ActDelete->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("系统模块,不能修改!"));
    form->AdsMain->refresh();
    EXPECT_EQ(form->AdsMain->rowCount(), rows);

    // A "G" row made a system row is saved; afterwards it is refused too.
    ASSERT_TRUE(form->AdsMain->locate(QStringLiteral("ModuleName"), QStringLiteral("TFmFlowChar")));
    // This callback stands in for the edit dialog. It turns the row into a system row with Flag
    // "$", clears MenuCName and runs convertCaption before saving. If SaveRecord fails, its
    // message is printed with the failure.
    scripted->dialogs.insert(QStringLiteral("FmModuleEd"), [](QObject *o) {
        auto *d = static_cast<TFmModuleEd *>(o);
        d->dataSet()->setValue(QStringLiteral("Flag"), QStringLiteral("$"));
        d->dataSet()->setValue(QStringLiteral("MenuCName"), QString());
        d->convertCaption();
        QString msg;
        EXPECT_TRUE(d->SaveRecord(msg)) << msg.toStdString();
        return int(ModalOk);
    });
    form->ActEdit->trigger();
    // The row is read from the table rather than from the form, so the check covers what the save
    // wrote. Here MenuTName ends up empty after MenuCName was cleared and converted.
    const auto row = t->selectOne(QStringLiteral("select Flag, MenuTName from ModuleList where ModuleName = 'TFmFlowChar'"));
    EXPECT_EQ(row->text(QStringLiteral("Flag")), QStringLiteral("$"));
    EXPECT_EQ(row->text(QStringLiteral("MenuTName")), QString());
    ASSERT_TRUE(form->AdsMain->locate(QStringLiteral("ModuleName"), QStringLiteral("TFmFlowChar")));
    // The script state is cleared before the second edit, so the message checked afterwards can
    // only come from this attempt.
    scripted->clear();
    form->ActEdit->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("系统模块,不能修改!"));
    form->closeForm();
    w->endProgram();
}

TEST_P(ModuleEditTest, BranchesNewRowsAndTheNextMenus)
{
    TestDb t(backend(), TestDb::Content::Seeded);
    const QString account = registerAccountSet(t);
    auto w = logIn(scripted.get(), account, QStringLiteral("admin"));
    ASSERT_TRUE(w);
    QPointer<TFmModuleEdit> form = open();
    // Every row shown for branch 200 must be a direct child of 200 or a child of such a child.
    // Rows must also come ordered by ParentId, then EqNo.
    form->showBranch(200);
    ASSERT_GT(form->AdsMain->rowCount(), 0);
    // previousEq starts at -1 so that a first row with EqNo 0 passes the order check. For example,
    // (200,1), (200,3), (201,0) pass, while (201,0) after (201,2) fails.
    int previousParent = 0, previousEq = -1;
    for (int i = 0; i < form->AdsMain->rowCount(); ++i) {
        form->AdsMain->moveTo(i);
        const int parent = int(form->AdsMain->integer(QStringLiteral("ParentId")));
        const int eq = int(form->AdsMain->integer(QStringLiteral("EqNo")));
        EXPECT_TRUE(parent == 200 || t->scalar(QStringLiteral("select ParentId from ModuleList where ModuleId = ?"), {parent}).toInt() == 200);
        EXPECT_TRUE(parent > previousParent || (parent == previousParent && eq >= previousEq));
        previousParent = parent;
        previousEq = eq;
    }

    // A new row under the chosen top-level entry, shown in the next login's menus.
    scripted->dialogs.insert(QStringLiteral("FmModuleEd"), [](QObject *o) {
        // ActNew opens the dialog with ParentId already set to the branch on show, 200. The
        // callback checks that value before filling in the rest.
        auto *d = static_cast<TFmModuleEd *>(o);
        EXPECT_EQ(d->dataSet()->integer(QStringLiteral("ParentId")), 200);
        d->dataSet()->setValue(QStringLiteral("ModuleId"), 299);
        d->dataSet()->setValue(QStringLiteral("MenuCName"), QStringLiteral("新的入库"));
        d->dataSet()->setValue(QStringLiteral("ModuleBpl"), QStringLiteral("stockmgr.bpl"));
        d->dataSet()->setValue(QStringLiteral("ModuleName"), QStringLiteral("TFmStockIn"));
        d->dataSet()->setValue(QStringLiteral("popedom"), 1);
        QString msg;
        EXPECT_TRUE(d->SaveRecord(msg)) << msg.toStdString();
        return int(ModalOk);
    });
    form->ActNew->trigger();
    // The dialog never sets pflag, so the value 4 read here comes from the save itself.
    const auto row = t->selectOne(QStringLiteral("select ParentId, pflag, bVisable, Flag from ModuleList where ModuleId = 299"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->integer(QStringLiteral("ParentId")), 200);
    EXPECT_EQ(row->integer(QStringLiteral("pflag")), 4);
    // The admin's right on module 299 is deleted before it is inserted, so the insert cannot
    // collide with an existing row. Popedom 1 then lets the next login show the new menu entry.
    t->exec(QStringLiteral("delete from UserPriv where Userid = 'admin' and ModuleId = 299"));
    t->exec(QStringLiteral("insert into UserPriv (Userid, ModuleId, PopeDom) values ('admin', 299, 1)"));
    form->closeForm();
    w->endProgram();
    // The old main window is released before logging in again, so the second login builds its
    // menus afresh.
    w.reset();
    w = logIn(scripted.get(), account, QStringLiteral("admin"));
    ASSERT_TRUE(w);
    // Each entry of menuCommands reads "parent caption/item caption". The new row's entry
    // therefore appears under the caption of branch 200.
    EXPECT_TRUE(menuCommands(w->menuBar()->actions()).contains(QStringLiteral("仓库管理/新的入库")));
    w->endProgram();
}

STOREROOM_ALL_BACKENDS(ModuleEditTest);

TEST(ModuleShortcutTest, PackedNumbers)
{
    // The expected numbers put Alt at 0x8000 and Ctrl at 0x4000 above the key code. Alt+A is
    // 0x8000 + 65 = 32833 and Ctrl+L is 0x4000 + 76 = 16460. F1 alone packs to 112, and an empty
    // sequence packs to 0.
    EXPECT_EQ(packedShortcut(QKeySequence(Qt::ALT | Qt::Key_A)), 32833);
    EXPECT_EQ(packedShortcut(QKeySequence(Qt::CTRL | Qt::Key_L)), 16460);
    EXPECT_EQ(packedShortcut(QKeySequence(Qt::Key_F1)), 112);
    EXPECT_EQ(packedShortcut(QKeySequence()), 0);
}

TEST(ThemeManagerTest, ThemesAreListedAppliedAndDeleted)
{
    temporaryHome();
    ScopedScriptedInteraction scripted;
    // Each form reads the theme file at construction, so the file is written before every form
    // below is created.
    const QString path = AppHome::file(QStringLiteral("ThemeConfig.ini"));
    {
        IniFile ini;
        // A file holding only the $system section must list no themes, so that section is never
        // offered as a theme.
        ini.setValue(QStringLiteral("$system"), QStringLiteral("DefaultTheme"), QString());
        ini.save(path);
    }
    {
        TFmThemeMgr empty;
        EXPECT_EQ(empty.CbThemes->count(), 0);
    }
    {
        IniFile ini(path);
        ini.setInt(QStringLiteral("蓝色"), QStringLiteral("FormColor"), 0xFF0000);
        ini.setInt(QStringLiteral("绿色"), QStringLiteral("FormColor"), 0x00FF00);
        ini.setValue(QStringLiteral("$system"), QStringLiteral("DefaultTheme"), QStringLiteral("绿色"));
        ini.save(path);
    }
    // Delete-on-close is switched off so that the explicit delete at the end never meets a form
    // that has already freed itself.
    auto *form = new TFmThemeMgr;
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(form->CbThemes->count(), 2);
    EXPECT_EQ(form->CbThemes->currentText(), QStringLiteral("绿色"));
    EXPECT_EQ(form->gather().value(QStringLiteral("FormColor")).toInt(), 0x00FF00);
    // LineShowColor and BShowNav were never written to the file. Even so, gather yields 65280 for
    // LineShowColor (the same number as this theme's FormColor) and true for BShowNav.
    EXPECT_EQ(form->gather().value(QStringLiteral("LineShowColor")).toInt(), 65280);
    EXPECT_TRUE(form->gather().value(QStringLiteral("BShowNav")).toBool());

    // A new theme is listed but not written until it is applied.
    scripted->inputs.enqueue(QStringLiteral("夜间"));
    // The queued input supplies the new theme's name. The name is listed and selected at once, but
    // only ActApply writes its section and makes it the active theme.
    form->ActNew->trigger();
    EXPECT_EQ(form->CbThemes->currentText(), QStringLiteral("夜间"));
    EXPECT_FALSE(ThemeConfig::names(path).contains(QStringLiteral("夜间")));
    form->setColour(QStringLiteral("FormColor"), 0x202020);
    form->ActApply->trigger();
    EXPECT_EQ(ThemeConfig::activeName(path), QStringLiteral("夜间"));
    EXPECT_EQ(ThemeConfig::read(path, QStringLiteral("夜间")).value(QStringLiteral("FormColor")).toInt(), 0x202020);

    // Declined: both stay; confirmed: the section goes, the first name is shown.
    scripted->answers.enqueue(MrNo);
    // The first delete is declined, which leaves three names listed and the section on disk. The
    // second delete is confirmed, which removes both and selects index 0.
    form->ActDelete->trigger();
    EXPECT_TRUE(ThemeConfig::names(path).contains(QStringLiteral("夜间")));
    EXPECT_EQ(form->CbThemes->count(), 3);
    scripted->answers.enqueue(MrYes);
    form->ActDelete->trigger();
    EXPECT_FALSE(ThemeConfig::names(path).contains(QStringLiteral("夜间")));
    EXPECT_EQ(form->CbThemes->count(), 2);
    EXPECT_EQ(form->CbThemes->currentIndex(), 0);
    delete form;

    // 确定 in the main window's work area closes the frame around the screen, not just the screen.
    QMdiArea area;
    // Inside the MDI area the form sits in a subwindow frame. With delete-on-close set on that
    // frame, ActOk must close the frame and queue it for deletion.
    QMdiSubWindow *frame = area.addSubWindow(new TFmThemeMgr);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    static_cast<TFmThemeMgr *>(frame->widget())->ActOk->trigger();
    // Deferred deletes are flushed so that the closed frame is really gone before subWindowList is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    QFile::remove(path);
}

TEST(AccountManagerTest, EntryNeedsAChosenPassword)
{
    temporaryHome();
    ScopedScriptedInteraction scripted;
    // The manager password file is removed so the test starts with no password set. Even then, an
    // empty entry must be refused.
    QFile::remove(AccountSets::ManagerPassword::defaultPath());
    TFmEntryPass entry;
    scripted->dialogs.insert(QStringLiteral("FmEntryPass"), [](QObject *o) {
        auto *d = static_cast<TFmEntryPass *>(o);
        d->EdPasswd->setText(QString());
        d->closeWithResult(ModalOk);
        return int(ModalOk);
    });
    EXPECT_FALSE(entry.EntryPasswd());
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("密码不对!,不能进行帐套管理!!!"));

    // Choosing one: new and confirmation must agree.
    scripted->inputs << QStringLiteral("Acc-1") << QStringLiteral("Acc-2");
    // changePassword reads two queued inputs, the new password and its confirmation. While no
    // password is set it asks for no old one. On a mismatch nothing is stored.
    entry.changePassword();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("输入的两次密码不一致,修改密码失败"));
    EXPECT_FALSE(AccountSets::ManagerPassword().isSet());
    scripted->inputs << QStringLiteral("Acc-1") << QStringLiteral("Acc-1");
    entry.changePassword();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("修改密码成功!"));
    // Changing it again asks for the old one first.
    scripted->inputs << QStringLiteral("wrong");
    // Once a password is set, the first input is checked as the old password. "wrong" fails that
    // check, so the change stops with the refusal message.
    entry.changePassword();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("旧密码不对，不能改密码!"));
    scripted->dialogs.insert(QStringLiteral("FmEntryPass"), [](QObject *o) {
        auto *d = static_cast<TFmEntryPass *>(o);
        d->EdPasswd->setText(QStringLiteral("Acc-1"));
        d->closeWithResult(ModalOk);
        return int(ModalOk);
    });
    EXPECT_TRUE(entry.EntryPasswd());
    // The file is removed again so that a later test in the same home does not find a password
    // already set.
    QFile::remove(AccountSets::ManagerPassword::defaultPath());
}
