/*
 * Checks FieldBinder, which ties ordinary Qt widgets to fields of a data set's current row.
 * Binding fills each widget from the row: it formats decimals, ticks check boxes, picks combo
 * items by their item data, and makes looked-up fields read-only. Moving to another row or
 * changing a value in code refreshes the widgets. commit writes the edited widgets back and puts
 * the row into Edit state; on refused input it emits refused and reloads the field's value into
 * the widget. The second test shows the data set's edit-mode gate deciding whether commit may edit
 * at all.
 */
#include "DataSet.h"
#include "DataSetFixture.h"
#include "FieldBinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace storeroom;
using storeroom::test::TestDb;

namespace {

class FieldBinderTest : public test::BackendTest {};

TEST_P(FieldBinderTest, ControlsFollowTheCurrentRowAndWriteBack)
{
    TestDb t(backend(), TestDb::Content::Empty);
    Database &db = t.db();
    test::fillLines(db);
    auto ds = test::openLines(db);
    ds->field(QStringLiteral("Qty")).displayDecimals = 2;

    QLineEdit qty, name;
    QCheckBox change;
    QComboBox goods;
    goods.addItem(QStringLiteral("大米"), QStringLiteral("G1"));
    goods.addItem(QStringLiteral("面粉"), QStringLiteral("G2"));
    QPlainTextEdit remark;
    FieldBinder binder(ds.get());
    // Field names match in any letter case; qty and bchange are bound through lower-case names.
    binder.bind(&qty, QStringLiteral("qty"));
    binder.bind(&name, QStringLiteral("GoodsName"));
    binder.bind(&change, QStringLiteral("bchange"));
    binder.bind(&goods, QStringLiteral("Goodsid"));
    binder.bind(&remark, QStringLiteral("Remark"));

    // Qty 2.5 with two display decimals reads 2.50, and the combo shows the item whose data equals
    // the field's G1.
    EXPECT_EQ(qty.text(), QStringLiteral("2.50"));
    EXPECT_TRUE(change.isChecked());
    EXPECT_EQ(goods.currentText(), QStringLiteral("大米"));
    EXPECT_EQ(remark.toPlainText(), QStringLiteral("一"));
    EXPECT_TRUE(name.isReadOnly()) << "looked-up columns are not editable";
    EXPECT_FALSE(qty.isReadOnly());

    ASSERT_TRUE(ds->next());
    EXPECT_EQ(qty.text(), QStringLiteral("5.00"));
    EXPECT_FALSE(change.isChecked());
    EXPECT_EQ(goods.currentText(), QStringLiteral("面粉"));

    // The user types; committing writes and puts the row into edit state.
    qty.setText(QStringLiteral("6.125"));
    // QLineEdit::setText clears the modified flag, so it is set by hand as typing would set it;
    // the document's flag is set the same way.
    qty.setModified(true);
    remark.setPlainText(QStringLiteral("新备注"));
    remark.document()->setModified(true);
    goods.setCurrentIndex(0);
    change.setChecked(true);
    EXPECT_TRUE(binder.commit());
    EXPECT_EQ(ds->state(), DataSet::State::Edit);
    // 6.125 is stored at full precision; only the display rounds it.
    EXPECT_EQ(ds->decimal(QStringLiteral("Qty")), Decimal::fromString(QStringLiteral("6.125")));
    EXPECT_EQ(ds->text(QStringLiteral("Remark")), QStringLiteral("新备注"));
    EXPECT_EQ(ds->text(QStringLiteral("Goodsid")), QStringLiteral("G1"));
    EXPECT_TRUE(ds->flag(QStringLiteral("bchange")));

    // Code changes show at once.
    ds->setValue(QStringLiteral("Remark"), QStringLiteral("代码"));
    EXPECT_EQ(remark.toPlainText(), QStringLiteral("代码"));

    // Bad input is refused with a reason and the control shows the field again.
    QString reason;
    QObject::connect(&binder, &FieldBinder::refused, [&](const QString &r) { reason = r; });
    qty.setText(QStringLiteral("abc"));
    qty.setModified(true);
    EXPECT_FALSE(binder.commit());
    EXPECT_FALSE(reason.isEmpty());
    // The widget is reloaded from the field, and 6.125 shown with two decimals is 6.13.
    EXPECT_EQ(qty.text(), QStringLiteral("6.13"));

    ds->close();
    // Closing the data set disables the bound widgets.
    EXPECT_FALSE(qty.isEnabled());
}

TEST_P(FieldBinderTest, TheGateDecidesWhetherTypingMayEditTheRow)
{
    TestDb t(backend(), TestDb::Content::Empty);
    test::fillLines(t.db());
    auto ds = test::openLines(t.db());
    TEditModes mode = EmBrowse;
    // The gate reads mode through the lambda, so changing mode later takes effect on the next
    // commit.
    ds->setGate(EditModeGate::strict([&mode] { return mode; }));
    QLineEdit remark;
    FieldBinder binder(ds.get());
    binder.bind(&remark, QStringLiteral("Remark"));

    remark.setText(QStringLiteral("不许"));
    remark.setModified(true);
    EXPECT_FALSE(binder.commit());
    // In browse mode the commit is refused, the widget shows the field again and the row stays in
    // Browse.
    EXPECT_EQ(remark.text(), QStringLiteral("一"));
    EXPECT_EQ(ds->state(), DataSet::State::Browse);

    mode = EmModify;
    remark.setText(QStringLiteral("可以"));
    remark.setModified(true);
    EXPECT_TRUE(binder.commit());
    EXPECT_EQ(ds->text(QStringLiteral("Remark")), QStringLiteral("可以"));
}

STOREROOM_ALL_BACKENDS(FieldBinderTest);

} // namespace
