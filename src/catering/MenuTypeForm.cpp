/*
 * Provides the dish-type code tree and its edit dialog. TFmMenuType lists FMenuType through the
 * code-tree base, limits children by MenuRules, edits rows in a TFMenuTypeEd kept in dialog_, and
 * can run modally as a picker returning the selected code and name.
 */
#include "MenuTypeForm.h"

#include "CodeTree.h"
#include "DataSet.h"
#include "FieldBinder.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "MenuRules.h"
#include "MessageBoxes.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace storeroom {

TFMenuTypeEd::TFMenuTypeEd(QWidget *parent) : TFmBillBaseEd(parent)
{
    setObjectName(QStringLiteral("FMenuTypeEd"));
    setWindowTitle(QStringLiteral("菜单分类编辑"));
    auto *form = new QFormLayout;
    EdFMenuId = new QLineEdit(this);
    EdFMenuId->setObjectName(QStringLiteral("EdFMenuId"));
    // Six characters hold the three two-character levels of a code.
    EdFMenuId->setMaxLength(6);
    EdFTypeName = new QLineEdit(this);
    EdFTypeName->setObjectName(QStringLiteral("EdFTypeName"));
    EdFTypeName->setMaxLength(20);
    form->addRow(QStringLiteral("分类编码："), EdFMenuId);
    form->addRow(QStringLiteral("分类名称："), EdFTypeName);
    clientLayout()->addLayout(form);
    clientLayout()->addWidget(new QLabel(
        QStringLiteral("说明：\n分类编号等于上级编号加两位顺序号组成，\n两位代表一级,支持最多三级分类"), this));
    clientLayout()->addStretch(1);
    resize(380, 220);
}

void TFMenuTypeEd::bindControls()
{
    // Without a binder there are no fields to tie the edits to, so the call does nothing.
    if (!binder()) return;
    binder()->bind(EdFMenuId, QStringLiteral("FMenuId"));
    binder()->bind(EdFTypeName, QStringLiteral("FTypeName"));
}

TFmMenuType::TFmMenuType(QWidget *parent)
    : TCodeTreeListFm(QStringLiteral("FMenuType"), QStringLiteral("FMenuId"), QStringLiteral("FTypeName"), parent)
{
    setObjectName(QStringLiteral("FmMenuType"));
    setWindowTitle(QStringLiteral("菜单分类"));
    tree->setObjectName(QStringLiteral("tvMenuType"));
    grid->setObjectName(QStringLiteral("DbgMenuType"));
    // The table is opened only when the base created its dataset; the grid setup below runs either
    // way.
    if (AdsMain) {
        ScopedWait wait(QStringLiteral("正在进入菜单分类系统..."));
        openTable(QStringLiteral("FMenuType"));
    }
    setDbgrid({grid}, {QStringLiteral("菜单分类")});
    setFooters({QStringLiteral("FMenuId"), QStringLiteral("FTypeName")}, {5, 3});
    grid->setColumnCaption(QStringLiteral("FMenuId"), QStringLiteral("分类编号"));
    grid->setColumnCaption(QStringLiteral("FTypeName"), QStringLiteral("分类名称"));
}

bool TFmMenuType::mayHaveSub(QTreeWidgetItem *node) const
{
    // Both the three-level limit of MenuRules and the base class's own rule must allow a child.
    return MenuRules::canHaveSubType(CodeTree::code(node)) && TCodeTreeListFm::mayHaveSub(node);
}

void TFmMenuType::editRecord()
{
    // dialog_ is a QPointer, so a dialog closed and deleted earlier reads as null here rather than
    // dangling.
    runEditDialog(dialog_, AdsMain, FsUniqueTable);
}

bool TFmMenuType::pick(QString &menuId, QString &menuName)
{
    // The form must outlive the modal run, because the chosen row is read from AdsMain after it
    // returns.
    setAttribute(Qt::WA_DeleteOnClose, false);
    bSelect = true;
    FisDialog = true;
    setWindowTitle(QStringLiteral("选择菜单分类..."));
    // Cancelling, a missing dataset or an empty table all give false and leave both out-parameters
    // untouched.
    if (showModal() != ModalOk || !AdsMain || AdsMain->isEmpty()) return false;
    menuId = AdsMain->text(QStringLiteral("FMenuId"));
    menuName = AdsMain->text(QStringLiteral("FTypeName"));
    return true;
}

} // namespace storeroom
