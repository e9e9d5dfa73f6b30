// The condition dialog driven like a clerk would, its clause run on the database.
#include "DataSet.h"
#include "FormRegistry.h"
#include "FormServices.h"
#include "Interaction.h"
#include "QueryCondition.h"
#include "QueryDialog.h"
#include "ReportForms.h"
#include "TestDb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// Each entry is caption?field?type. The boolean field also carries the two texts its entry offers,
// and choosing "是" is expected to mean 1. Steps refer to the fields by index: 0 MaxStock, 1 CName,
// 2 Goodsid, 3 bPasuePur.
const QStringList kFields{QStringLiteral("最高库存?MaxStock?I"), QStringLiteral("名称?CName?S"), QStringLiteral("编号?Goodsid?S"),
                          QStringLiteral("暂停采购?bPasuePur?B?否?是")};

// One pass through the dialog: pick a field, a comparison, a value and a connector, then add. The
// connector defaults to AND.
struct Step {
    int field;
    const char *comparison;
    const char *value; // booleans: the entry's text
    const char *connector = "AND (并且)";
};

// Results are compared by the number of matching rows, not by SQL text, so any equivalent clause
// passes. An empty expected string means no clause at all.
struct DialogCase {
    const char *name;
    QVector<Step> steps;
    const char *message;  // last message shown ("" none)
    const char *entry;    // value entry after the last step ("" not checked)
    const char *readable; // part of the readable lines ("" not checked)
    const char *expected; // an equivalent condition for the row count
};

class QueryDialogTest : public BackendTest {};

// where is appended as given, so it must be empty or begin with a blank, as the expected strings
// do.
int count(Database &db, const QString &where, const QVariantList &params = {})
{
    return db.scalar(QStringLiteral("select count(*) from Goods") + where, params).toInt();
}

} // namespace

TEST_P(QueryDialogTest, EdgeCasesRunOnTheDatabase)
{
    TestDb t(backend(), TestDb::Content::Demo);
    // Gives the first three goods MaxStock 5 and sets the pause flag, and gives the last one a
    // name with a quote. The numeric, boolean and quoting cases then match known rows.
    t->exec(QStringLiteral("update Goods set MaxStock = 5, bPasuePur = 1 where Goodsid in (select Goodsid from Goods order by Goodsid limit 3)"));
    t->exec(QStringLiteral("update Goods set CName = 'O''Brien', MaxStock = 2 where Goodsid = (select max(Goodsid) from Goods)"));
    ScopedScriptedInteraction ui;
    const DialogCase cases[] = {
        {"number and left-like, last connector cut",
         {{0, "= (等于)", "2"}, {1, "左Like (左边像)", "O'", "OR (或者)"}},
         "", "", "名称 左边像 'O'''", " where MaxStock = 2 and CName like 'O''%'"},
        {"no condition is accepted and empty", {}, "", "", "", ""},
        {"quote in a text value", {{1, "= (等于)", "O'Brien"}}, "", "", "", " where CName = 'O''Brien'"},
        {"empty item in an In list", {{0, "In (在...中)", ",1,,2,"}}, "不合法的值!", ",1,,2,", "", ""},
        {"In list cleaned", {{0, "In (在...中)", ",2,5,"}}, "", "2,5", "", " where MaxStock in (2, 5)"},
        {"boolean texts", {{3, "= (等于)", "是"}}, "", "", "暂停采购 等于 '是'", " where bPasuePur = 1"},
        {"NOT between conditions", {{0, "= (等于)", "5", "NOT (不)"}, {3, "= (等于)", "是"}}, "", "", "",
         " where MaxStock = 5 and not bPasuePur = 1"},
        {"unlisted comparison", {{0, "~ (近似)", "5"}}, "请输入比较符!", "", "", ""},
    };
    for (const DialogCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the last message between cases, since each case checks only its own.
        ui->clear();
        TKVQQuery query;
        query.Field = kFields;
        TKVQQDlgFrm dialog(query);
        for (const Step &s : c.steps) {
            dialog.LbFields->setCurrentRow(s.field);
            dialog.CbCompare->setEditText(QString::fromUtf8(s.comparison));
            // A value that matches one of the boolean entry's texts is selected there. Any other
            // value is typed into the value entry.
            const int b = dialog.CbBool->findText(QString::fromUtf8(s.value));
            if (b >= 0) dialog.CbBool->setCurrentIndex(b);
            else dialog.EdValue->setText(QString::fromUtf8(s.value));
            dialog.CbLogic->setCurrentText(QString::fromUtf8(s.connector));
            dialog.addCondition();
        }
        EXPECT_EQ(ui->lastMessage(), QString::fromUtf8(c.message));
        if (*c.entry) {
            EXPECT_EQ(dialog.EdValue->text(), QString::fromUtf8(c.entry));
        }
        if (*c.readable) {
            EXPECT_TRUE(dialog.MmExpr->toPlainText().contains(QString::fromUtf8(c.readable))) << dialog.MmExpr->toPlainText().toStdString();
        }
        // A case that shows a message is refused at addCondition, so the dialog is not run.
        if (*c.message) continue;
        dialog.run();
        ASSERT_TRUE(dialog.accepted());
        const QueryClause &clause = query.QueryTerm;
        EXPECT_EQ(clause.isEmpty(), !*c.expected);
        EXPECT_EQ(count(t.db(), clause.where(), clause.params), count(t.db(), QString::fromUtf8(c.expected)))
            << clause.where().toStdString();
    }
}

TEST_P(QueryDialogTest, EscapeLeavesWithoutACondition)
{
    TestDb t(backend());
    ScopedScriptedInteraction ui;
    TKVQQuery query;
    query.Field = kFields;
    // Dialogs are scripted by object name, and the handler receives the dialog instead of showing
    // it. This handler adds a condition and then rejects, so nothing added may survive.
    ui->dialogs[QStringLiteral("KVQQDlgFrm")] = [](QObject *o) {
        auto *d = static_cast<TKVQQDlgFrm *>(o);
        d->EdValue->setText(QStringLiteral("5"));
        d->addCondition();
        d->reject();
        return 0;
    };
    EXPECT_FALSE(TKVQQDlgFrm::execute(query));
    EXPECT_TRUE(query.QueryTerm.isEmpty());
    // Asking for a date range without a date field is refused with a message, and execute returns
    // false.
    query.DateBetween = true; // without a date field
    EXPECT_FALSE(TKVQQDlgFrm::execute(query));
    EXPECT_EQ(ui->lastMessage(), QStringLiteral("没有设定日期字段的值!"));
}

// A list window's query command reaches the dialog through QueryData and
// reopens its data set with the condition.
TEST_P(QueryDialogTest, QueryDataFiltersTheDataSet)
{
    // The report forms are registered first, so QueryData can open the condition dialog.
    registerReportForms(FormRegistry::instance());
    TestDb t(backend(), TestDb::Content::Demo);
    ScopedScriptedInteraction ui;
    DataSet goods(t.db());
    goods.setSql(QStringLiteral("select Goodsid, CName, MaxStock from Goods where bUse = 1 order by Goodsid"));
    goods.open();
    const int all = goods.rowCount();
    const QString first = goods.text(QStringLiteral("Goodsid"));
    // The handler checks that the title reaches the dialog, filters on the first field for the
    // first goods id and accepts. The reopened set must hold exactly that row.
    ui->dialogs[QStringLiteral("KVQQDlgFrm")] = [&](QObject *o) {
        auto *d = static_cast<TKVQQDlgFrm *>(o);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("物品[查询]"));
        d->LbFields->setCurrentRow(0);
        d->EdValue->setText(first);
        d->addCondition();
        d->run();
        return 1;
    };
    EXPECT_TRUE(FormServices::QueryData(goods, QStringLiteral("物品[查询]"), QString()));
    EXPECT_EQ(goods.rowCount(), 1);
    EXPECT_EQ(goods.text(QStringLiteral("Goodsid")), first);
    // Proves the filter narrowed the set rather than matching a set of one row.
    EXPECT_GT(all, 1);
}

STOREROOM_ALL_BACKENDS(QueryDialogTest);
