/*
 * Exercises the form framework shared by module windows: rights checks, commands enabled from
 * module rights, the SQL helpers of TBaseFm, goods and price look-ups, a list window with its edit
 * dialog, the picker and the query frame. Every test first calls enter(), which logs in as admin
 * over a fresh test database and builds the main window whose function interface and edit modes
 * the forms use. grant() writes UserPriv rows that the rights checks read, and the scripted
 * interaction answers questions and dialogs and records each message. processPosted delivers
 * posted events such as the module-id message, so checks run after the form has reacted.
 */
#include "BaseForm.h"
#include "DataSet.h"
#include "FieldBinder.h"
#include "FormRegistry.h"
#include "ICommonFunction.h"
#include "Interaction.h"
#include "MainEvents.h"
#include "MainWindow.h"
#include "QueryFrame.h"
#include "FrameworkForms.h"
#include "QumKindsForm.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <gtest/gtest.h>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// What typing into a line edit leaves behind.
void type(QLineEdit *edit, const QString &text)
{
    // setText alone leaves the edit unmodified; setModified makes it look typed, since code
    // reading isModified would otherwise ignore the change.
    edit->setText(text);
    edit->setModified(true);
}

void processPosted()
{
    // DeferredDelete events are sent by type because without a running event loop that is what
    // frees objects queued with deleteLater; other posted events and pending work follow.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
}

class FormFrameworkTest : public BackendTest {
protected:
    std::unique_ptr<TfmMain> enter(TestDb &t)
    {
        // Registers the framework forms so the main window and pickers can create them by class
        // name.
        registerFrameworkForms(FormRegistry::instance());
        scriptLogin(scripted.get(), {registerAccountSet(t), {QStringLiteral("admin")}, {QString()}});
        auto w = std::make_unique<TfmMain>();
        EXPECT_TRUE(w->formShow());
        processPosted();
        // Clears messages from startup, so each test's lastMessage checks see only its own steps.
        scripted->clear();
        return w;
    }
    static void grant(TestDb &t, int moduleId, int bits)
    {
        // Delete then insert leaves exactly one row for admin and the module, so calling grant
        // again in a loop replaces the rights, never adds to them.
        t->exec(QStringLiteral("delete from UserPriv where Userid = 'admin' and ModuleId = ?"), {moduleId});
        t->exec(QStringLiteral("insert into UserPriv (Userid, ModuleId, PopeDom) values ('admin', ?, ?)"), {moduleId, bits});
    }
    static int count(TestDb &t, const QString &sql, const QVariantList &params = {})
    {
        return t->scalar(sql, params).toInt();
    }

    ScopedScriptedInteraction scripted;
};

} // namespace

TEST_P(FormFrameworkTest, RightsTables)
{
    TestDb t(backend());
    auto w = enter(t);
    ICommonFunction *f = w->GetFunction();
    struct Case {
        int held, asked;
        bool granted;
    };
    // A right is granted only when every bit asked is also held: 7 holds both bits of 6 while 2
    // and 4 hold one each, and 1048 needs 1024, 16 and 8 together, so dropping either 8 or 16
    // refuses it. Asking for 0 passes even with 0 held.
    const Case cases[] = {
        {6, 6, true},     {2, 6, false},       {4, 6, false},   {7, 6, true},
        {1048, 1048, true}, {1024, 1048, false}, {1024 | 16, 1048, false}, {1024 | 8, 1048, false},
        {8191, 4096, true}, {0, 0, true},
    };
    for (const Case &c : cases) {
        grant(t, 9500, c.held);
        EXPECT_EQ(f->CheckUserPriv(9500, c.asked), c.granted) << c.held << " asks " << c.asked;
    }
    // A module with no UserPriv row is refused even for bit 1.
    EXPECT_FALSE(f->CheckUserPriv(9599, 1)) << "no row, no right";

    struct StoreCase {
        const char *code, *list;
        bool allowed;
    };
    // Store codes match whole items of the ";" list regardless of case: "a1" finds "A1" but "0"
    // does not match "01". An empty code passes only when the list has an empty item, as ";01"
    // does.
    const StoreCase stores[] = {
        {"01", "01;02", true}, {"02", "01;02", true}, {"03", "01;02", false}, {"a1", ";A1;02", true},
        {"", ";01", true},     {"", "01;02", false},  {"0", "01;02", false},
    };
    for (const StoreCase &s : stores)
        EXPECT_EQ(f->CheckckPriv(QString::fromLatin1(s.code), QString::fromLatin1(s.list)), s.allowed) << s.code << " in " << s.list;
}

// Shown without a module id (a picker, the movements of a bill line): the
// commands start as designed when the class has no module row, and follow
// the rights of its module row when it has one.
TEST_P(FormFrameworkTest, WithoutAModuleIdCommandsStartAsDesigned)
{
    TestDb t(backend());
    auto w = enter(t);
    // Removes the class's module row, compared in lower case, so the form has no module to read
    // rights from.
    t->exec(QStringLiteral("delete from ModuleList where lower(ModuleName) = 'tfmqumkinds'"));
    QPointer<TFmQumKinds> picker = new TFmQumKinds;
    // Disabled by design before show(), so the rights pass has to leave it off.
    picker->ActLayout->setDesignEnabled(false);
    picker->show();
    processPosted();
    EXPECT_TRUE(picker->ActNew->isEnabled());
    EXPECT_TRUE(picker->ActEdit->isEnabled());
    EXPECT_TRUE(picker->ActExportData->isEnabled());
    EXPECT_FALSE(picker->ActLayout->isEnabled()) << "disabled by design stays disabled";
    delete picker;

    t->exec(QStringLiteral("insert into ModuleList (ModuleId, ParentId, MenuCName, ModuleBpl, ModuleName, Flag, pflag) "
                           "values (9301, 200, '直拨类别', 'PublickMgr.bpl', 'TFmQumKinds', 'G', 4)"));
    // With the module row present, the same class now follows its rights: 1 | 4 | 16 enables Edit
    // but leaves New and ExportData off.
    grant(t, 9301, 1 | 4 | 16); // run, edit, query
    QPointer<TFmQumKinds> module = new TFmQumKinds;
    module->show();
    processPosted();
    EXPECT_FALSE(module->ActNew->isEnabled());
    EXPECT_TRUE(module->ActEdit->isEnabled());
    EXPECT_FALSE(module->ActExportData->isEnabled());
    delete module;
}

TEST_P(FormFrameworkTest, CommandsFollowTheRightsOnceTheModuleIdArrives)
{
    TestDb t(backend());
    auto w = enter(t);
    t->exec(QStringLiteral("insert into ModuleList (ModuleId, ParentId, MenuCName, ModuleBpl, ModuleName, Flag, pflag) "
                           "values (9301, 200, '直拨类别', 'PublickMgr.bpl', 'TFmQumKinds', 'G', 4)"));
    grant(t, 9301, 1 | 4 | 16); // run, edit, query
    QPointer<TFmQumKinds> form = new TFmQumKinds;
    form->ActPrintDgrid->setVisible(false);
    form->ActLayout->setDesignEnabled(false);
    // Before the module id arrives every command starts disabled.
    for (TxAction *a : form->findChildren<TxAction *>()) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // The module id arrives as a posted event, so nothing changes until processPosted delivers it.
    postMainEvent(form, WM_SETMODULEID, 9301);
    processPosted();
    EXPECT_EQ(form->actionId(), 9301);
    EXPECT_FALSE(form->ActNew->isEnabled());
    EXPECT_TRUE(form->ActEdit->isEnabled());
    EXPECT_FALSE(form->ActDelete->isEnabled());
    EXPECT_TRUE(form->ActSearch->isEnabled());
    EXPECT_TRUE(form->ActViewDetail->isEnabled());
    EXPECT_FALSE(form->ActPrintDgrid->isEnabled()) << "an invisible action is not touched";
    EXPECT_FALSE(form->ActLayout->isEnabled()) << "disabled by design stays disabled";
    // Each command takes the form's module id as its own ActionID.
    EXPECT_EQ(form->ActEdit->ActionID(), 9301);
    // The list window offers the edit modes of its enabled commands.
    EXPECT_EQ(w->GetEditModesList(), TArrayModes{EmModify});
    // HasRight tests single bits of the held rights: 4 was granted, 2 was not.
    EXPECT_TRUE(form->HasRight(4));
    EXPECT_FALSE(form->HasRight(2));
    EXPECT_FALSE(form->HasSpecialRight());
    delete form;
}

TEST_P(FormFrameworkTest, ExecMySqlNeverCommitsTheCallersTransaction)
{
    TestDb t(backend());
    auto w = enter(t);
    TBaseFm form;
    Database &db = *w->GetADOConnection();
    QString msg;
    {
        // The outer transaction belongs to the test; ExecMySql works inside it and must leave it
        // open.
        Transaction outer(db);
        EXPECT_TRUE(form.ExecMySql(QStringLiteral("insert into Qumkinds (Qid, Qname) values (?, ?)"), {71, QStringLiteral("内层")}, msg));
        EXPECT_TRUE(db.inTransaction());
        // A failing statement reports and leaves the outer transaction usable.
        EXPECT_FALSE(form.ExecMySql(QStringLiteral("insert into NoSuchTable (x) values (1)"), {}, msg));
        EXPECT_FALSE(msg.isEmpty());
        // The row inserted before the failure is still visible inside the transaction.
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from Qumkinds where Qid = 71")).toInt(), 1);
        outer.rollback();
    }
    // The rollback removes the inner insert, showing ExecMySql never committed it.
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Qumkinds where Qid = 71")), 0);
    // Outside any transaction the insert is kept.
    EXPECT_TRUE(form.ExecMySql(QStringLiteral("insert into Qumkinds (Qid, Qname) values (72, '独立')"), {}, msg));
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Qumkinds where Qid = 72")), 1);

    // Table and key names match regardless of case.
    EXPECT_TRUE(form.DeleteTable(QStringLiteral("qumkinds"), QStringLiteral("QID"), 72));
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Qumkinds where Qid = 72")), 0);
    // A table name carrying a second statement is refused with the DeleteTable message and Goods
    // is still there afterwards.
    EXPECT_FALSE(form.DeleteTable(QStringLiteral("Qumkinds; drop table Goods"), QStringLiteral("Qid"), 1));
    EXPECT_TRUE(scripted->lastMessage().startsWith(QStringLiteral("函数名:[DeleteTable(sTableName,sPrimaryKey,sPrimaryVal :string]\r删除记录失败!")));
    EXPECT_TRUE(t->hasTable(QStringLiteral("Goods")));
}

TEST_P(FormFrameworkTest, LookUps)
{
    TestDb t(backend());
    auto w = enter(t);
    // A fixed now makes the quote ranges below decide the result.
    scripted->fixedNow = QDateTime(QDate(2024, 6, 15), QTime(12, 0));
    t->exec(QStringLiteral("insert into providerQuo (provno, goodsid, price, stdate, etdate) values (?, ?, ?, ?, ?)"),
            {QStringLiteral("P1"), QStringLiteral("G1"), QStringLiteral("9.5"), QDateTime(QDate(2024, 6, 1), QTime()),
             QDateTime(QDate(2024, 6, 30), QTime())});
    t->exec(QStringLiteral("insert into providerQuo (provno, goodsid, price, stdate, etdate) values (?, ?, ?, ?, ?)"),
            {QStringLiteral("P1"), QStringLiteral("G2"), QStringLiteral("3"), QDateTime(QDate(2024, 5, 1), QTime()),
             QDateTime(QDate(2024, 6, 14), QTime())});
    for (const auto &[fdate, qty, price] : {std::tuple{"2024-01-01", "5", "2"}, std::tuple{"2024-02-01", "3", "0"},
                                            std::tuple{"2024-03-01", "4", "7"}})
        t->exec(QStringLiteral("insert into GoodsStock (FDate, Deptid, Goodsid, Unit, Qty, Price, Amount) values (?, '01', 'G1', '个', ?, ?, ?)"),
                {QDateTime::fromString(QString::fromLatin1(fdate), Qt::ISODate), QString::fromLatin1(qty),
                 QString::fromLatin1(price), QStringLiteral("1")});
    TBaseFm form;
    // Goods and provider codes match regardless of case.
    EXPECT_EQ(form.GetQuotePrice(QStringLiteral("g1"), QStringLiteral("p1")), Decimal::fromString(u"9.5"));
    // A quote whose range ended before the scripted now gives a zero Decimal.
    EXPECT_EQ(form.GetQuotePrice(QStringLiteral("G2"), QStringLiteral("P1")), Decimal()) << "ended yesterday";

    struct Case {
        int mode;
        const char *qty, *price;
    };
    // The three GoodsStock rows in FDate order are (5, 2), (3, 0) and (4, 7). Price mode 0 and
    // mode 2 expect the first row's 5 and 2, mode 1 the last row's 4 and 7.
    for (const Case &c : {Case{0, "5", "2"}, Case{1, "4", "7"}, Case{2, "5", "2"}}) {
        w->GetLogonInfo()->priceMode = c.mode;
        Decimal qty, price;
        form.GetGoodsStock(QStringLiteral("G1"), QStringLiteral("01"), qty, price);
        EXPECT_EQ(qty, Decimal::fromString(QString::fromLatin1(c.qty))) << c.mode;
        EXPECT_EQ(price, Decimal::fromString(QString::fromLatin1(c.price))) << c.mode;
    }
    Decimal qty = 1, price = 1;
    // Goods with no stock rows set both outputs to zero, not leaving the 1s passed in.
    form.GetGoodsStock(QStringLiteral("G9"), QStringLiteral("01"), qty, price);
    EXPECT_TRUE(qty.isZero() && price.isZero());

    t->exec(QStringLiteral("insert into Goods (Goodsid, CName, Pym, BarCode1) values ('A100', '大米', 'DM', '6901'), "
                           "('A200', '小米', 'XM', '6902'), ('B100', '食用油', 'SYY', '6903')"));
    QString goods = QStringLiteral("unchanged");
    // Nothing matches, so goods keeps its previous value.
    EXPECT_FALSE(form.SearchGoods(QStringLiteral("nothing%"), goods) && goods != QStringLiteral("unchanged"));
    EXPECT_EQ(goods, QStringLiteral("unchanged"));
    goods.clear();
    // A bar code finds its goods.
    EXPECT_TRUE(form.SearchGoods(QStringLiteral("6903"), goods));
    EXPECT_EQ(goods, QStringLiteral("B100"));
    goods.clear();
    // Part of a name finds the one goods containing it.
    EXPECT_TRUE(form.SearchGoods(QStringLiteral("油"), goods));
    EXPECT_EQ(goods, QStringLiteral("B100"));
    goods.clear();
    // Two matches open the TFmSelectGoodsinfo picker; it is not registered here, so loading fails
    // with a message and the search returns false.
    EXPECT_FALSE(form.SearchGoods(QStringLiteral("米"), goods)) << "two rows: the picker, here not registered";
    EXPECT_TRUE(scripted->lastMessage().startsWith(QStringLiteral("Load TFmSelectGoodsinfo Error")));

    // Pinyin initials find a polyphonic name by any of its readings.
    t->exec(QStringLiteral("insert into Goods (Goodsid, CName, Pym) values ('C100', '茄子', 'QZ')"));
    // "JZ" differs from the stored Pym "QZ", so the match cannot come from that column alone, and
    // "qz" shows the case is ignored.
    for (const char *typed : {"qz", "JZ"}) {
        goods.clear();
        EXPECT_TRUE(form.SearchGoods(QString::fromLatin1(typed), goods)) << typed;
        EXPECT_EQ(goods, QStringLiteral("C100")) << typed;
    }
}

TEST_P(FormFrameworkTest, ListWindowAndEditDialog)
{
    TestDb t(backend());
    auto w = enter(t);
    t->exec(QStringLiteral("delete from Qumkinds"));
    // 511 sets the nine lowest bits, so every command the rights cover is enabled.
    grant(t, 9301, 511);
    QPointer<TFmQumKinds> form = new TFmQumKinds;
    postMainEvent(form, WM_SETMODULEID, 9301);
    processPosted();

    // With the table empty, Edit and Delete stop with a message.
    form->ActEdit->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("没有资料可编辑!"));
    form->ActDelete->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("没有资料!!"));

    // New: a missing name keeps the dialog open; then a name saves the row.
    QStringList states;
    scripted->dialogs.insert(QStringLiteral("TFmQumKindsEd"), [&](QObject *object) {
        auto *ed = static_cast<TFmQumKindsEd *>(object);
        states << ed->statusText();
        type(ed->EdQname, QString());
        ed->ActOk->trigger();
        states << scripted->lastMessage();
        type(ed->EdQname, QStringLiteral("赠送"));
        ed->ActOk->trigger();
        // The dialog's own modal result is returned, as exec() would give it after ActOk closes
        // it.
        return ed->modalResult();
    });
    form->ActNew->trigger();
    processPosted();
    // The first empty name is refused and keeps the dialog open; the second attempt saves the row
    // as Qid 1, and the main window returns to browse mode.
    EXPECT_EQ(states.value(0), QStringLiteral("状态:新增 [1/1]"));
    EXPECT_EQ(states.value(1), QStringLiteral("名称不能为空\r"));
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Qumkinds where Qid = 1 and Qname = ?"), {QStringLiteral("赠送")}), 1);
    EXPECT_EQ(w->GetEditModes(), EmBrowse);

    // Edit and closing while editing: the question, yes cancels the change.
    scripted->dialogs.insert(QStringLiteral("TFmQumKindsEd"), [&](QObject *object) {
        auto *ed = static_cast<TFmQumKindsEd *>(object);
        type(ed->EdQname, QStringLiteral("改过"));
        // commit() moves the edit into the record without saving, so closing finds a change in
        // progress.
        ed->binder()->commit();
        states << ed->statusText();
        // The queued MrYes answers the close question; the change is cancelled and the database
        // and the data set keep the old name.
        scripted->answers.enqueue(MrYes);
        ed->close();
        return ed->modalResult();
    });
    form->ActEdit->trigger();
    processPosted();
    EXPECT_EQ(states.last(), QStringLiteral("状态:修改 [1/1]"));
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("正在修改记录，你要退出吗？"));
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Qumkinds where Qname = ?"), {QStringLiteral("赠送")}), 1);
    EXPECT_EQ(form->AdsMain->text(QStringLiteral("Qname")), QStringLiteral("赠送"));

    // Delete: no keeps the row and the mode; yes deletes and logs.
    w->SetEditModes(EmBrowse);
    scripted->answers.enqueue(MrNo);
    form->ActDelete->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("你确定要删除当前记录吗?"));
    EXPECT_EQ(w->GetEditModes(), EmBrowse);
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Qumkinds")), 1);
    scripted->answers.enqueue(MrYes);
    form->ActDelete->trigger();
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Qumkinds")), 0);
    // The test expects two LogFile rows with that description for the class.
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from LogFile where Descs = ? and ModuleClass = 'TFmQumKinds'"),
                    {QStringLiteral("模块名：[直拨类别]删除单据")}), 2);

    // The grid cannot be typed into outside the Edit command.
    t->exec(QStringLiteral("insert into Qumkinds (Qid, Qname) values (5, '报损')"));
    form->ActRefresh->trigger();
    ASSERT_EQ(form->AdsMain->rowCount(), 1);
    form->show();
    QApplication::setActiveWindow(form);
    form->DBGrid->setFocus();
    QApplication::processEvents();
    // setValue fails because the grid is not in the Edit command, even with the grid focused.
    EXPECT_FALSE(form->AdsMain->setValue(QStringLiteral("Qname"), QStringLiteral("手改")));
    form->close();
    processPosted();
    // The QPointer turns null when the window is freed, which the deferred delete in processPosted
    // carries out.
    EXPECT_TRUE(form.isNull()) << "closing frees the window";
}

TEST_P(FormFrameworkTest, PickerAndQueryFrame)
{
    TestDb t(backend());
    auto w = enter(t);
    t->exec(QStringLiteral("delete from Qumkinds"));
    t->exec(QStringLiteral("insert into Qumkinds (Qid, Qname) values (3, '招待'), (4, '报损')"));
    // The picker runs as a modal dialog: Exit is relabelled as the choice, New is hidden, and the
    // current row when Exit fires is returned.
    scripted->dialogs.insert(QStringLiteral("TFmQumKinds"), [](QObject *object) {
        auto *picker = static_cast<TFmQumKinds *>(object);
        EXPECT_EQ(picker->ActExit->text(), QStringLiteral("&G选择"));
        EXPECT_FALSE(picker->ActNew->isVisible());
        // last() picks the final row, Qid 4, which SelectQumKinds returns as id and name.
        picker->AdsMain->last();
        picker->ActExit->trigger();
        return picker->modalResult();
    });
    int id = 0;
    QString name;
    EXPECT_TRUE(w->GetFunction()->SelectQumKinds(id, name));
    EXPECT_EQ(id, 4);
    EXPECT_EQ(name, QStringLiteral("报损"));

    TBaseQueryFrm query;
    query.ActViewDetail->setEnabled(true);
    // ViewDetail first needs an open data set, then a non-empty one; each case gives its own
    // message.
    query.ActViewDetail->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("数据集没有打开!"));
    query.AdsQueryData->setSql(QStringLiteral("select Qid from Qumkinds where Qid < 0"));
    query.AdsQueryData->open();
    query.ActViewDetail->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("查询结果为空,不能查看详细资料!"));

    QLineEdit code, nameBox;
    // Links the two edits: setting a code leaves the name alone, while clearing the code clears
    // the name.
    TBaseQueryFrm::clearNameWithCode(&code, &nameBox);
    nameBox.setText(QStringLiteral("一号库"));
    code.setText(QStringLiteral("01"));
    EXPECT_EQ(nameBox.text(), QStringLiteral("一号库"));
    code.clear();
    EXPECT_TRUE(nameBox.text().isEmpty());
}

STOREROOM_ALL_BACKENDS(FormFrameworkTest);
