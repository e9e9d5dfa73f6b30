/*
 * Exercises the system log screen TFmQueryLog on each backend. It covers the initial filters and
 * grid columns, how the operator, date range, action and module filters narrow the rows, the
 * operator name lookup, the detail dialog, and clearing the log under user rights. enter() logs in
 * as admin, empties LogFile and writes four known rows and one employee, so every expected list is
 * a join of their Descs in grid order. Forms are built with WA_DeleteOnClose off so that the
 * unique_ptr stays their only owner, and dialogs and questions are answered through the scripted
 * interaction.
 */
#include "DataSet.h"
#include "DbGridEhEx.h"
#include "FormRegistry.h"
#include "Interaction.h"
#include "MainWindow.h"
#include "QueryLogForm.h"
#include "ShellTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// The module id whose rights row setLogRight rewrites and whose id is passed to applyRights.
constexpr int kLogModule = 707; // TFmQueryLog in the module list

class QueryLogFormTest : public BackendTest {
protected:
    // The main window logged in as admin on the test database, with a known log.
    std::unique_ptr<TfmMain> enter(TestDb &t)
    {
        scriptLogin(scripted.get(), {registerAccountSet(t), {QStringLiteral("admin")}, {QString()}});
        auto w = std::make_unique<TfmMain>();
        EXPECT_TRUE(w->formShow());
        // Rows written by the login are removed, so the table holds only the four rows below.
        t->exec(QStringLiteral("delete from LogFile"));
        t->exec(QStringLiteral("insert into Employees (EmpNo, EmpCName) values (?, ?)"),
                {QStringLiteral("E01"), QStringLiteral("张三")});
        struct Log { const char *date, *op, *descs; int flag; const char *module; };
        // r2 takes the last second of 1 May and r3 the first of 2 May, which tests the day
        // boundary. e01 against E01 tests letter case, and the percent sign and the quote in
        // module names test that filters take them literally.
        const Log logs[] = {{"2020-05-01 08:00:00", "e01", "r1", 0, "入库单"},
                            {"2020-05-01 23:59:59", "E01", "r2", 2, "50%折扣"},
                            {"2020-05-02 00:00:00", "E01", "r3", 2, "O'Brien报表"},
                            {"2020-04-30 23:00:00", "u2", "r4", 4, "入库单"}};
        for (const Log &l : logs)
            t->exec(QStringLiteral("insert into LogFile (Date, Operator, Descs, iFlag, ModuleClass, ModuleName) "
                                   "values (?, ?, ?, ?, ?, ?)"),
                    {QDateTime::fromString(QString::fromLatin1(l.date), QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                     QString::fromLatin1(l.op), QString::fromLatin1(l.descs), l.flag, QStringLiteral("TFmX"),
                     QString::fromUtf8(l.module)});
        return w;
    }
    static void setLogRight(TestDb &t, int popedom)
    {
        // Delete then insert, so each call leaves exactly one rights row for admin on this module.
        t->exec(QStringLiteral("delete from UserPriv where ModuleId = ? and lower(Userid) = 'admin'"), {kLogModule});
        t->exec(QStringLiteral("insert into UserPriv (Userid, ModuleId, PopeDom) values ('admin', ?, ?)"),
                {kLogModule, popedom});
    }
    static QStringList shownDescs(const TFmQueryLog &form)
    {
        QStringList out;
        DataSet &ds = *form.AdsQueryData;
        // Reads Descs in the data set's row order.
        for (int r = 0; r < ds.rowCount(); ++r) out << ds.valueAt(r, ds.fieldIndex(QStringLiteral("Descs"))).toString();
        return out;
    }

    ScopedScriptedInteraction scripted;
};

TEST_P(QueryLogFormTest, FiltersSelectTheRightRows)
{
    TestDb t(backend());
    auto w = enter(t);
    auto form = std::unique_ptr<TFmQueryLog>(new TFmQueryLog);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("系统日志"));
    EXPECT_TRUE(scripted->waits.contains(QStringLiteral("正在进入系统日志...")));
    EXPECT_EQ(form->CbAction->currentText(), QStringLiteral("13.所有动作"));
    EXPECT_FALSE(form->ChkDate1->isChecked());
    // Only the end date defaults to today, and at first neither date filter is checked.
    EXPECT_EQ(form->DtpDate2->date(), QDate::currentDate());
    EXPECT_GT(form->CbModule->count(), 1);
    EXPECT_EQ(form->dbgLog->visibleFields().join(u',').toLower(),
              QStringLiteral("logid,date,operator,empcname,descs,iflag,moduleclass,modulename"));
    const int nameColumn = form->dbgLog->columnOfField(QStringLiteral("EmpcName"));
    EXPECT_EQ(form->dbgLog->model()->headerData(nameColumn, Qt::Horizontal).toString(), QStringLiteral("操作员姓名"));
    // Unfiltered rows come in date order, so r4 from 30 April comes first.
    EXPECT_EQ(shownDescs(*form).join(u','), QStringLiteral("r4,r1,r2,r3"));

    struct Case {
        const char *name;
        const char *op;
        QDate from, to; // both checked when valid
        int action;
        const char *module;
        const char *expected;
    };
    const QDate may1(2020, 5, 1);
    // The 1 May to 1 May case keeps r2 at 23:59:59 and drops r3 at midnight, so the end date
    // covers its whole day. 50% alone matches nothing, so the module filter is neither a wildcard
    // nor a prefix match.
    const Case cases[] = {
        {"operator, any letter case", "e01", {}, {}, TFmQueryLog::kAllActions, "", "r1,r2,r3"},
        {"1 May to 1 May", "", may1, may1, TFmQueryLog::kAllActions, "", "r1,r2"},
        {"30 April to 1 May", "", may1.addDays(-1), may1, TFmQueryLog::kAllActions, "", "r4,r1,r2"},
        {"action", "", {}, {}, 2, "", "r2,r3"},
        {"module with a percent sign", "", {}, {}, TFmQueryLog::kAllActions, "50%折扣", "r2"},
        {"percent is no wildcard", "", {}, {}, TFmQueryLog::kAllActions, "50%", ""},
        {"module with a quote", "", {}, {}, TFmQueryLog::kAllActions, "O'Brien报表", "r3"},
        {"all together", "u2", may1.addDays(-1), may1, 4, "入库单", "r4"},
    };
    for (const Case &c : cases) {
        form->EdOperator->setText(QString::fromLatin1(c.op));
        form->ChkDate1->setChecked(c.from.isValid());
        form->ChkDate2->setChecked(c.to.isValid());
        if (c.from.isValid()) form->DtpDate1->setDate(c.from);
        if (c.to.isValid()) form->DtpDate2->setDate(c.to);
        form->CbAction->setCurrentIndex(c.action);
        form->CbModule->setEditText(QString::fromUtf8(c.module));
        // A failed query would leave the previous rows, so it stops the loop.
        ASSERT_TRUE(form->queryLog()) << c.name;
        EXPECT_EQ(shownDescs(*form).join(u','), QString::fromLatin1(c.expected)) << c.name;
    }
    // One checked date alone filters nothing.
    form->EdOperator->clear();
    form->CbModule->setEditText(QString());
    form->CbAction->setCurrentIndex(TFmQueryLog::kAllActions);
    form->ChkDate1->setChecked(true);
    form->ChkDate2->setChecked(false);
    form->queryLog();
    EXPECT_EQ(form->AdsQueryData->rowCount(), 4);
    // None of the filters may have shown a message.
    EXPECT_TRUE(scripted->messages.isEmpty()) << scripted->lastMessage().toStdString();
}

TEST_P(QueryLogFormTest, OperatorNameAndDetails)
{
    TestDb t(backend());
    auto w = enter(t);
    auto form = std::unique_ptr<TFmQueryLog>(new TFmQueryLog);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->EdOperator->setText(QStringLiteral("e01"));
    // Pressing Enter in the code field looks up the name, and e01 finds E01 regardless of letter
    // case.
    emit form->EdOperator->returnPressed();
    EXPECT_EQ(form->EdOperatorName->text(), QStringLiteral("张三"));
    form->EdOperator->setText(QStringLiteral("nobody"));
    // An unknown code blanks the name.
    form->lookUpOperator();
    EXPECT_EQ(form->EdOperatorName->text(), QString());
    form->EdOperator->setText(QStringLiteral("e01"));
    form->lookUpOperator();
    form->EdOperator->clear(); // emptying the code clears the name
    EXPECT_EQ(form->EdOperatorName->text(), QString());

    QStringList shown;
    // The handler reads the dialog's fields by caption instead of showing it; returning 1 ends it
    // as accepted.
    scripted->dialogs.insert(QStringLiteral("TFmLogDetail"), [&shown](QObject *o) {
        auto *d = qobject_cast<TFmLogDetail *>(o);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("日志明细"));
        for (const char *caption : {"操作员：", "动作描述：", "动作标志：", "模块名："})
            shown << d->shownText(QString::fromUtf8(caption));
        return 1;
    });
    // Makes r2 the current row so the detail shows it.
    ASSERT_TRUE(form->AdsQueryData->locate(QStringLiteral("Descs"), QStringLiteral("r2")));
    form->ActViewDetail->setEnabled(true);
    form->ActViewDetail->trigger();
    // Flag 2 is shown with its name 新增, and the operator code with the looked-up name.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("E01 张三"), QStringLiteral("r2"), QStringLiteral("2 新增"),
                                  QStringLiteral("50%折扣")}));

    // An empty result has no details.
    form->EdOperator->setText(QStringLiteral("nobody"));
    form->queryLog();
    // showDetail on an empty result refuses with a message.
    form->showDetail();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("查询结果为空,不能查看详细资料!"));
}

TEST_P(QueryLogFormTest, ClearingNeedsTheSpecialRight)
{
    TestDb t(backend());
    auto w = enter(t);
    auto form = std::unique_ptr<TFmQueryLog>(new TFmQueryLog);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    auto logRows = [&t] { return t->scalar(QStringLiteral("select count(*) from LogFile")).toInt(); };

    // The same rights minus the 4096 bit, which this test ties to clearing the log.
    setLogRight(t, 4593 & ~4096);
    form->applyRights(kLogModule);
    EXPECT_FALSE(form->ActClearLog->isEnabled());
    // Calling clearLog directly is still refused and reports the missing right.
    form->clearLog();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("[admin]没有授权,请联系系统管理员!"));
    EXPECT_EQ(logRows(), 4);

    setLogRight(t, 4593);
    form->applyRights(kLogModule);
    ASSERT_TRUE(form->ActClearLog->isEnabled());
    // No keeps all four rows.
    scripted->answers << MrNo;
    form->ActClearLog->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("确定要删除日志文件吗?"));
    EXPECT_EQ(logRows(), 4);

    scripted->answers << MrYes;
    form->ActClearLog->trigger();
    EXPECT_TRUE(scripted->waits.contains(QStringLiteral("正在删除日志文件...")));
    // Clearing leaves only its own log entry, with flag 4, under the form's class.
    const RowSet rows = t->select(QStringLiteral("select Descs, iFlag, ModuleClass from LogFile"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].text(QStringLiteral("Descs")), QStringLiteral("删除日志文件!"));
    EXPECT_EQ(rows[0].integer(QStringLiteral("iFlag")), 4);
    EXPECT_EQ(rows[0].text(QStringLiteral("ModuleClass")), QStringLiteral("TFmQueryLog"));
    EXPECT_EQ(shownDescs(*form), QStringList{QStringLiteral("删除日志文件!")}); // queried again

    // Opened by the launcher, the screen takes its rights from the module id.
    registerQueryLogForms(FormRegistry::instance());
    auto *opened = qobject_cast<TFmQueryLog *>(
        w->NewPackage(QStringLiteral("UtilityMgr.bpl"), QStringLiteral("TFmQueryLog"), kLogModule, false));
    ASSERT_NE(opened, nullptr);
    // Posted events are flushed before the action's state is read.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(opened->ActClearLog->isEnabled());
    // Unregistered again so later tests see the registry unchanged.
    FormRegistry::instance().remove(QStringLiteral("TFmQueryLog"));
}

STOREROOM_ALL_BACKENDS(QueryLogFormTest);

} // namespace
