/*
 * Tree pickers for departments and goods categories. TSelectCodeTreeFm puts a header-less tree in
 * the client area and hides the search and layout actions. Double click or Enter goes through
 * choose(), which closes with OK only when the current node carries data. fillFrom reads the code
 * remembered under rememberKey_ and reselects it after filling, and pick saves the chosen code
 * back under the same key. Each subclass therefore sets rememberKey_ in its constructor before its
 * Fill method calls fillFrom.
 */
#include "SelectTreeForms.h"

#include "CodeTree.h"
#include "ICommonFunction.h"
#include "IMainForm.h"

#include <QKeyEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace storeroom {

TSelectCodeTreeFm::TSelectCodeTreeFm(QWidget *parent) : TSelectFmBillBaseFm(parent)
{
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("tvInfo"));
    tree->setHeaderHidden(true);
    // The filter lets eventFilter catch Enter on the tree before the tree handles it.
    tree->installEventFilter(this);
    clientLayout()->addWidget(tree);
    ActSearch->setVisible(false);
    ActLayout->setVisible(false);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { choose(); });
    resize(360, 480);
}

void TSelectCodeTreeFm::fillFrom(const RowSet &rows, const QString &codeColumn, const QString &nameColumn)
{
    QString remembered;
    // The remembered code is read before the tree is cleared. An empty rememberKey_ would read
    // under the wrong key.
    if (ICommonFunction *f = function()) f->ReadRunInfo(GetClassNameEx(), rememberKey_, remembered);
    tree->clear();
    CodeTree::fill(tree, rows, codeColumn, nameColumn);
    // An empty remembered code skips the lookup. A code no longer in the tree leaves the current
    // item as filling set it.
    if (QTreeWidgetItem *node = remembered.isEmpty() ? nullptr : CodeTree::find(tree, remembered)) tree->setCurrentItem(node);
}

void TSelectCodeTreeFm::choose()
{
    // The dialog stays open when the current node carries no data.
    if (!CodeTree::hasData(tree->currentItem())) return;
    closeWithResult(ModalOk);
}

bool TSelectCodeTreeFm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            // Returning true consumes the key so it goes no further.
            return true;
        }
    }
    return TSelectFmBillBaseFm::eventFilter(watched, event);
}

bool TSelectCodeTreeFm::pick(QString &code, QString &name)
{
    // The form must outlive its closing so the tree can still be read after showModal returns.
    setAttribute(Qt::WA_DeleteOnClose, false);
    FisDialog = true;
    if (showModal() != ModalOk) return false;
    QTreeWidgetItem *node = tree->currentItem();
    // Checked again after the dialog, since the result alone does not prove a data node is
    // current.
    if (!CodeTree::hasData(node)) return false;
    code = CodeTree::code(node);
    name = CodeTree::name(node);
    // Saved only on success, so cancelling keeps the previously remembered code.
    if (ICommonFunction *f = function()) f->SaveRunInfo(GetClassNameEx(), rememberKey_, code);
    return true;
}

TFmSelectDepartInfo::TFmSelectDepartInfo(QWidget *parent) : TSelectCodeTreeFm(parent)
{
    setObjectName(QStringLiteral("FmSelectDepartInfo"));
    setWindowTitle(QStringLiteral("选择部门资料"));
    tree->setObjectName(QStringLiteral("tvDepartInfo"));
    rememberKey_ = QStringLiteral("deptid");
    ScopedWait wait(QStringLiteral("正在进入部门资料..."));
    FillDepartInfo();
}

void TFmSelectDepartInfo::FillDepartInfo()
{
    if (!FIMainForm || !FIMainForm->GetADOConnection()) return;
    const RowSet all = db().select(
        QStringLiteral("select DepartId, CName from Depart where coalesce(bSys, 0) = 0 order by length(DepartId), DepartId"));
    const LogonInfo &info = logon();
    ICommonFunction *f = function();
    RowSet allowed;
    allowed.columns = all.columns;
    for (const Row &r : all)
        if (info.bckAcc || (f && f->CheckckPriv(r.text(QStringLiteral("DepartId")), info.sCkAcclst))) allowed.rows << r;
    fillFrom(allowed, QStringLiteral("DepartId"), QStringLiteral("CName"));
}

TFmSelectMainkindsInfo::TFmSelectMainkindsInfo(QWidget *parent) : TSelectCodeTreeFm(parent)
{
    setObjectName(QStringLiteral("FmSelectMainkindsInfo"));
    setWindowTitle(QStringLiteral("选择商品分类"));
    tree->setObjectName(QStringLiteral("tvMainkindsInfo"));
    rememberKey_ = QStringLiteral("Kindid");
    ScopedWait wait(QStringLiteral("正在进入选择物品分类..."));
    FillMainkindsInfo();
}

void TFmSelectMainkindsInfo::FillMainkindsInfo()
{
    if (!FIMainForm || !FIMainForm->GetADOConnection()) return;
    // Only categories with bUse = 1 are listed, in code-length order.
    fillFrom(db().select(QStringLiteral("select KindId, KindName from Mainkinds where bUse = 1 order by length(KindId), KindId")),
             QStringLiteral("KindId"), QStringLiteral("KindName"));
}

} // namespace storeroom
