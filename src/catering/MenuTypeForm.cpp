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

namespace {
const QString kAllTypes = QStringLiteral("select * from FMenuType order by FMenuId");
} // namespace

TFMenuTypeEd::TFMenuTypeEd(QWidget *parent) : TFmBillBaseEd(parent)
{
    setObjectName(QStringLiteral("FMenuTypeEd"));
    setWindowTitle(QStringLiteral("菜单分类编辑"));
    auto *form = new QFormLayout;
    EdFMenuId = new QLineEdit(this);
    EdFMenuId->setObjectName(QStringLiteral("EdFMenuId"));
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
    if (!binder()) return;
    binder()->bind(EdFMenuId, QStringLiteral("FMenuId"));
    binder()->bind(EdFTypeName, QStringLiteral("FTypeName"));
}

TFmMenuType::TFmMenuType(QWidget *parent) : TTreeListFm(parent)
{
    setObjectName(QStringLiteral("FmMenuType"));
    setWindowTitle(QStringLiteral("菜单分类"));
    tree->setObjectName(QStringLiteral("tvMenuType"));
    grid->setObjectName(QStringLiteral("DbgMenuType"));
    propertyTable_ = QStringLiteral("FMenuType");
    Menu1 = treeMenu->addAction(QStringLiteral("新增分类"));
    Menu2 = treeMenu->addAction(QStringLiteral("新增子分类"));
    Menu2->setEnabled(false);
    connect(treeMenu, &QMenu::aboutToShow, this, [this] { treeMenuAboutToShow(); });
    connect(Menu1, &QAction::triggered, this, [this] { ActNew->trigger(); });
    connect(Menu2, &QAction::triggered, this, [this] { newSub(); });
    if (AdsMain) {
        ScopedWait wait(QStringLiteral("正在进入菜单分类系统..."));
        AdsMain->setSql(kAllTypes);
        SetUniqueTable(QStringLiteral("FMenuType"));
        AdsMain->open();
        AdsMain->addOnNewRecord([this](DataSet &ds) {
            QTreeWidgetItem *node = selectedNode();
            const QString parent = bNewSub && node ? CodeTree::code(node) : QString();
            ICommonFunction *f = function();
            ds.setValue(QStringLiteral("FMenuId"), f ? f->GetBillNo(QStringLiteral("FMenuType"), parent) : QString(),
                        DataSet::Notify::No);
        });
        FillDataToTree();
    }
    setDbgrid({grid}, {QStringLiteral("菜单分类")});
    setFooters({QStringLiteral("FMenuId"), QStringLiteral("FTypeName")}, {5, 3});
    grid->setColumnCaption(QStringLiteral("FMenuId"), QStringLiteral("分类编号"));
    grid->setColumnCaption(QStringLiteral("FTypeName"), QStringLiteral("分类名称"));
}

void TFmMenuType::FormShow()
{
    TTreeListFm::FormShow();
    applyFieldProperties();
}

void TFmMenuType::FillDataToTree()
{
    tree->clear();
    CodeTree::fill(tree, db().select(QStringLiteral("select * from FMenuType order by length(FMenuId), FMenuId")),
                   QStringLiteral("FMenuId"), QStringLiteral("FTypeName"));
    if (tree->topLevelItemCount() > 0) tree->setCurrentItem(tree->topLevelItem(0));
}

void TFmMenuType::treeMenuAboutToShow()
{
    QTreeWidgetItem *node = selectedNode();
    Menu2->setEnabled(node && MenuRules::canHaveSubType(CodeTree::code(node)) && CodeTree::depth(node) < 2);
}

void TFmMenuType::newSub()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node || !MenuRules::canHaveSubType(CodeTree::code(node))) return;
    bNewSub = true;
    ActNew->trigger();
    bNewSub = false;
}

void TFmMenuType::treeClicked()
{
    if (QTreeWidgetItem *node = selectedNode())
        reload(QStringLiteral("select * from FMenuType where lower(FMenuId) like lower(?) escape '\\' order by FMenuId"),
               {SqlDialect::escapeLike(CodeTree::code(node)) + u'%'});
    else
        reload(kAllTypes);
}

void TFmMenuType::ActNewExecute()
{
    TTreeListFm::ActNewExecute();
    runEditDialog(dialog_, AdsMain, FsUniqueTable);
    ActRefreshExecute();
    bNewSub = false;
}

void TFmMenuType::ActEditExecute()
{
    TTreeListFm::ActEditExecute();
    runEditDialog(dialog_, AdsMain, FsUniqueTable);
    ActRefreshExecute();
}

void TFmMenuType::ActDeleteExecute()
{
    if (!AdsMain || AdsMain->isEmpty()) return;
    const QString code = AdsMain->text(QStringLiteral("FMenuId"));
    const int children = db().scalar(QStringLiteral("select count(*) from FMenuType where lower(FMenuId) like lower(?) escape '\\' "
                                                    "and lower(FMenuId) <> lower(?)"),
                                     {SqlDialect::escapeLike(code) + u'%', code})
                             .toInt();
    if (children > 0) {
        MsgErrBox(QStringLiteral("有子分类存在,不能删除当前分类!"));
        return;
    }
    TTreeListFm::ActDeleteExecute();
    ActRefreshExecute();
}

void TFmMenuType::ActRefreshExecute()
{
    const QString current = CodeTree::code(selectedNode());
    TTreeListFm::ActRefreshExecute();
    FillDataToTree();
    if (QTreeWidgetItem *node = CodeTree::find(tree, current)) tree->setCurrentItem(node);
    applyFieldProperties();
}

bool TFmMenuType::pick(QString &menuId, QString &menuName)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    bSelect = true;
    FisDialog = true;
    setWindowTitle(QStringLiteral("选择菜单分类..."));
    if (showModal() != ModalOk || !AdsMain || AdsMain->isEmpty()) return false;
    menuId = AdsMain->text(QStringLiteral("FMenuId"));
    menuName = AdsMain->text(QStringLiteral("FTypeName"));
    return true;
}

} // namespace storeroom
