/*
 * Tests the takeover of a previous system's tables into an account set. The old suppliers,
 * store-rooms and kitchen, categories, and goods with their opening stock become rows in the new
 * tables. The fixture builds a fresh target set and a fresh old database on the same backend for
 * each test. The importer reads the old tables through a callback that runs SQL on the old
 * database. The tests cover the code-nesting rule by itself, imports with and without it,
 * all-or-nothing failure, the refusal before the system is started, the headless command and the
 * wizard form.
 */
#include "AdminTestSupport.h"
#include "Interaction.h"
#include "LegacyImport.h"
#include "OutsideFixture.h"
#include "ShellTestSupport.h"
#include "StockEngine.h"
#include "TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include "UpdateForm.h"
#include <gtest/gtest.h>

using namespace storeroom;
using namespace storeroom::test;

namespace {

QString str(const char *text) { return QString::fromUtf8(text); }
// Parses Latin-1 text into an exact Decimal so that prices such as 2.5 compare without
// floating-point error.
Decimal dec(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }

// The previous system's tables as the import reads them, with a few rows
// that show each rule: nested store-room codes, a goods item of a category
// that no longer exists, stock of zero.
void makeLegacyTables(OutsideDatabase &old)
{
    // Only the columns the import reads are created, in the old system's own names.
    for (const char *table :
         {"create table gys (dpta varchar(20), dmna varchar(60), Daddr varchar(60), dTel varchar(30), dPer varchar(20), dBank varchar(30))",
          "create table ev_typ (evno varchar(10), evname varchar(20), note varchar(50))",
          "create table dept (dpt varchar(10), dnm varchar(20))",
          "create table cod_Typ (tp varchar(10), tp_name varchar(30))",
          "create table ev (cod varchar(20), nam varchar(60), typ varchar(30), unt varchar(10), prc numeric(18,4), ck varchar(10), "
          "lb varchar(10), mmax numeric(18,4), mmin numeric(18,4), qtt numeric(18,4), lpr numeric(18,4))"})
        old.exec(QString::fromLatin1(table));
    // S2 has empty address, phone and contact fields, so empty text has to import as well.
    old.exec(QStringLiteral("insert into gys values ('S1', '粮油公司', '城东路1号', '5551234', '王经理', '工商银行'), "
                            "('S2', '肉联厂', '', '', '', '')"));
    // With analysis on, "1" becomes "001" and the top level, so "101" nests as "001101"; "2" and
    // "201" give "002" and "002201"; "305" stays as it is because it does not start with '2', the
    // top level's last character.
    old.exec(QStringLiteral("insert into ev_typ values ('1', '总仓', ''), ('101', '干货仓', ''), ('2', '二仓', ''), "
                            "('201', '冻品仓', ''), ('305', '杂品仓', '')"));
    // A department with a code that does not nest; it is imported without the stock flag.
    old.exec(QStringLiteral("insert into dept values ('K01', '中餐厨房')"));
    old.exec(QStringLiteral("insert into cod_Typ values ('01', '干货'), ('02', '肉类')"));
    // G1's amount of 25.5 is not its quantity 10 times its price 2.5, which would be 25. This lets
    // the test see that the lot takes the ledger's amount rather than a computed one.
    old.exec(QStringLiteral(
        "insert into ev values "
        "('G1', '大米', '25kg', '袋', 2.5, '101', '01', 100, 5, 10, 25.5), "
        "('G2', '猪肉', '', 'kg', 30, '201', '02', 0, 0, 4, 120), "
        "('G3', '旧货', '', '个', 1, '1', '09', 0, 0, 5, 5), "  // category 09 is gone: skipped with its stock
        "('G4', '面粉', '', '袋', 3, '101', '01', 0, 0, 0, 0), " // nothing in stock
        "('G5', '牛肉', '', 'kg', 40, '1', '02', 0, 0, 2, 80), "
        "('G6', '鸡蛋', '', '箱', 100, '305', '01', 0, 0, 1, 100)"));
}

class LegacyImportTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped()) return;
        // Each SetUp replaces both databases, so a test that calls SetUp again starts from clean
        // tables.
        target_ = std::make_unique<TestDb>(backend());
        old_ = std::make_unique<OutsideFixture>(backend());
        makeLegacyTables(old_->db());
        // The movements of the opening stock must carry this fixed clock as their date.
        scripted->fixedNow = QDateTime(QDate(2024, 6, 15), QTime(10, 0));
        // The import is refused unless the system is started.
        db().exec(QStringLiteral("update sysSetting set bStart = 1, StartDate = ?"), {QDateTime(QDate(2024, 6, 1), QTime())});
    }
    Database &db() { return target_->db(); }
    OutsideDatabase &old() { return old_->db(); }
    LegacyImport importer()
    {
        // A new importer is built on each call; it reads old rows by running the given SQL on the
        // old database.
        return LegacyImport(db(), [this](const QString &sql) { return old().select(sql); });
    }
    QStringList column(const QString &sql)
    {
        QStringList values;
        for (const Row &r : db().select(sql)) values << r.value(0).toString();
        return values;
    }
    // The table name is spliced straight into the SQL; it is only ever called with literal table
    // names.
    int count(const QString &table) { return db().scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(); }

    ScopedScriptedInteraction scripted;
    std::unique_ptr<TestDb> target_;
    std::unique_ptr<OutsideFixture> old_;
};

} // namespace

TEST(LegacyCodeAnalysis, NestsThreeCharacterCodesUnderTheLatestTopLevel)
{
    struct Case {
        const char *code, *result, *topLevelAfter;
    } sequence[] = {
        {"1", "001", "001"},       {"101", "001101", "001"}, {"2", "002", "002"}, {"201", "002201", "002"},
        {"105", "105", "002"},     // does not start with the top level's last character
        {"K01", "K01", "002"},     {"0203", "0203", "002"}, // only three characters nest
        {"3", "003", "003"},       {"301", "003301", "003"},
    };
    // analyseCode updates topLevel through the reference, so each code is read against the top
    // level left by the codes before it.
    QString topLevel;
    for (const Case &c : sequence) {
        EXPECT_EQ(LegacyImport::analyseCode(QString::fromLatin1(c.code), topLevel), QString::fromLatin1(c.result)) << c.code;
        EXPECT_EQ(topLevel, QString::fromLatin1(c.topLevelAfter)) << c.code;
    }
    QString empty;
    // Without a top level there is nothing to nest under, so a three-character code stays as it
    // is.
    EXPECT_EQ(LegacyImport::analyseCode(QStringLiteral("101"), empty), QStringLiteral("101")) << "no top level yet";
}

TEST_P(LegacyImportTest, TakesOverMasterDataAndOpeningStockWithAnalysedCodes)
{
    QList<LegacyStep> done;
    int lastRow = 0;
    LegacyImportProgress progress;
    // The last row number reported wins; since stock is the last step, it ends as the count of
    // stock rows.
    progress.rowDone = [&](LegacyStep, int row, int) { lastRow = row; };
    progress.stepDone = [&](LegacyStep step) { done << step; };
    // The {true} option turns code analysis on.
    const LegacyImportCounts counts = importer().run({true}, progress);
    EXPECT_EQ(done, (QList<LegacyStep>{LegacyStep::Suppliers, LegacyStep::StoreRooms, LegacyStep::Categories, LegacyStep::Goods,
                                       LegacyStep::Stock}));
    // The stock rows are G1, G2, G5 and G6: G3 drops with its category and G4 has nothing in
    // stock, which leaves 4.
    EXPECT_EQ(lastRow, 4) << "the stock step reports each of its rows";

    EXPECT_EQ(counts[LegacyStep::Suppliers], 2);
    const auto supplier = db().selectOne(QStringLiteral("select * from Provider where ProvNo = 'S1'"));
    ASSERT_TRUE(supplier);
    EXPECT_EQ(supplier->text(QStringLiteral("ProvCName")), str("粮油公司"));
    EXPECT_EQ(supplier->text(QStringLiteral("Remark")), QStringLiteral("5551234")) << "the telephone goes into the remark";
    EXPECT_EQ(supplier->text(QStringLiteral("MgrName")), str("王经理"));

    // The bSys = 0 filter skips the system's own departments, leaving the five analysed
    // store-rooms and the kitchen.
    EXPECT_EQ(column(QStringLiteral("select DepartId from Depart where bSys = 0 order by DepartId")),
              (QStringList{QStringLiteral("001"), QStringLiteral("001101"), QStringLiteral("002"), QStringLiteral("002201"),
                           QStringLiteral("305"), QStringLiteral("K01")}));
    EXPECT_EQ(column(QStringLiteral("select DepartId from Depart where bSys = 0 and bStock = 1 order by DepartId")).size(), 5)
        << "store-rooms hold stock, the kitchen does not";
    EXPECT_EQ(column(QStringLiteral("select KindId from Mainkinds order by KindId")), (QStringList{QStringLiteral("01"), QStringLiteral("02")}));

    EXPECT_EQ(column(QStringLiteral("select Goodsid from Goods order by Goodsid")),
              (QStringList{QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G4"), QStringLiteral("G5"), QStringLiteral("G6")}))
        << "G3's category is missing";
    const auto rice = db().selectOne(QStringLiteral("select * from Goods where Goodsid = 'G1'"));
    EXPECT_EQ(rice->text(QStringLiteral("Pym")), QStringLiteral("DM"));
    EXPECT_EQ(rice->text(QStringLiteral("Specs")), QStringLiteral("25kg"));
    EXPECT_EQ(rice->decimal(QStringLiteral("MaxStock")), Decimal(100));

    // Stock lands in the store-room its code became, zero stock and G3 stay out.
    struct Lot {
        const char *goods, *dept, *qty, *price, *amount;
    } lots[] = {{"G1", "001101", "10", "2.5", "25.5"}, {"G2", "002201", "4", "30", "120"}, {"G5", "001", "2", "40", "80"},
                {"G6", "305", "1", "100", "100"}};
    // Four lots for six goods: G3 is skipped and G4 has zero stock.
    EXPECT_EQ(count(QStringLiteral("GoodsStock")), 4);
    for (const Lot &l : lots) {
        const auto lot = db().selectOne(QStringLiteral("select * from GoodsStock where Goodsid = ?"), {QString::fromLatin1(l.goods)});
        ASSERT_TRUE(lot) << l.goods;
        EXPECT_EQ(lot->text(QStringLiteral("Deptid")), QString::fromLatin1(l.dept)) << l.goods;
        EXPECT_EQ(lot->decimal(QStringLiteral("Qty")), dec(l.qty)) << l.goods;
        EXPECT_EQ(lot->decimal(QStringLiteral("Price")), dec(l.price)) << l.goods;
        EXPECT_EQ(lot->decimal(QStringLiteral("Amount")), dec(l.amount)) << l.goods << ": the lot carries the ledger's amount";
        // Each lot is joined to its movement through gdsinno, and the movement carries the same
        // amount.
        const auto move = db().selectOne(QStringLiteral("select * from GoodsInout where gdsinno = ?"), {lot->value(QStringLiteral("gdsinno"))});
        ASSERT_TRUE(move) << l.goods;
        EXPECT_EQ(move->integer(QStringLiteral("inoutid")), 1);
        EXPECT_EQ(move->decimal(QStringLiteral("Amount")), dec(l.amount));
        EXPECT_EQ(move->dateTime(QStringLiteral("Fdate")), scripted->fixedNow);
    }
    StockEngine engine(db());
    // invariantViolations returns the broken consistency rules between stock and movements; an
    // empty list means the import left the books consistent.
    EXPECT_EQ(engine.invariantViolations(), QStringList());
}

TEST_P(LegacyImportTest, WithoutAnalysisCodesStayAsTheyWere)
{
    importer().run({false});
    EXPECT_EQ(column(QStringLiteral("select DepartId from Depart where bSys = 0 order by DepartId")),
              (QStringList{QStringLiteral("1"), QStringLiteral("101"), QStringLiteral("2"), QStringLiteral("201"),
                           QStringLiteral("305"), QStringLiteral("K01")}));
    // Without analysis, G1's stock stays under its raw store-room code.
    EXPECT_EQ(db().scalar(QStringLiteral("select Deptid from GoodsStock where Goodsid = 'G1'")).toString(), QStringLiteral("101"));
    EXPECT_EQ(StockEngine(db()).invariantViolations(), QStringList());
}

TEST_P(LegacyImportTest, AFailingRowKeepsNothing)
{
    struct Case {
        const char *name;
        std::function<void(OutsideDatabase &old, Database &target)> spoil;
        const char *message; // the start of the error
    } cases[] = {
        {"duplicate supplier", [](OutsideDatabase &o, Database &) { o.exec(QStringLiteral("insert into gys values ('S1', '重复', '', '', '', '')")); },
         "导入供应商资料第2行[S1]失败"},
        {"goods already in the account set",
         [](OutsideDatabase &, Database &t) { t.exec(QStringLiteral("insert into Goods (Goodsid, CName) values ('G5', '已有')")); },
         "导入物品编码资料第1行[G5]失败"},
        {"negative stock", [](OutsideDatabase &o, Database &) { o.exec(QStringLiteral("update ev set qtt = -3 where cod = 'G6'")); },
         "导入物品库存资料第4行[G6]失败"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs again for each case because each spoil changes one of the databases.
        SetUp();
        c.spoil(old(), db());
        const QStringList tables = {QStringLiteral("Provider"), QStringLiteral("Depart"), QStringLiteral("Mainkinds"),
                                    QStringLiteral("Goods"), QStringLiteral("GoodsStock"), QStringLiteral("GoodsInout")};
        QList<int> before;
        // Counts are taken after the spoil, so a target spoiled with an extra G5 keeps that row as
        // part of "before".
        for (const QString &table : tables) before << count(table);
        QString message;
        try {
            // In the negative-stock case G6 is the fourth stock row, after G1, G2 and G5, which is
            // why that message names row 4.
            importer().run({true});
        } catch (const StoreroomError &e) {
            message = e.message();
        }
        EXPECT_TRUE(message.startsWith(str(c.message))) << message.toStdString();
        for (int i = 0; i < tables.size(); ++i) EXPECT_EQ(count(tables[i]), before[i]) << tables[i].toStdString();
        // The failed import must not leave a transaction open on the target connection.
        EXPECT_FALSE(db().inTransaction());
    }
}

TEST_P(LegacyImportTest, RefusedBeforeTheSystemIsStarted)
{
    db().exec(QStringLiteral("update sysSetting set bStart = 0"));
    // The refusal comes before any step, so even the suppliers stay empty.
    EXPECT_THROW(importer().run({true}), Refusal);
    EXPECT_EQ(count(QStringLiteral("Provider")), 0);
}

// The headless command: the account set by its name, the old database by driver, server and database.
TEST_P(LegacyImportTest, StoreroomAccountImportsHeadless)
{
    const QString account = registerAccountSet(*target_, QStringLiteral("导入账套"));
    const OutsideConnection &c = old_->connection();
    QStringList source = {QStringLiteral("--driver"), c.driver, QStringLiteral("--database"), c.database};
    // The server and user options are passed only when the old connection has them.
    if (!c.server.isEmpty()) source << QStringLiteral("--server") << c.server;
    if (!c.user.isEmpty()) source << QStringLiteral("--user") << c.user;
    QProcess tool;
    tool.start(QStringLiteral(STOREROOM_ACCOUNT_PATH), QStringList{QStringLiteral("--home"), temporaryHome(), QStringLiteral("import-legacy"),
                                                                  account, QStringLiteral("--analyse-codes")} + source);
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(tool.readAllStandardOutput());
    EXPECT_EQ(tool.exitCode(), 0) << QString::fromLocal8Bit(tool.readAllStandardError()).toStdString();
    // Standard output lists each part with its count, separated by a tab; the stock part has 4
    // rows.
    EXPECT_TRUE(out.contains(str("物品库存资料\t4"))) << out.toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("select Deptid from GoodsStock where Goodsid = 'G1'")).toString(), QStringLiteral("001101"));

    // Again: every code is taken now, so nothing more is written and the status says so.
    const int movements = count(QStringLiteral("GoodsInout"));
    // The second run leaves out --analyse-codes.
    tool.start(QStringLiteral(STOREROOM_ACCOUNT_PATH),
               QStringList{QStringLiteral("--home"), temporaryHome(), QStringLiteral("import-legacy"), account} + source);
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(tool.readAllStandardError()).contains(str("导入数据失败,没有导入任何数据")));
    // A failed rerun adds no movements.
    EXPECT_EQ(count(QStringLiteral("GoodsInout")), movements);
}

// The wizard: unavailable before the system is started; then the old
// database as typed, the five boxes ticked as the parts come in, and a
// failure that leaves nothing behind and lets the import run again.
TEST_P(LegacyImportTest, WizardImportsAndShowsHowFarItCame)
{
    registerAllForms();
    auto admin = logIn(scripted.get(), registerAccountSet(*target_, QStringLiteral("升级账套")), QStringLiteral("admin"));
    ASSERT_TRUE(admin);
    auto open = [] {
        auto *form = new TFmUpdate;
        // The form is owned by the returned unique_ptr and freed when it goes out of scope, not
        // when it closes.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        return std::unique_ptr<TFmUpdate>(form);
    };
    db().exec(QStringLiteral("update sysSetting set bStart = 0"));
    {
        auto form = open();
        EXPECT_FALSE(form->importAvailable());
        EXPECT_FALSE(form->LblNotice->isHidden());
        EXPECT_FALSE(form->BtnNext->isEnabled());
        EXPECT_FALSE(form->ChkAnalyse->isEnabled());
        // With import unavailable, goNext must stay on the first page.
        form->goNext();
        EXPECT_EQ(form->Pages->currentIndex(), 0);
    }
    db().exec(QStringLiteral("update sysSetting set bStart = 1"));
    // A duplicate supplier makes the first finish fail on the supplier step.
    old().exec(QStringLiteral("insert into gys values ('S1', '重复', '', '', '', '')"));
    auto form = open();
    EXPECT_TRUE(form->BtnNext->isEnabled());
    EXPECT_FALSE(form->BtnPrior->isEnabled());
    EXPECT_FALSE(form->BtnFinish->isEnabled());
    form->ChkAnalyse->setChecked(true);
    form->goNext();
    EXPECT_EQ(form->LblTitle->text(), str("第二步:选择数据源"));
    const OutsideConnection &c = old_->connection();
    form->CbDriver->setCurrentIndex(form->CbDriver->findData(c.driver));
    form->CbServer->setEditText(c.server);
    form->EdUser->setText(c.user);
    form->CbDatabase->setEditText(c.database);
    form->goNext();
    EXPECT_TRUE(form->BtnFinish->isEnabled());
    EXPECT_TRUE(form->BtnPrior->isEnabled());

    form->finish();
    EXPECT_TRUE(scripted->lastMessage().startsWith(str("错误\r\n导入供应商资料第2行[S1]失败"))) << scripted->lastMessage().toStdString();
    // The supplier box stays unticked, and the Finish button keeps its label so the import can be
    // run again.
    EXPECT_FALSE(form->ChkSteps[0]->isChecked());
    EXPECT_EQ(form->BtnFinish->text(), str("&D.完成"));
    // The failed run left no suppliers behind.
    EXPECT_EQ(count(QStringLiteral("Provider")), 0);

    old().exec(QStringLiteral("delete from gys where dmna = '重复'"));
    form->finish();
    // The second finish runs over the same form after the duplicate is removed; every box ticks
    // and the button turns into an exit.
    EXPECT_EQ(scripted->lastMessage(), str("导入数据成功!"));
    for (QCheckBox *box : form->ChkSteps) {
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(box->text().endsWith(str("完成"))) << box->text().toStdString();
    }
    EXPECT_EQ(form->LblProgress->text(), str("导入数据成功"));
    EXPECT_EQ(form->BtnFinish->text(), str("退出"));
    EXPECT_EQ(count(QStringLiteral("GoodsStock")), 4);
    // Analysis ticked on the first page still applies, so G1's stock lands under the nested code.
    EXPECT_EQ(db().scalar(QStringLiteral("select Deptid from GoodsStock where Goodsid = 'G1'")).toString(), QStringLiteral("001101"));
    EXPECT_EQ(StockEngine(db()).invariantViolations(), QStringList());
}

STOREROOM_ALL_BACKENDS(LegacyImportTest);
