/*
 * Builds the category edit dialog and the category list screen. The edit dialog lays out code,
 * name, remark, in-use and creator fields and, once bindControls is called, ties each to a column
 * of the bound record. The list screen is a code tree over table Mainkinds, keyed by KindId and
 * labelled by KindName, that shows only categories in use and hands editing to runEditDialog,
 * keeping the dialog in dialog_.
 */
#include "MainKindsForm.h"

#include "CodeTree.h"
#include "DataSet.h"
#include "FieldBinder.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "MessageBoxes.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace storeroom {

TFmMainKindsEd::TFmMainKindsEd(QWidget *parent) : TFmBillBaseEd(parent)
{
    setObjectName(QStringLiteral("FmMainKindsEd"));
    setWindowTitle(QStringLiteral("物品分类"));
    auto *form = new QFormLayout;
    auto line = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    EdKindId = line("EdKindId");
    // Lengths cap what can be typed: 12 characters of code, 200 of name, 30 of remark.
    EdKindId->setMaxLength(12);
    EdKindName = line("EdKindName");
    EdKindName->setMaxLength(200);
    EdRemark = line("EdRemark");
    EdRemark->setMaxLength(30);
    CkbUse = new QCheckBox(QStringLiteral("资料是否可用"), this);
    EdCreater = line("EdCreater");
    EdCreateTime = line("EdCreateTime");
    form->addRow(QStringLiteral("分类编号:"), EdKindId);
    form->addRow(QStringLiteral("分类名称:"), EdKindName);
    form->addRow(QStringLiteral("备注:"), EdRemark);
    form->addRow(QString(), CkbUse);
    form->addRow(QStringLiteral("资料创建:"), EdCreater);
    form->addRow(QStringLiteral("创建时间:"), EdCreateTime);
    clientLayout()->addLayout(form);
    auto *memo = new QLabel(QStringLiteral("说明：\n\n分类编号等于上级编号加两位顺序号组成,两位代表一级,\n支持最多五级分类"), this);
    clientLayout()->addWidget(memo);
    clientLayout()->addStretch(1);
    resize(420, 320);
}

void TFmMainKindsEd::bindControls()
{
    // Without a binder nothing is bound and the fields stay unlinked to any record.
    if (!binder()) return;
    binder()->bind(EdKindId, QStringLiteral("KindId"));
    binder()->bind(EdKindName, QStringLiteral("KindName"));
    binder()->bind(EdRemark, QStringLiteral("Remark"));
    binder()->bind(CkbUse, QStringLiteral("bUse"));
    binder()->bind(EdCreater, QStringLiteral("Creater"));
    binder()->bind(EdCreateTime, QStringLiteral("CreateTime"));
}

TFmMainKinds::TFmMainKinds(QWidget *parent)
    : TCodeTreeListFm(QStringLiteral("Mainkinds"), QStringLiteral("KindId"), QStringLiteral("KindName"), parent)
{
    setObjectName(QStringLiteral("FmMainKinds"));
    setWindowTitle(QStringLiteral("物品分类"));
    tree->setObjectName(QStringLiteral("tvMainkindsInfo"));
    grid->setObjectName(QStringLiteral("DbgMainkinds"));
    // Only rows with bUse = 1 appear in the tree.
    treeCondition_ = QStringLiteral("bUse = 1");
    if (AdsMain) {
        ScopedWait wait(QStringLiteral("正在进入物品分类系统..."));
        // Opens the table under the numbering rule name bMainKinds; the callback sets bUse to 1 on
        // the data set without raising change notifications.
        openTable(QStringLiteral("bMainKinds"), [](DataSet &ds) { ds.setValue(QStringLiteral("bUse"), 1, DataSet::Notify::No); });
        // Creator and creation time can be seen but not edited.
        for (const char *f : {"Creater", "CreateTime"}) AdsMain->field(QString::fromLatin1(f)).readOnly = true;
    }
    setDbgrid({grid}, {QStringLiteral("物品分类")});
    setFooters({QStringLiteral("KindId"), QStringLiteral("KindName")}, {5, 3});
}

void TFmMainKinds::editRecord()
{
    // The edit dialog is kept in a QPointer, so a dialog that has been destroyed reads as null
    // here.
    runEditDialog(dialog_, AdsMain, FsUniqueTable);
}

} // namespace storeroom
