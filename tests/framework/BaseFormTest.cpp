/*
 * Checks the number rules, the permission actions, and a base form's report variables, filters,
 * helpers and Enter-key focus movement. Each test builds its own objects. The focus test drives
 * real widgets through QApplication events. The case tables fix the exact text results that
 * callers rely on, so a change in a rounding or formatting rule shows up as a named failing case.
 */
#include "BaseForm.h"
#include "Interaction.h"
#include "NumberRules.h"
#include "TxAction.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace storeroom;

TEST(NumberRules, RoundAndTruncate)
{
    // One row per call: round selects roundValue over truncValue and n is the place count. Both
    // numbers are parsed from text, so no binary floating point enters the comparison.
    struct Case {
        bool round;
        int n;
        const char *x;
        const char *expected;
    };
    // Rounding goes half away from zero on both signs (2.345 to 2.35, -2.5 to -3), and n of 0 or
    // -1 both give a whole number. Truncation cuts toward zero (-1.239 to -1.23), and n of 0 or -2
    // leaves the value as it was (5.5, -7.777).
    const Case cases[] = {
        {true, 2, "-2.345", "-2.35"},       {true, 2, "2.345", "2.35"},        {true, 0, "2.5", "3"},
        {true, 0, "-2.5", "-3"},            {true, 9, "1.2345675", "1.234568"}, {true, -1, "7.5", "8"},
        {true, 4, "123456789.12345", "123456789.1235"},
        {false, 2, "-1.239", "-1.23"},      {false, 0, "5.5", "5.5"},          {false, 2, "12.34567", "12.34"},
        {false, 2, "12.99996", "13"},      {false, 3, "0", "0"},              {false, 6, "1.123456", "1.1235"},
        {false, -2, "-7.777", "-7.777"},
    };
    for (const Case &c : cases) {
        const Decimal x = Decimal::fromString(QString::fromLatin1(c.x));
        const Decimal got = c.round ? NumberRules::roundValue(c.n, x) : NumberRules::truncValue(c.n, x);
        EXPECT_EQ(got, Decimal::fromString(QString::fromLatin1(c.expected))) << c.x << (c.round ? " round " : " trunc ") << c.n;
    }
    // The double-based static helpers on the form must agree with the decimal rules for negative
    // input too.
    EXPECT_DOUBLE_EQ(TBaseFm::RoundValue(2, -2.345), -2.35);
    EXPECT_DOUBLE_EQ(TBaseFm::TruncValue(2, -1.239), -1.23);
    // Quantities are cut to 2 places, prices to the price places, amounts rounded.
    EXPECT_EQ(NumberRules::quantity(Decimal::fromString(u"3.14159")), Decimal::fromString(u"3.14"));
    // The price rule takes its place count from the caller: 3 places cut 2.71828 to 2.718.
    EXPECT_EQ(NumberRules::unitPrice(Decimal::fromString(u"2.71828"), 3), Decimal::fromString(u"2.718"));
    // -0.125 sits exactly halfway at 2 places, so rounding away from zero gives -0.13 rather than
    // -0.12.
    EXPECT_EQ(NumberRules::amount(Decimal::fromString(u"-0.125"), 2), Decimal::fromString(u"-0.13"));
}

TEST(TxActionTest, PermissionNamesAndDenyByDefault)
{
    // Each single bit maps to its own description, and 0 gives NONE.
    const std::pair<int, const char *> names[] = {{0, "NONE"},     {1, "RUN"},           {2, "NEW"},
                                                  {4, "EDIT"},     {8, "DELETE"},        {16, "SEARCH"},
                                                  {32, "PRINT"},   {64, "REPORT DESIGN"}, {128, "DATA EXPORT"},
                                                  {256, "FIELD LAYOUT"}, {512, "AUDIT"}, {1024, "UNAUDIT"},
                                                  {2048, "PASS"},  {4096, "TEQUN"}};
    for (const auto &[bits, name] : names) {
        TxAction a;
        a.setPopedom(bits);
        EXPECT_EQ(a.PopedomDesc(), QLatin1String(name)) << bits;
    }
    // Built with a caption and the Audit bit, so its description starts as AUDIT.
    TxAction a(QStringLiteral("反审核"), Priv::Audit);
    a.setPopedom(Priv::UnAuditAll); // several bits leave the description as it was
    // 1048 is 1024 + 16 + 8, the UNAUDIT, SEARCH and DELETE bits from the table above, so the
    // setter keeps the combined mask as given.
    EXPECT_EQ(a.popedom(), 1048);
    EXPECT_EQ(a.PopedomDesc(), QStringLiteral("AUDIT"));
    EXPECT_FALSE(a.isEnabled()) << "disabled until the rights are applied";
    // Granting the right turns the action on.
    a.applyRight(true);
    EXPECT_TRUE(a.isEnabled());
    // With design turned off, the next applyRight leaves the action disabled even though the right
    // is granted.
    a.setDesignEnabled(false);
    a.applyRight(true);
    EXPECT_FALSE(a.isEnabled());
}

TEST(BaseFormTest, ReportVariables)
{
    TBaseFm form; // no main window: an empty logon
    // Without a logon these variables fall back to fixed texts: USERID reads as the all-values
    // marker and DISPLAYFORMATPRC as a two-place pattern.
    EXPECT_EQ(form.varValue(QStringLiteral("软件公司")), QStringLiteral("澄川软件"));
    EXPECT_EQ(form.varValue(QStringLiteral("TEL")), QStringLiteral("未知"));
    EXPECT_EQ(form.varValue(QStringLiteral("USERID")), QStringLiteral("<全部>"));
    EXPECT_EQ(form.varValue(QStringLiteral("DISPLAYFORMAT")), QStringLiteral(" "));
    EXPECT_EQ(form.varValue(QStringLiteral("DISPLAYFORMATPRC")), QStringLiteral("0.00"));
    struct Case {
        const char *name, *value, *stored;
    };
    // Empty, "~", "|" and "--" all store the all-values marker, except that DISPLAYFORMAT stores a
    // single space for an empty value. Any other value is stored unchanged.
    const Case cases[] = {
        {"仓库", "", "<全部>"}, {"DISPLAYFORMAT", "", " "}, {"供应商", "~", "<全部>"},
        {"类别", "|", "<全部>"}, {"部门", "--", "<全部>"}, {"日期", "2020-05-01", "2020-05-01"},
    };
    for (const Case &c : cases) {
        form.AddVar(QString::fromUtf8(c.name), QString::fromUtf8(c.value));
        // AddVar appends a name=value entry, so the last list entry is the one just added.
        EXPECT_EQ(form.GetVarList().last(), QString::fromUtf8(c.name) + u'=' + QString::fromUtf8(c.stored));
    }
}

TEST(BaseFormTest, SmallHelpers)
{
    QString out;
    // Leading and trailing commas are removed, and the single commas inside stay.
    TBaseFm::TrimCommas(QStringLiteral(",,a,b,,"), out);
    EXPECT_EQ(out, QStringLiteral("a,b"));
    // A string of commas only leaves out empty, so out is overwritten rather than appended to.
    TBaseFm::TrimCommas(QStringLiteral(",,,"), out);
    EXPECT_EQ(out, QString());

    TBaseFm form;
    // The list is split on semicolons and the empty part before the first one is skipped. Two
    // codes give two ORed case-insensitive comparisons, with the codes passed as bound values.
    form.FsckPrivLst = QStringLiteral(";01;02");
    const QueryClause filter = form.BuildStoreFilter(QStringLiteral("Deptid"));
    EXPECT_EQ(filter.condition, QStringLiteral("(lower(Deptid) = lower(?) or lower(Deptid) = lower(?))"));
    EXPECT_EQ(filter.params, (QVariantList{QStringLiteral("01"), QStringLiteral("02")}));
    form.FsckPrivLst.clear();
    // With no codes the filter is 1=0, which matches no row, rather than an empty condition.
    EXPECT_EQ(form.BuildStoreFilter(QStringLiteral("Deptid")).condition, QStringLiteral("1=0"));

    // While this object is in scope, the test can read back the message the form raised.
    ScopedScriptedInteraction scripted;
    // One field name against two type entries is a count mismatch, which is reported as a message.
    form.SetGridFooter(nullptr, {QStringLiteral("Qty")}, {1, 5});
    EXPECT_EQ(scripted->lastMessage(), QStringLiteral("合计函数失败,字段数与字段类型描述数不符!"));
}

TEST(BaseFormTest, EnterMovesBetweenControls)
{
    auto *form = new TBaseFm;
    // The test deletes the form itself at the end, so closing must not delete it too.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(form);
    auto *a = new QLineEdit(form);
    auto *b = new QLineEdit(form);
    auto *memo = new QPlainTextEdit(form);
    auto *c = new QLineEdit(form);
    for (QWidget *w : {static_cast<QWidget *>(a), static_cast<QWidget *>(b), static_cast<QWidget *>(memo), static_cast<QWidget *>(c)})
        layout->addWidget(w);
    form->show();
    // Activating the window and processing events lets setFocus take effect before the first key
    // is sent.
    QApplication::setActiveWindow(form);
    a->setFocus();
    QApplication::processEvents();
    // Sends Return to whatever widget has focus and returns the widget that has focus afterwards.
    auto press = [](Qt::KeyboardModifiers mods) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, mods);
        QApplication::sendEvent(QApplication::focusWidget(), &e);
        QApplication::processEvents();
        return QApplication::focusWidget();
    };
    // Plain Enter moves forward, Shift+Enter moves back, and Ctrl+Enter leaves focus where it is.
    EXPECT_EQ(press(Qt::NoModifier), b);
    EXPECT_EQ(press(Qt::ShiftModifier), a);
    EXPECT_EQ(press(Qt::ControlModifier), a);
    b->setFocus();
    EXPECT_EQ(press(Qt::NoModifier), memo);
    // Once the memo has focus, Enter stays in it and the memo inserts a line break, as the next
    // line checks.
    EXPECT_EQ(press(Qt::NoModifier), memo) << "Enter in a memo is left to the memo";
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("\n"));
    delete form;
}
