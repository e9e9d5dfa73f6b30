/*
 * Tests operator administration on every backend: adding and deleting operators, copying rights,
 * granting module bits and store-rooms in the rights window, and the bit-set dialog. Checks go two
 * ways. Some work the window's actions, with a scripted interaction answering dialogs and
 * confirmations. Others call OperatorRights directly, where a refusal arrives as a Refusal
 * exception carrying its message. Results are read back from the Operator, UserPriv and LogFile
 * tables. The end-to-end test also logs in as the new operator to show that the granted rights
 * decide his menus and which receipts he sees.
 */
#include "AdminTestSupport.h"
#include "DataSet.h"
#include "Interaction.h"
#include "MainEvents.h"
#include "MdBaseBill.h"
#include "OperatorForms.h"
#include "OperatorRights.h"
#include "PasswordHash.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QCheckBox>
#include <QLabel>
#include <QTreeWidget>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// Like the module editor fixture, each TEST_P here runs once per backend instantiated by
// STOREROOM_ALL_BACKENDS.
class OperatorRightsTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        registerAllForms();
    }
    // The permission window as the launcher leaves it for an administrator.
    QPointer<TFmOperatorEd> openRightsWindow(TfmMain &)
    {
        // The window is posted module id 703, and the posted events are processed before it is
        // returned, so callers get a window that has already handled that event.
        QPointer<TFmOperatorEd> form = new TFmOperatorEd;
        postMainEvent(form, WM_SETMODULEID, 703);
        processPosted();
        return form;
    }
    void scriptAddOperator(const QString &code, const QString &password, const QString &confirm)
    {
        // The lambda captures by value because it runs later, when ActAddOperator opens the
        // dialog. It fills the code, looks up the employee's name, fills both passwords and
        // confirms. It then returns whatever modal result confirm left on the dialog.
        scripted->dialogs.insert(QStringLiteral("fmAddOperator"), [=](QObject *o) {
            auto *d = static_cast<TfmAddOperator *>(o);
            d->EdCode->setText(code);
            d->lookUpName();
            d->EdPasswd->setText(password);
            d->EdConfirm->setText(confirm);
            d->confirm();
            return d->modalResult();
        });
    }
    static int logLines(TestDb &t, const QString &like)
    {
        // The search text is wrapped in % on both sides, so it matches anywhere in Descs. Only
        // lines logged by TFmOperatorEd are counted.
        return t->scalar(QStringLiteral("select count(*) from LogFile where ModuleClass = 'TFmOperatorEd' and Descs like ?"),
                         {QStringLiteral("%") + like + u'%'}).toInt();
    }
    ScopedScriptedInteraction scripted;
};

} // namespace

// An administrator adds operator 1003, grants him the run right on the
// receipt window and the receipt query and the store-room 01; 1003 then sees
// exactly those menus and only that store-room's receipts. A right taken
// away is gone at his next login.
TEST_P(OperatorRightsTest, GrantedRightsDecideMenusAndStoreRooms)
{
    // The receipts inserted next take Deptid from characters 3 and 4 of the bill number. "RK-01-A"
    // and "RK-01-B" give "01", while "RK-03" gives "03", a store-room 1003 is never granted.
    TestDb t(backend(), TestDb::Content::Demo);
    // A receipt of another store-room, so that the filter has something to hide.
    for (const char *bill : {"RK-01-A", "RK-01-B", "RK-03"})
        t->exec(QStringLiteral("insert into StockIn (BillNo, FDate, Deptid, bTrans) values (?, ?, ?, 0)"),
                {QString::fromLatin1(bill), QDateTime::currentDateTime(), QString::fromLatin1(bill).mid(3, 2)});
    const QString account = registerAccountSet(t);
    {
        auto admin = logIn(scripted.get(), account, QStringLiteral("admin"));
        ASSERT_TRUE(admin);
        QPointer<TFmOperatorEd> form = openRightsWindow(*admin);
        ASSERT_TRUE(form->ActAddOperator->isEnabled());

        scriptAddOperator(QStringLiteral("1003"), QStringLiteral("pw3"), QStringLiteral("pw3"));
        form->ActAddOperator->trigger();
        // After a successful add, the window selects the new operator and shows his code in
        // brackets followed by the employee name.
        EXPECT_EQ(form->currentOperator(), QStringLiteral("1003"));
        EXPECT_EQ(form->LabOperator->text(), QStringLiteral("[1003]周敏"));
        const QString hash = t->scalar(QStringLiteral("select passwd from Operator where Userid = '1003'")).toString();
        // The password is stored as an Argon2id hash and is checked through verifyPassword, not by
        // comparing text. A new operator starts with no UserPriv rows.
        EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$")));
        EXPECT_TRUE(verifyPassword(hash, QStringLiteral("pw3")));
        EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from UserPriv where Userid = '1003'")).toInt(), 0);

        // selectModuleTab picks the top-level module whose children are listed. setBit returns
        // false when module 201 is not on that tab, and the ASSERT stops the test there.
        form->selectModuleTab(200);
        ASSERT_TRUE(form->setBit(201, Priv::Run, true));
        form->RbChosenStores->setChecked(true);
        ASSERT_TRUE(form->setStoreTicked(QStringLiteral("01"), true));
        form->ActGrant->trigger();
        EXPECT_EQ(scripted->lastMessage(), QStringLiteral("系统访问授权成功!!!"));
        form->selectModuleTab(400);
        ASSERT_TRUE(form->setBit(401, Priv::Run, true));
        form->ActGrant->trigger();
        // ckAcclst stores each chosen store-room code after a ';', so one ticked room gives ";01".
        // Each of the two grants writes one log line.
        EXPECT_EQ(t->scalar(QStringLiteral("select ckAcclst from Operator where Userid = '1003'")).toString(), QStringLiteral(";01"));
        EXPECT_EQ(logLines(t, QStringLiteral("新增操作员[1003]")), 1);
        EXPECT_EQ(logLines(t, QStringLiteral("授权[1003]")), 2);
        form->closeForm();
        admin->endProgram();
    }

    auto clerk = logIn(scripted.get(), account, QStringLiteral("1003"), QStringLiteral("pw3"));
    ASSERT_TRUE(clerk);
    // QStringList equality checks order as well as content, so the menus must be exactly these two
    // entries in this order.
    EXPECT_EQ(menuCommands(clerk->menuBar()->actions()),
              (QStringList{QStringLiteral("仓库管理/物品入库"), QStringLiteral("查询统计/入库单查询")}));
    // A module is launched as "library;class", and the posted events are processed so the bill
    // window exists before findChild looks for it.
    clerk->runbpl(QStringLiteral("stockmgr.bpl;TFmStockIn"), false);
    processPosted();
    auto *bill = clerk->findChild<TMdFmBaseBill *>();
    ASSERT_TRUE(bill);
    const int own = t->scalar(QStringLiteral("select count(*) from StockIn where Deptid = '01'")).toInt();
    ASSERT_GT(own, 0);
    // The count must equal all receipts of store-room 01, and every row must be of 01. Together
    // these show the filter hides receipt RK-03 without hiding any of his own.
    EXPECT_EQ(bill->AdsMaster->rowCount(), own);
    for (int i = 0; i < bill->AdsMaster->rowCount(); ++i) {
        bill->AdsMaster->moveTo(i);
        EXPECT_EQ(bill->AdsMaster->text(QStringLiteral("Deptid")), QStringLiteral("01"));
    }
    clerk->endProgram();
    clerk.reset();

    // The receipt right taken away: gone at the next login.
    OperatorRights(t.db(), QStringLiteral("admin")).grant(QStringLiteral("1003"), {{201, 0}});
    clerk = logIn(scripted.get(), account, QStringLiteral("1003"), QStringLiteral("pw3"));
    ASSERT_TRUE(clerk);
    EXPECT_EQ(menuCommands(clerk->menuBar()->actions()), QStringList{QStringLiteral("查询统计/入库单查询")});
    clerk->endProgram();
}

TEST_P(OperatorRightsTest, AddingAnOperatorChecksItsInput)
{
    TestDb t(backend(), TestDb::Content::Demo);
    OperatorRights rights(t.db(), QStringLiteral("admin"));
    struct Case {
        const char *code, *password, *confirm, *refusal;
    };
    // Each case carries one fault: an empty code, a code without an employee, differing passwords,
    // or an existing operator. Each must throw Refusal with exactly the given message.
    const Case cases[] = {
        {"", "a", "a", "用户编号为空!"},
        {"9999", "a", "a", "[9999]员工不存在,请在员工资料管理增加!"},
        {"1003", "a", "b", "两次密码不相同!"},
        {"1001", "a", "a", "1001用户已经存在!"},
    };
    for (const Case &c : cases) {
        try {
            rights.addOperator(QString::fromUtf8(c.code), QString::fromUtf8(c.password), QString::fromUtf8(c.confirm));
            // Reaching this line means addOperator returned normally, so the case counts as a
            // failure.
            ADD_FAILURE() << c.code << " accepted";
        } catch (const Refusal &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.refusal));
        }
    }
    // No refused addition may leave a row behind, including for 1003, whose only fault was the
    // differing passwords.
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from Operator where Userid in ('9999', '1003')")).toInt(), 0);
    // Codes compare without regard to letter case.
    t->exec(QStringLiteral("insert into Employees (EmpNo, EmpCName, bSys) values ('ab1', '测试', 0)"));
    // Empty passwords are accepted. The lowercase employee "ab1" matches the code "AB1", and a
    // later "ab1" is refused as a duplicate of it.
    rights.addOperator(QStringLiteral("AB1"), {}, {});
    EXPECT_THROW(rights.addOperator(QStringLiteral("ab1"), {}, {}), Refusal);
}

TEST_P(OperatorRightsTest, DeletingOneselfIsRefusedOthersGoWithTheirRights)
{
    TestDb t(backend(), TestDb::Content::Demo);
    const QString account = registerAccountSet(t);
    auto admin = logIn(scripted.get(), account, QStringLiteral("1001"));
    ASSERT_TRUE(admin);
    // 511 is 2^9 − 1, which sets bits 0 through 8 for 1001 on module 703.
    t->exec(QStringLiteral("insert into UserPriv (Userid, ModuleId, PopeDom) values ('1001', 703, 511)"));
    QPointer<TFmOperatorEd> form = openRightsWindow(*admin);
    form->selectOperator(QStringLiteral("1001"));
    form->ActDelOperator->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("当前用户正在使用中，不能删除!"));
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from Operator where Userid = '1001'")).toInt(), 1);
    // Deleting oneself is refused by OperatorRights itself, not only by the window.
    EXPECT_THROW(OperatorRights(t.db(), QStringLiteral("1001")).deleteOperator(QStringLiteral("1001")), Refusal);

    form->selectOperator(QStringLiteral("1002"));
    // With No the operator stays. With Yes, his UserPriv rows also go, and the deletion is logged
    // under the acting operator, 1001.
    scripted->answers.enqueue(MrNo);
    form->ActDelOperator->trigger();
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from Operator where Userid = '1002'")).toInt(), 1);
    scripted->answers.enqueue(MrYes);
    form->ActDelOperator->trigger();
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from Operator where Userid = '1002'")).toInt(), 0);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from UserPriv where Userid = '1002'")).toInt(), 0);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from LogFile where Descs like '%删除操作员[1002]%' and Operator = '1001'")).toInt(), 1);
    form->closeForm();
    admin->endProgram();
}

TEST_P(OperatorRightsTest, CopyingRightsReplacesTheTargetsModuleRightsOnly)
{
    TestDb t(backend(), TestDb::Content::Demo);
    OperatorRights rights(t.db(), QStringLiteral("admin"));
    // Only rows with a nonzero PopeDom count as the source's rights.
    const int sourceRows = t->scalar(QStringLiteral("select count(*) from UserPriv where Userid = '1002' and PopeDom <> 0")).toInt();
    ASSERT_GT(sourceRows, 0);
    // This zero row on module 999 must not reach the target. The comparison below is made against
    // the nonzero source rows only.
    t->exec(QStringLiteral("insert into UserPriv (Userid, ModuleId, PopeDom) values ('1002', 999, 0)"));
    // The store-room list is saved first to prove that copying touches module rights alone.
    const QString storesBefore = t->scalar(QStringLiteral("select ckAcclst from Operator where Userid = '1010'")).toString();

    rights.copyRights(QStringLiteral("1002"), QStringLiteral("1010"));
    const QString compare = QStringLiteral("select ModuleId, PopeDom from UserPriv where Userid = ? order by ModuleId");
    const RowSet source = t->select(QStringLiteral("select ModuleId, PopeDom from UserPriv where Userid = '1002' and PopeDom <> 0 order by ModuleId"));
    const RowSet target = t->select(compare, {QStringLiteral("1010")});
    ASSERT_EQ(target.size(), source.size());
    // Both sides are ordered by ModuleId, so the rows are compared pair by pair on ModuleId and
    // PopeDom.
    for (int i = 0; i < source.size(); ++i) EXPECT_EQ(target[i].values(), source[i].values());
    EXPECT_EQ(t->scalar(QStringLiteral("select ckAcclst from Operator where Userid = '1010'")).toString(), storesBefore);

    // From an operator without rows: the target ends without module rights.
    rights.addOperator(QStringLiteral("1003"), {}, {});
    // 1003 has no rows, so copying from him leaves 1010 with none. The copy replaces the target's
    // rights rather than merging them.
    rights.copyRights(QStringLiteral("1003"), QStringLiteral("1010"));
    EXPECT_EQ(t->select(compare, {QStringLiteral("1010")}).size(), 0);

    struct Refused {
        const char *from, *to, *text;
    };
    const Refused refusals[] = {
        {"", "1010", "请选择操作员!"},
        {"1002", "", "请选择被授权的操作员!"},
        {"1002", "1002", "复制与授权不能是同一个操作员!"},
    };
    // Each refusal is identified by its message, and a call that returns normally is reported as a
    // failure.
    for (const Refused &r : refusals) {
        try {
            rights.copyRights(QString::fromUtf8(r.from), QString::fromUtf8(r.to));
            ADD_FAILURE() << r.text;
        } catch (const Refusal &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(r.text));
        }
    }
}

TEST_P(OperatorRightsTest, StoreRoomPanelAndUnchangedSave)
{
    TestDb t(backend(), TestDb::Content::Demo);
    const QString account = registerAccountSet(t);
    auto admin = logIn(scripted.get(), account, QStringLiteral("admin"));
    ASSERT_TRUE(admin);
    QPointer<TFmOperatorEd> form = openRightsWindow(*admin);
    // One tab per top-level module, visible above the rights.
    form->show();
    processPosted();
    // Tabs are counted against the visible top-level modules whose pflag is 4.
    EXPECT_EQ(form->TabModules->count(), t->scalar(QStringLiteral("select count(*) from ModuleList where ParentId = 0 and pflag = 4 and bVisable = 1")).toInt());
    EXPECT_TRUE(form->TabModules->isVisible());
    EXPECT_GT(form->TabModules->height(), 10);
    form->selectOperator(QStringLiteral("1001"));
    // 1001 holds all store-rooms, so the store tree is disabled.
    EXPECT_TRUE(form->RbAllStores->isChecked());
    EXPECT_FALSE(form->TvStores->isEnabled());
    // "0102"-style codes hang under the code without its last three characters; "0501" has none such.
    QTreeWidgetItem *root = form->TvStores->topLevelItem(0);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->text(0), QStringLiteral("全部"));
    bool besideRoot = false;
    for (int i = 1; i < form->TvStores->topLevelItemCount(); ++i)
        besideRoot = besideRoot || form->TvStores->topLevelItem(i)->text(0).startsWith(QStringLiteral("[0501]"));
    EXPECT_TRUE(besideRoot);

    // Nothing changed: no rights row written, the confirmation still shown.
    const int before = t->scalar(QStringLiteral("select count(*) from UserPriv")).toInt();
    // With no change made, a grant writes no UserPriv row yet still reports success.
    form->ActGrant->trigger();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("系统访问授权成功!!!"));
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from UserPriv")).toInt(), before);

    // Chosen store-rooms without a tick: no store-room at all.
    form->RbChosenStores->setChecked(true);
    form->ActGrant->trigger();
    const auto op = t->selectOne(QStringLiteral("select bCkAcc, ckAcclst from Operator where Userid = '1001'"));
    // The operator is left with bCkAcc off and an empty ckAcclst.
    EXPECT_FALSE(op->flag(QStringLiteral("bCkAcc")));
    EXPECT_EQ(op->text(QStringLiteral("ckAcclst")), QString());
    form->closeForm();
    admin->endProgram();
}

TEST_P(OperatorRightsTest, BitSetDialogKeepsTheRunningValue)
{
    TestDb t(backend(), TestDb::Content::Seeded);
    // The start value 5 sets bits 0 and 2. Unticking box 0 leaves 4, and ticking box 9 adds 512,
    // so the label shows 516 and edit returns it.
    scripted->dialogs.insert(QStringLiteral("FmPopeDom"), [](QObject *o) {
        auto *d = static_cast<TFmPopeDom *>(o);
        EXPECT_EQ(d->value(), 5);
        d->boxes[0]->setChecked(false);
        d->boxes[9]->setChecked(true);
        EXPECT_EQ(d->LabValue->text(), QStringLiteral("权限值:516"));
        d->closeWithResult(ModalOk);
        return d->modalResult();
    });
    EXPECT_EQ(TFmPopeDom::edit(5), 516);
    // A cancelled dialog makes edit return 0, not the start value 5.
    scripted->dialogs.insert(QStringLiteral("FmPopeDom"), [](QObject *) { return int(ModalCancel); });
    EXPECT_EQ(TFmPopeDom::edit(5), 0);
}

STOREROOM_ALL_BACKENDS(OperatorRightsTest);
