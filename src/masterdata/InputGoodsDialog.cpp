/*
 * Builds the quick goods-entry dialog and runs its commands: code, name, unit, pinyin, stock
 * point, specification and category fields, with pick buttons and Enter look-ups that fill a code
 * and its name together. InputGoods fills the unit list and a first code, then shows the dialog
 * modally. confirm checks the fields, rejects a name already on file, and inserts the record
 * through MasterDataRules::addGoods. Choosing or looking up a category calls takeNewCode again, so
 * the code follows the category. The saved code travels back through savedCode_, which only
 * confirm sets.
 */
#include "InputGoodsDialog.h"

#include "Database.h"
#include "Errors.h"
#include "ICommonFunction.h"
#include "IHzSpell.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MasterDataRules.h"
#include "MessageBoxes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace storeroom {

namespace {

// Creates a named line edit owned by parent; the read-only boxes hold the code and the names,
// which only the dialog's commands fill in.
QLineEdit *lineEdit(QWidget *parent, const char *name, bool readOnly = false)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(readOnly);
    return edit;
}

// Builds a small pick button; NoFocus keeps it out of the tab order, so Tab moves from field to
// field.
QToolButton *pickButton(QWidget *parent, const char *name, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("…"));
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Lays the given widgets side by side for one form row; the layout gets its parent when the row is
// added to the form.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets)
{
    auto *layout = new QHBoxLayout;
    for (QWidget *w : widgets) layout->addWidget(w);
    return layout;
}

// Enter in a code field runs its look-up.
class EnterFilter : public QObject {
public:
    EnterFilter(QObject *parent, std::function<void()> onEnter) : QObject(parent), onEnter_(std::move(onEnter)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                onEnter_();
                // Returning true swallows the key, so Enter runs only the look-up and does not
                // reach the line edit or set off a default button.
                return true;
            }
        }
        // Every other event, other keys included, goes on as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onEnter_;
};

} // namespace

TFmInputGoods::TFmInputGoods(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmInputGoods"));
    setWindowTitle(QStringLiteral("物品资料"));
    setWindowFlag(Qt::Dialog);
    FisDialog = true;

    EdGoodsid = lineEdit(this, "EdGoodsid", true);
    BtnNewCode = pickButton(this, "BtnNewCode", QStringLiteral("获取商品编号"));
    EdName = lineEdit(this, "EdName");
    CbUnit = new QComboBox(this);
    CbUnit->setObjectName(QStringLiteral("CbUnit"));
    CbUnit->setEditable(true);
    EdPym = lineEdit(this, "EdPym");
    EdDeptid = lineEdit(this, "EdDeptid");
    EdDeptName = lineEdit(this, "EdDeptName", true);
    BtnDept = pickButton(this, "BtnDept", QStringLiteral("选择库存点"));
    EdSpecs = lineEdit(this, "EdSpecs");
    EdKind = lineEdit(this, "EdKind");
    EdKindName = lineEdit(this, "EdKindName", true);
    BtnKind = pickButton(this, "BtnKind", QStringLiteral("选择商品分类"));
    BtnOk = new QPushButton(QStringLiteral("&O确定"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    // Not an auto default, so Enter in a field does not save the goods item; saving takes a click
    // or the &O shortcut.
    BtnOk->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("商品编号："), row({EdGoodsid, BtnNewCode}));
    form->addRow(QStringLiteral("商品名称："), EdName);
    form->addRow(QStringLiteral("单位："), CbUnit);
    form->addRow(QStringLiteral("拼音码："), EdPym);
    form->addRow(QStringLiteral("库存点："), row({EdDeptid, EdDeptName, BtnDept}));
    form->addRow(QStringLiteral("规格："), EdSpecs);
    form->addRow(QStringLiteral("商品分类："), row({EdKind, EdKindName, BtnKind}));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(460, 280);

    // The pinyin initials follow every change of the name, so a hand-typed pinyin code is replaced
    // when the name is edited again; nothing happens without a main form or its speller.
    connect(EdName, &QLineEdit::textChanged, this, [this](const QString &name) {
        IMainForm *main = mainForm();
        if (main && main->GetHzSpell()) EdPym->setText(main->GetHzSpell()->PyHeadOfHz(name));
    });
    connect(BtnNewCode, &QToolButton::clicked, this, [this] { guarded([this] { takeNewCode(); }); });
    connect(BtnDept, &QToolButton::clicked, this, [this] { guarded([this] { pickDepart(); }); });
    connect(BtnKind, &QToolButton::clicked, this, [this] { guarded([this] { pickKind(); }); });
    connect(BtnOk, &QPushButton::clicked, this, [this] { guarded([this] { confirm(); }); });
    // The filters are children of the dialog and live as long as it does; Enter in the stock-point
    // or category code box looks up the typed code.
    EdDeptid->installEventFilter(new EnterFilter(this, [this] { guarded([this] { lookUpDepart(); }); }));
    EdKind->installEventFilter(new EnterFilter(this, [this] { guarded([this] { lookUpKind(); }); }));
}

bool TFmInputGoods::run(const QString &typedName, QString &goodsId)
{
    // The dialog has no parent, is kept from deleting itself on close, and is deleted here once
    // InputGoods returns, so its result is read before it is freed.
    auto *dialog = new TFmInputGoods;
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const bool saved = dialog->InputGoods(typedName, goodsId);
    delete dialog;
    return saved;
}

bool TFmInputGoods::InputGoods(const QString &typedName, QString &goodsId)
{
    // The unit list and a first code are ready before the dialog shows; when the category box is
    // empty, as on a new dialog, the first code comes from GetBillNo.
    fillUnits();
    takeNewCode();
    EdName->setText(typedName.trimmed());
    EdName->setFocus();
    // Cleared before showing so that only a successful confirm in this run can report a code.
    savedCode_.clear();
    // A dialog closed with OK but with nothing saved still counts as cancelled.
    if (showModal() != ModalOk || savedCode_.isEmpty()) return false;
    goodsId = savedCode_;
    return true;
}

void TFmInputGoods::fillUnits()
{
    CbUnit->clear();
    // Offers every distinct unit already used by goods, sorted, skipping nulls and empty strings.
    const RowSet units = db().select(QStringLiteral("select distinct Unit from Goods where Unit is not null and Unit <> '' order by Unit"));
    for (const Row &unit : units) CbUnit->addItem(unit.value(0).toString());
    // No unit is preselected; the operator must choose or type one, since confirm refuses an empty
    // unit.
    CbUnit->setCurrentIndex(-1);
    CbUnit->setEditText(QString());
}

void TFmInputGoods::takeNewCode()
{
    ICommonFunction *f = function();
    // Without the common functions the code box keeps what it had.
    if (!f) return;
    // Under a small category the code follows the goods screen's automatic
    // codes; without one it is the plain next number.
    const QString kind = EdKind->text().trimmed();
    // Example: category 010203 has six characters, so the code comes from nextGoodsCode under that
    // category; category 01 has two, so it falls back to GetBillNo on BGOODS.
    EdGoodsid->setText(kind.size() >= 6 ? MasterDataRules::nextGoodsCode(db(), kind)
                                         : f->GetBillNo(QStringLiteral("BGOODS"), QString()));
}

void TFmInputGoods::lookUpDepart()
{
    // The match ignores case, and a hit writes back the stored code in its own casing next to the
    // name.
    const auto row = db().selectOne(QStringLiteral("select Departid, CName from Depart where lower(Departid) = lower(?)"),
                                    {EdDeptid->text().trimmed()});
    // An unknown code clears both boxes so no stale name stays beside a wrong code.
    if (!row) {
        EdDeptid->clear();
        EdDeptName->clear();
        MsginfoBox(QStringLiteral("没有找到相关的库存点资料!"));
        return;
    }
    EdDeptid->setText(row->value(0).toString());
    EdDeptName->setText(row->value(1).toString());
}

void TFmInputGoods::lookUpKind()
{
    const auto row = db().selectOne(QStringLiteral("select Kindid, KindName from MainKinds where lower(Kindid) = lower(?)"),
                                    {EdKind->text().trimmed()});
    if (!row) {
        EdKind->clear();
        EdKindName->clear();
        MsginfoBox(QStringLiteral("没有找到相关的物品分类资料!"));
        return;
    }
    EdKind->setText(row->value(0).toString());
    EdKindName->setText(row->value(1).toString());
    // A new category can change which numbering applies, so the code is drawn again.
    takeNewCode();
}

void TFmInputGoods::pickDepart()
{
    QString code, name;
    // A cancelled pick, or no common functions, leaves both boxes as they were.
    if (!function() || !function()->SelectDepartInfo(code, name)) return;
    EdDeptid->setText(code);
    EdDeptName->setText(name);
}

void TFmInputGoods::pickKind()
{
    QString code, name;
    if (!function() || !function()->SelectMainKinds(code, name)) return;
    EdKind->setText(code);
    EdKindName->setText(name);
    // As with a typed look-up, the code is drawn again for the chosen category.
    takeNewCode();
}

bool TFmInputGoods::confirm()
{
    const QString code = EdGoodsid->text().trimmed();
    const QString name = EdName->text().trimmed();
    const QString unit = CbUnit->currentText().trimmed();
    const QString kind = EdKind->text().trimmed();
    // Checks run in field order and stop at the first gap, putting focus on that field where one
    // is named.
    if (code.isEmpty()) {
        MsgErrBox(QStringLiteral("物品编号不能为空"));
        return false;
    }
    if (name.isEmpty()) {
        MsgErrBox(QStringLiteral("物品名称不能为空"));
        EdName->setFocus();
        return false;
    }
    if (unit.isEmpty()) {
        MsgErrBox(QStringLiteral("单位不能为空!"));
        CbUnit->setFocus();
        return false;
    }
    if (kind.isEmpty()) {
        MsgErrBox(QStringLiteral("物品分类不能为空"));
        EdKind->setFocus();
        return false;
    }
    Database &d = db();
    // A name equal to an existing one, ignoring case, blocks the save; every such goods item is
    // listed with its code.
    const RowSet same = d.select(QStringLiteral("select Goodsid, CName from Goods where lower(CName) = lower(?)"), {name});
    if (!same.isEmpty()) {
        QString text = QStringLiteral("存在以下重复物品资料:\r------------------------\r");
        for (const Row &r : same)
            text += QStringLiteral("编号：") + r.value(0).toString() + QStringLiteral(" 物品名称:") + r.value(1).toString() + u'\r';
        MsgErrBox(text);
        return false;
    }
    try {
        // The operator's user id is the creator; specification, pinyin and stock point may be
        // empty.
        MasterDataRules::addGoods(d, {code, name, EdSpecs->text().trimmed(), unit, EdPym->text().trimmed(),
                                      EdDeptid->text().trimmed(), kind, logon().UserID});
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("保存物品资料失败,原因如下:\r") + e.message());
        return false;
    }
    // Recorded before closing, because InputGoods reads it once the modal loop ends.
    savedCode_ = code;
    closeWithResult(ModalOk);
    return true;
}

} // namespace storeroom
