/*
 * A modal dialog that asks which store-room to count and whether the stocktake lines come from the
 * stock table or the goods table. The code can be typed, in which case it is resolved
 * case-insensitively against Depart when editing finishes, or picked through the common-function
 * service. Both paths set the code and name fields together. ask builds a fresh dialog, runs it
 * through IInteraction, and copies the values out only when it was accepted with a store-room.
 */
#include "NewStockCheckDialog.h"

#include "Database.h"
#include "ICommonFunction.h"
#include "Interaction.h"
#include "MessageBoxes.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace storeroom {

// Holds a reference to db, so the Database must outlive the dialog. function may be null, in which
// case the picker button only clears the fields.
TFmNewStockCheck::TFmNewStockCheck(Database &db, ICommonFunction *function, QWidget *parent)
    : QDialog(parent), db_(db), function_(function)
{
    setWindowTitle(QStringLiteral("新增盘点"));
    EdDeptid = new QLineEdit(this);
    EdDeptid->setObjectName(QStringLiteral("EdDeptid"));
    EdDeptid->setMaximumWidth(90);
    EdDeptName = new QLineEdit(this);
    EdDeptName->setObjectName(QStringLiteral("EdDeptName"));
    EdDeptName->setReadOnly(true);
    BtnDept = new QToolButton(this);
    BtnDept->setText(QStringLiteral("..."));
    RbStock = new QRadioButton(QStringLiteral("&A.根据库存表建立盘点单"), this);
    RbGoods = new QRadioButton(QStringLiteral("&B.根据物品表建立盘点单(包含库存数据,用于第一次盘点)"), this);
    RbStock->setChecked(true);
    BtnOk = new QPushButton(QStringLiteral("&O确定"), this);
    BtnCancel = new QPushButton(QStringLiteral("&C取消"), this);
    BtnOk->setAutoDefault(false);

    auto *dept = new QHBoxLayout;
    dept->addWidget(new QLabel(QStringLiteral("盘点仓库："), this));
    dept->addWidget(EdDeptid);
    dept->addWidget(BtnDept);
    dept->addWidget(EdDeptName, 1);
    auto *options = new QGroupBox(QStringLiteral("选项"), this);
    auto *optionLayout = new QVBoxLayout(options);
    optionLayout->addWidget(RbStock);
    optionLayout->addWidget(RbGoods);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dept);
    layout->addWidget(options);
    layout->addLayout(buttons);

    // The typed code is resolved on editingFinished, so leaving the field replaces it with the
    // database spelling or clears it.
    connect(EdDeptid, &QLineEdit::editingFinished, this, &TFmNewStockCheck::lookUpDept);
    connect(BtnDept, &QToolButton::clicked, this, &TFmNewStockCheck::pickDept);
    connect(BtnOk, &QPushButton::clicked, this, &TFmNewStockCheck::confirm);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFmNewStockCheck::deptId() const { return EdDeptid->text().trimmed(); }
QString TFmNewStockCheck::deptName() const { return EdDeptName->text(); }
TFmNewStockCheck::Option TFmNewStockCheck::option() const { return RbGoods->isChecked() ? FromGoods : FromStock; }

void TFmNewStockCheck::lookUpDept()
{
    const QString typed = deptId();
    // An empty code skips the query. A found row rewrites the code in the Depart spelling, because
    // the match ignores case.
    const auto row = typed.isEmpty()
        ? std::nullopt
        : db_.selectOne(QStringLiteral("select Departid, CName from Depart where lower(Departid) = lower(?)"), {typed});
    EdDeptid->setText(row ? row->text(QStringLiteral("Departid")) : QString());
    EdDeptName->setText(row ? row->text(QStringLiteral("CName")) : QString());
}

void TFmNewStockCheck::pickDept()
{
    // A cancelled selection clears the store-room.
    QString code, name;
    // A null service counts as a cancelled choice.
    const bool chosen = function_ && function_->SelectDepartInfo(code, name);
    EdDeptid->setText(chosen ? code : QString());
    EdDeptName->setText(chosen ? name : QString());
}

bool TFmNewStockCheck::confirm()
{
    // Resolves again, because a code typed just before clicking OK may not have been looked up
    // yet; an unknown code is cleared here and leads to the refusal below.
    lookUpDept();
    if (deptId().isEmpty()) {
        MsginfoBox(QStringLiteral("仓库为空,不能创建盘点数据!~"));
        // An empty store-room closes the dialog as rejected rather than leaving it open for
        // another try.
        reject();
        return false;
    }
    accept();
    return true;
}

bool TFmNewStockCheck::ask(Database &db, ICommonFunction *function, QWidget *parent, QString &deptId, QString &deptName,
                           Option &option)
{
    TFmNewStockCheck dialog(db, function, parent);
    // The interaction service decides how exec runs, and ask reads the result it returns.
    const int result = IInteraction::instance().execDialog(&dialog, [&dialog] { return dialog.exec(); });
    // The code is checked again, so a dialog accepted by some other route without a store-room
    // still yields false.
    if (result != QDialog::Accepted || dialog.deptId().isEmpty()) return false;
    deptId = dialog.deptId();
    deptName = dialog.deptName();
    option = dialog.option();
    return true;
}

} // namespace storeroom
