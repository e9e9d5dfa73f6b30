/*
 * Drives the catering windows against a logged-in main window: the posting window that reads sold
 * lines from the catering database, the link settings window and the usage variance window. Each
 * test scripts the login, builds the main window, then creates the form directly and calls its
 * public steps (query, post, test, map, analyse) instead of clicking. The catering side comes from
 * a PosFixture, whose store database the login uses. Message boxes and wait notices are recorded
 * by the scoped scripted interaction and read back to check what the user was told.
 */
#include "DataSet.h"
#include "FormRegistry.h"
#include "MainEvents.h"
#include "MainWindow.h"
#include "MenuForms.h"
#include "MenuListForm.h"
#include "PosFixture.h"
#include "PosInterface.h"
#include "QueryRsMxForm.h"
#include "RsSetForm.h"
#include "SalesPosting.h"
#include "ShellTestSupport.h"
#include "UsageVarianceForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace storeroom;
using namespace storeroom::test;

namespace {

class CateringFormsTest : public BackendTest {
protected:
    // Scripts the login answers for the account set registered from this database, then shows the
    // main window; a failed formShow is recorded as a test failure, but the window is still
    // returned.
    std::unique_ptr<TfmMain> enter(const TestDb &t)
    {
        scriptLogin(scripted.get(), {registerAccountSet(t), {QStringLiteral("admin")}, {QString()}});
        auto w = std::make_unique<TfmMain>();
        EXPECT_TRUE(w->formShow());
        return w;
    }
    template <class Form>
    std::unique_ptr<Form> open()
    {
        // Forms are built outside the registry; turning off delete-on-close keeps Qt from
        // deleting, on close, a form the unique_ptr already owns.
        auto form = std::make_unique<Form>();
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        return form;
    }
    // Collects the text of every recorded message in the order shown, so a test can compare the
    // whole sequence at once.
    QStringList messageTexts()
    {
        QStringList out;
        for (const auto &m : scripted->messages) out << m.text;
        return out;
    }
    // Lives as long as the fixture, so every window built in a test reports into the same
    // recorder.
    ScopedScriptedInteraction scripted;
};

TEST_P(CateringFormsTest, PostingWindowWithoutTheLinkSaysSo)
{
    TestDb t(backend());
    auto w = enter(t);
    auto form = open<TFmQueryRsMx>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("菜式材料出库"));
    EXPECT_TRUE(form->RbAll->isChecked());
    // The start date defaults to the first day of its month.
    EXPECT_EQ(form->DtpDate1->date().day(), 1);
    // Dropping what the login recorded leaves only the query's own messages to compare.
    scripted->clear();
    EXPECT_FALSE(form->queryLines());
    // Without link settings the query returns false after both messages, in this order.
    EXPECT_EQ(messageTexts(), (QStringList{QStringLiteral("与餐饮系统连接参数没有设置好!"), QStringLiteral("没有连接到餐饮系统数据库.")}));
}

TEST_P(CateringFormsTest, PostingWindowOnTablesWithoutTheLinkColumnsSaysWhereToSetThemUp)
{
    // The false argument builds the catering side without the link columns, so the query stops at
    // one message that says where to set them up.
    PosFixture f(backend(), false);
    auto w = enter(f.storeDb());
    auto form = open<TFmQueryRsMx>();
    scripted->clear();
    EXPECT_FALSE(form->queryLines());
    EXPECT_EQ(scripted->messages.size(), 1);
    EXPECT_TRUE(scripted->lastMessage().startsWith(QStringLiteral("餐饮系统数据库还没有设置好与本系统的接口")))
        << scripted->lastMessage().toStdString();
}

TEST_P(CateringFormsTest, PostingWindowListsPostsAndLogs)
{
    PosFixture f(backend());
    menuAndStock(f);
    f.sell(1, QStringLiteral("F1"), QStringLiteral("M1"), 2, QDate(2020, 3, 5));
    f.sell(2, QStringLiteral("F1"), QStringLiteral("M4"), 1, QDate(2020, 3, 5));
    f.sell(3, QStringLiteral("F2"), QStringLiteral("M2"), 1, QDate(2020, 3, 6), 2); // cancelled
    auto w = enter(f.storeDb());
    auto form = open<TFmQueryRsMx>();
    form->DtpDate1->setDate(QDate(2020, 3, 1));
    form->DtpDate2->setDate(QDate(2020, 3, 31));
    scripted->clear();
    // The cancelled sale is left out, so two of the three lines are listed.
    ASSERT_TRUE(form->queryLines());
    EXPECT_EQ(form->AdsQueryData->rowCount(), 2);
    EXPECT_EQ(form->dbgLines->model()->headerData(form->dbgLines->columnOfField(QStringLiteral("rs_do_desc")), Qt::Horizontal).toString(),
              QStringLiteral("过帐描述"));
    // Posting shows the log panel, writes a log line per record and shows a wait notice while it
    // works.
    ASSERT_TRUE(form->postLines());
    EXPECT_TRUE(form->PanelLog->isVisibleTo(form.get()));
    EXPECT_TRUE(form->MemoLog->toPlainText().contains(QStringLiteral("记录号1处理...")));
    EXPECT_TRUE(scripted->waits.contains(QStringLiteral("正在过帐,请稍候...")));
    EXPECT_EQ(f.soldLine(1).text(QStringLiteral("rs_do_desc")), SalesPosting::postedText());
    EXPECT_EQ(f.soldLine(2).text(QStringLiteral("rs_do_desc")), SalesPosting::noRecipeText());
    form->RbPosted->setChecked(true);
    ASSERT_TRUE(form->queryLines());
    // The posted filter shows one of the two lines, and the failed filter below shows one as well,
    // with no message raised by any of these queries.
    EXPECT_EQ(form->AdsQueryData->rowCount(), 1);
    EXPECT_EQ(form->rangeCaption(), QStringLiteral("已处理记录"));
    form->RbFailed->setChecked(true);
    EXPECT_EQ(form->rangeCaption(), QStringLiteral("处理失失败记录"));
    EXPECT_TRUE(form->queryLines());
    EXPECT_EQ(form->AdsQueryData->rowCount(), 1);
    EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();

    // "材料组成" opens the cost card of the line's dish.
    registerMenuForms(FormRegistry::instance());
    form->RbAll->setChecked(true);
    ASSERT_TRUE(form->queryLines());
    ASSERT_TRUE(form->AdsQueryData->locate(QStringLiteral("cod"), QStringLiteral("M1")));
    postMainEvent(form.get(), WM_SETMODULEID, 607); // the rights the launcher applies
    // Posted events are flushed so the module id reaches the window before the action is
    // triggered.
    QCoreApplication::sendPostedEvents();
    form->ActViewDetail->trigger();
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    auto *card = w->findChild<TFmMenuList *>();
    ASSERT_TRUE(card) << messageTexts().join(u'|').toStdString();
    EXPECT_EQ(card->AdsMaster->text(QStringLiteral("BillNo")), QStringLiteral("CDM1"));
    ASSERT_TRUE(form->AdsQueryData->locate(QStringLiteral("cod"), QStringLiteral("M4")));
    // A second detail reuses the card window already open: the same pointer now shows the M4 card.
    form->ActViewDetail->trigger();
    QApplication::processEvents();
    EXPECT_EQ(card->AdsMaster->text(QStringLiteral("BillNo")), QStringLiteral("CDM4"));

    // With an empty row set, posting returns false with a message.
    form->AdsQueryData->openRows(RowSet{});
    EXPECT_FALSE(form->postLines());
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("没有数据可过帐"));
}

TEST_P(CateringFormsTest, LinkSettingsTestSaveAndMapOutlets)
{
    PosFixture f(backend(), false);
    f.addOutlet(QStringLiteral("O1"), QStringLiteral("中餐厅"));
    // Emptying the settings table makes the window start with no saved link.
    f.store().exec(QStringLiteral("delete from rs_interface"));
    auto w = enter(f.storeDb());
    auto form = open<TFmRsSet>();
    form->CbDriver->setCurrentIndex(form->CbDriver->findData(QStringLiteral("QODBC")));
    form->EdServer->clear();
    scripted->clear();
    // The server is checked before any connection is tried.
    EXPECT_FALSE(form->testConnection());
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("SQL SERVER服务器不能为空!"));

    const OutsideConnection c = f.posConnection();
    form->CbDriver->setCurrentIndex(form->CbDriver->findData(c.driverName()));
    form->EdServer->setText(c.server);
    form->EdDbName->setText(c.database);
    form->EdUser->setText(c.user);
    form->EdPassword->setText(QStringLiteral("secret'1"));
    // A successful test connects under a wait notice, adds the link columns to the catering table
    // and saves the settings.
    ASSERT_TRUE(form->testConnection());
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("恭喜,连接成功!"));
    EXPECT_TRUE(scripted->waits.contains(QStringLiteral("正在连接数据库,请稍候...")));
    // The columns were added, the settings kept, the password scrambled.
    EXPECT_TRUE(f.pos().hasColumn(QStringLiteral("rs_billdtl"), QStringLiteral("rs_do_desc")));
    // Loading the saved settings gives the password as typed, quote included, while the stored
    // column differs from it.
    EXPECT_EQ(loadPosConnection(f.store())->password, QStringLiteral("secret'1"));
    EXPECT_NE(f.store().scalar(QStringLiteral("select passwd from rs_interface")).toString(), QStringLiteral("secret'1"));

    ASSERT_TRUE(form->loadOutlets());
    EXPECT_EQ(form->AdsOutlets->rowCount(), 1);
    // Mapping checks the typed code: an unknown code and a department that is not a store are both
    // refused with a message, and a refusal leaves the outlet's link empty.
    EXPECT_FALSE(form->mapCurrentOutlet(QStringLiteral("X9")));
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("仓库编号:X9不存在,请检查!"));
    EXPECT_FALSE(form->mapCurrentOutlet(QStringLiteral("03")));
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("部门[03]仓库03不是仓库,餐厅消费点只能对应仓库!"));
    EXPECT_TRUE(form->AdsOutlets->text(QStringLiteral("linkdeptid")).isEmpty());
    // A valid store is accepted and its name is filled in beside the code.
    ASSERT_TRUE(form->mapCurrentOutlet(QStringLiteral("01")));
    EXPECT_EQ(form->AdsOutlets->text(QStringLiteral("linkdeptname")), QStringLiteral("仓库01"));
}

TEST_P(CateringFormsTest, UsageVarianceWindowShowsTheRowsAndChart)
{
    PosFixture f(backend());
    menuAndStock(f);
    f.sell(1, QStringLiteral("F1"), QStringLiteral("M1"), 10, QDate(2020, 3, 5));
    // The sale of 10 is posted first, so the variance window has usage to compare.
    SalesPosting(f.store(), f.pos(), QStringLiteral("admin")).postPeriod(QDate(2020, 3, 1), QDate(2020, 3, 31));
    auto w = enter(f.storeDb());
    auto form = open<TFmUsageVariance>();
    form->DtpDate1->setDate(QDate(2020, 3, 1));
    form->DtpDate2->setDate(QDate(2020, 3, 31));
    ASSERT_TRUE(form->analyse());
    // Two goods rows come back; the first is goods A, with a theoretical quantity of 2.
    ASSERT_EQ(form->AdsQueryData->rowCount(), 2);
    EXPECT_EQ(form->AdsQueryData->text(QStringLiteral("goodsId")), QStringLiteral("A"));
    EXPECT_EQ(form->AdsQueryData->decimal(QStringLiteral("theoQty")), Decimal(2));
    form->DtpDate1->setDate(QDate(2020, 4, 1));
    scripted->clear();
    // A start after the end is refused before any query, and analyse returns false.
    EXPECT_FALSE(form->analyse());
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("开始日期不能晚于结束日期!"));
}

STOREROOM_ALL_BACKENDS(CateringFormsTest);

} // namespace
