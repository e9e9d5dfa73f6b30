/*
 * Tests the system-settings rules on every backend: the first save into an empty sysSetting,
 * starting the system through the settings form, bill numbering rules, and clearing data with a
 * backup first. The fixture registers all forms and holds a scripted interaction that fixes the
 * current time, answers confirmations from a queue and records each message shown. The settings
 * form is driven by clicking its buttons and setting its widgets directly, and the effect is then
 * read from the database.
 */
#include "AccountBackup.h"
#include "AdminTestSupport.h"
#include "BillNumbering.h"
#include "Interaction.h"
#include "SettingsForms.h"
#include "SystemSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace storeroom;
using namespace storeroom::test;

namespace {

class SettingsTest : public BackendTest {
protected:
    void SetUp() override
    {
        // The base setup runs first; the forms are registered after it.
        BackendTest::SetUp();
        registerAllForms();
    }
    // Lives for the whole test, so every dialog and message during it goes through the script.
    ScopedScriptedInteraction scripted;
};

} // namespace

TEST_P(SettingsTest, EmptyTableFirstSaveInsertsTheRowWithItsDefaults)
{
    TestDb t(backend(), TestDb::Content::Seeded);
    // With the row gone, the save has to insert it rather than update it.
    t->exec(QStringLiteral("delete from sysSetting"));
    // The fixed time becomes both StartDate's day and ChkOutDate, which the checks below compare
    // against.
    scripted->fixedNow = QDateTime(QDate(2024, 6, 15), QTime(10, 30));
    SystemSettings::save(t.db(), {{QStringLiteral("cCmpName"), QStringLiteral("岚帆酒店")}}, QStringLiteral("admin"));
    const auto row = t->selectOne(QStringLiteral("select * from sysSetting"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(QStringLiteral("cCmpName")), QStringLiteral("岚帆酒店"));
    EXPECT_EQ(row->dateTime(QStringLiteral("StartDate")).date(), QDate(2024, 6, 15));
    EXPECT_EQ(row->dateTime(QStringLiteral("ChkOutDate")), scripted->fixedNow);
    // Columns the save was not given take their defaults: bAlin set, pointlen2 of 4, and the
    // system not started.
    EXPECT_TRUE(row->flag(QStringLiteral("bAlin")));
    EXPECT_EQ(row->integer(QStringLiteral("pointlen2")), 4);
    EXPECT_FALSE(row->flag(QStringLiteral("bStart")));
}

TEST_P(SettingsTest, StartingTheSystemFreezesItsPlacesAndDay)
{
    TestDb t(backend(), TestDb::Content::Seeded);
    auto admin = logIn(scripted.get(), registerAccountSet(t), QStringLiteral("admin"));
    ASSERT_TRUE(admin);
    // Clearing the company name sets up the first refusal; bStart = 0 makes the set unstarted.
    t->exec(QStringLiteral("update sysSetting set bStart = 0, cCmpName = ''"));
    auto *form = new TFmSetting;
    // Kept from deleting itself on close, because the test deletes it at the end.
    form->setAttribute(Qt::WA_DeleteOnClose, false);

    // Refusals come first, with their texts; nothing is started.
    form->BtnStart->click();
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("请输入公司名称!"));
    form->edits.value(QStringLiteral("cCmpName"))->setText(QStringLiteral("岚帆酒店"));
    // The queued MrNo declines the start confirmation, so the set stays unstarted.
    scripted->answers.enqueue(MrNo);
    form->BtnStart->click();
    EXPECT_FALSE(SystemSettings::isStarted(t.db()));

    // These values are set before starting, and they are the ones the frozen columns keep.
    form->SpPointLen->setValue(3);
    form->SpChkoutDay->setValue(25);
    scripted->answers.enqueue(MrYes);
    form->BtnStart->click();
    EXPECT_TRUE(SystemSettings::isStarted(t.db()));
    EXPECT_TRUE(admin->GetLogonInfo()->bStart);
    EXPECT_FALSE(form->BtnStart->isEnabled());
    EXPECT_FALSE(form->SpPointLen->isEnabled());
    EXPECT_FALSE(form->SpChkoutDay->isEnabled());
    EXPECT_FALSE(form->DtStartDate->isEnabled());
    // The price-mode choice stays editable after the start, unlike the frozen widgets above.
    EXPECT_TRUE(form->RgPriceMode->button(2)->isEnabled());

    // Frozen columns keep their values even when a save asks otherwise.
    SystemSettings::save(t.db(), {{QStringLiteral("pointlen"), 0}, {QStringLiteral("ChkoutDay"), 5}, {QStringLiteral("PriceMode"), 2}},
                         QStringLiteral("admin"));
    const auto row = t->selectOne(QStringLiteral("select pointlen, ChkoutDay, PriceMode from sysSetting"));
    EXPECT_EQ(row->integer(QStringLiteral("pointlen")), 3);
    EXPECT_EQ(row->integer(QStringLiteral("ChkoutDay")), 25);
    EXPECT_EQ(row->integer(QStringLiteral("PriceMode")), 2);
    EXPECT_GE(t->scalar(QStringLiteral("select count(*) from LogFile where ModuleClass = 'TFmSetting' and Descs like '%系统启用%'")).toInt(), 1);
    delete form;
    admin->endProgram();
}

TEST_P(SettingsTest, NumberingRulesMakeTheNumbersTheyDescribe)
{
    TestDb t(backend(), TestDb::Content::Seeded);
    struct Case {
        const char *prefix;
        int style, length;
        const char *caller, *expected;
    };
    // With the fixed day 2004-06-26, style 1 adds 040626, style 0 adds 20040626, style 2 adds
    // 04626, and style 3 adds no date; the sequence is then padded to SeqNoLen, so the first RK
    // number is RK + 04626 + 001.
    scripted->fixedNow = QDateTime(QDate(2004, 6, 26), QTime(9, 0));
    // The last case has the prefix $$, and its number starts with the caller's AB in its place.
    const Case cases[] = {
        {"PR", 1, 4, "", "PR0406260001"},
        {"PR", 0, 4, "", "PR200406260001"},
        {"RK", 2, 3, "", "RK04626001"},
        {"X", 3, 6, "", "X000001"},
        {"$$", 1, 4, "AB", "AB0406260001"},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets its own bill type, T1 to T5, so every sequence starts at 1.
        const QString type = QStringLiteral("T%1").arg(++n);
        t->exec(QStringLiteral("insert into BillSetting (BillNo, BillName, PreFix, BillStyle, SeqNoLen, BillFormat) values (?, ?, ?, ?, ?, ?)"),
                {type, type, QString::fromLatin1(c.prefix), c.style, c.length, SystemSettings::billFormats()[c.style]});
        EXPECT_EQ(BillNumbering(t.db()).next(type, QString::fromLatin1(c.caller)), QString::fromLatin1(c.expected)) << type.toStdString();
    }

    struct Fit {
        int style, length, fitted, limit;
    };
    // Style 0 allows 4 digits and styles 1 to 3 allow 6. In these rows a length over the limit
    // comes back as 4 and one within it is kept.
    const Fit fits[] = {{0, 5, 4, 4}, {0, 6, 4, 4}, {0, 3, 3, 4}, {1, 6, 6, 6}, {2, 6, 6, 6}, {3, 7, 4, 6}};
    for (const Fit &f : fits) {
        EXPECT_EQ(SystemSettings::fitSeqNoLen(f.style, f.length), f.fitted) << f.style << " " << f.length;
        EXPECT_EQ(SystemSettings::maxSeqNoLen(f.style), f.limit);
    }
}

TEST_P(SettingsTest, ClearingBacksUpFirstAndIsAllOrNothing)
{
    TestDb t(backend(), TestDb::Content::Demo);
    // The backup folder is named per backend, so parallel backends do not share files.
    const QString backupDir = QDir(temporaryHome()).filePath(QStringLiteral("clear-%1").arg(int(backend())));
    // One unaudited receipt gives the stock group something to clear.
    t->exec(QStringLiteral("insert into StockIn (BillNo, FDate, Deptid, bTrans) values ('RK-1', ?, '01', 0)"), {QDateTime::currentDateTime()});
    const int goods = t->scalar(QStringLiteral("select count(*) from Goods")).toInt();

    // Clearing categories also clears goods and stock; clearing store-rooms also clears stock.
    EXPECT_EQ(SystemSettings::withDependents(SystemSettings::ClearCategories),
              SystemSettings::ClearCategories | SystemSettings::ClearGoods | SystemSettings::ClearStock);
    EXPECT_EQ(SystemSettings::withDependents(SystemSettings::ClearStores),
              SystemSettings::ClearStores | SystemSettings::ClearStock);

    // A failure in a later group leaves the earlier ones untouched.
    t->exec(QStringLiteral("drop table Mainkinds"));
    EXPECT_THROW(SystemSettings::clearData(t.db(), t.settings(), SystemSettings::ClearCategories, QStringLiteral("admin"), backupDir),
                 StoreroomError);
    EXPECT_GT(t->scalar(QStringLiteral("select count(*) from StockIn")).toInt(), 0);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from Goods")).toInt(), goods);
    // The table is rebuilt with one row, so the next clear reports exactly one category.
    t->exec(QStringLiteral("create table Mainkinds (KindId varchar(12) primary key, KindName varchar(50))"));
    t->exec(QStringLiteral("insert into Mainkinds (KindId, KindName) values ('01', 'x')"));

    const auto result = SystemSettings::clearData(t.db(), t.settings(), SystemSettings::ClearCategories, QStringLiteral("1001"), backupDir);
    // One line each for stock, goods with its count, categories with its count, and the closing
    // line.
    ASSERT_EQ(result.lines.size(), 4);
    EXPECT_TRUE(result.lines[0].startsWith(QStringLiteral("清除库存数据")));
    EXPECT_EQ(result.lines[1], QStringLiteral("清除物品资料%1条").arg(goods));
    EXPECT_EQ(result.lines[2], QStringLiteral("清除物品分类1条"));
    EXPECT_EQ(result.lines[3], QStringLiteral("清除完毕."));
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockIn")).toInt(), 0);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from Goods")).toInt(), 0);
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from sysSetting")).toInt(), 0);
    ASSERT_TRUE(QFileInfo(result.backupFile).isFile());
    // The backup taken before clearing must be a file that passes verification.
    EXPECT_NO_THROW(AccountBackup::verify(result.backupFile));

    // Clearing the store-rooms keeps the acting operator and the built-in administrator.
    SystemSettings::clearData(t.db(), t.settings(), SystemSettings::ClearStores, QStringLiteral("1001"), backupDir);
    const RowSet left = t->select(QStringLiteral("select Userid from Operator order by Userid"));
    QStringList users;
    for (const Row &r : left) users << r.text(QStringLiteral("Userid"));
    EXPECT_EQ(users, (QStringList{QStringLiteral("1001"), QStringLiteral("admin")}));
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from Employees where EmpNo = '1001'")).toInt(), 1);
}

STOREROOM_ALL_BACKENDS(SettingsTest);
