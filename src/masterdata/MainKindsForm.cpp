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

namespace {
const QString kAllKinds = QStringLiteral("select * from Mainkinds order by KindId");
} // namespace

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
    if (!binder()) return;
    binder()->bind(EdKindId, QStringLiteral("KindId"));
    binder()->bind(EdKindName, QStringLiteral("KindName"));
    binder()->bind(EdRemark, QStringLiteral("Remark"));
    binder()->bind(CkbUse, QStringLiteral("bUse"));
    binder()->bind(EdCreater, QStringLiteral("Creater"));
    binder()->bind(EdCreateTime, QStringLiteral("CreateTime"));
}

TFmMainKinds::TFmMainKinds(QWidget *parent) : TTreeListFm(parent)
{
    setObjectName(QStringLiteral("FmMainKinds"));
    setWindowTitle(QStringLiteral("物品分类"));
    tree->setObjectName(QStringLiteral("tvMainkindsInfo"));
    grid->setObjectName(QStringLiteral("DbgMainkinds"));
    propertyTable_ = QStringLiteral("Mainkinds");
    Menu1 = treeMenu->addAction(QStringLiteral("新增分类"));
    Menu2 = treeMenu->addAction(QStringLiteral("新增子分类"));
    Menu2->setEnabled(false);
    connect(treeMenu, &QMenu::aboutToShow, this, [this] { pmPmMainKindsPopup(); });
    connect(Menu1, &QAction::triggered, this, [this] { ActNew->trigger(); });
    connect(Menu2, &QAction::triggered, this, [this] { newSub(); });
    if (AdsMain) {
        ScopedWait wait(QStringLiteral("正在进入物品分类系统..."));
        AdsMain->setSql(kAllKinds);
        SetUniqueTable(QStringLiteral("Mainkinds"));
        AdsMain->open();
        for (const char *f : {"Creater", "CreateTime"}) AdsMain->field(QString::fromLatin1(f)).readOnly = true;
        AdsMain->addOnNewRecord([this](DataSet &ds) {
            QTreeWidgetItem *node = selectedNode();
            const QString prefix = bNewSub && node ? CodeTree::code(node) : QString();
            ICommonFunction *f = function();
            ds.setValue(QStringLiteral("KindId"), f ? f->GetBillNo(QStringLiteral("bMainKinds"), prefix) : QString(),
                        DataSet::Notify::No);
            ds.setValue(QStringLiteral("bUse"), 1, DataSet::Notify::No);
        });
        FillDataToTree();
    }
    setDbgrid({grid}, {QStringLiteral("物品分类")});
    setFooters({QStringLiteral("KindId"), QStringLiteral("KindName")}, {5, 3});
}

void TFmMainKinds::FormShow()
{
    TTreeListFm::FormShow();
    applyFieldProperties();
}

void TFmMainKinds::FillDataToTree()
{
    tree->clear();
    CodeTree::fill(tree, db().select(QStringLiteral("select * from Mainkinds where bUse = 1 order by length(KindId), KindId")),
                   QStringLiteral("KindId"), QStringLiteral("KindName"));
    if (tree->topLevelItemCount() > 0) tree->setCurrentItem(tree->topLevelItem(0));
}

void TFmMainKinds::pmPmMainKindsPopup()
{
    if (QTreeWidgetItem *node = selectedNode()) Menu2->setEnabled(CodeTree::depth(node) < 2);
}

void TFmMainKinds::newSub()
{
    bNewSub = true;
    ActNew->trigger();
    bNewSub = false;
}

void TFmMainKinds::treeClicked()
{
    if (QTreeWidgetItem *node = selectedNode())
        reload(QStringLiteral("select * from Mainkinds where lower(KindId) like lower(?) escape '\\' order by KindId"),
               {SqlDialect::escapeLike(CodeTree::code(node)) + u'%'});
    else
        reload(kAllKinds);
}

void TFmMainKinds::ActNewExecute()
{
    TTreeListFm::ActNewExecute();
    runEditDialog(dialog_, AdsMain, FsUniqueTable);
    ActRefreshExecute();
    bNewSub = false;
}

void TFmMainKinds::ActEditExecute()
{
    TTreeListFm::ActEditExecute();
    runEditDialog(dialog_, AdsMain, FsUniqueTable);
    ActRefreshExecute();
}

void TFmMainKinds::ActDeleteExecute()
{
    if (!AdsMain || AdsMain->isEmpty()) return;
    const QString code = AdsMain->text(QStringLiteral("KindId"));
    const int children = db().scalar(QStringLiteral("select count(*) from Mainkinds where lower(KindId) like lower(?) escape '\\' "
                                                    "and lower(KindId) <> lower(?)"),
                                     {SqlDialect::escapeLike(code) + u'%', code})
                             .toInt();
    if (children > 0) {
        MsgErrBox(QStringLiteral("有子分类存在,不能删除当前分类!"));
        return;
    }
    TTreeListFm::ActDeleteExecute();
    ActRefreshExecute();
}

void TFmMainKinds::ActRefreshExecute()
{
    const QString current = CodeTree::code(selectedNode());
    TTreeListFm::ActRefreshExecute();
    FillDataToTree();
    if (QTreeWidgetItem *node = CodeTree::find(tree, current)) tree->setCurrentItem(node);
    applyFieldProperties();
}

} // namespace storeroom
