/*
 * Drives the screen that edits rows of TablesProperty: a tree of user tables on the left and a
 * grid on the right bound to one DataSet. The constructor sets up that DataSet. Its edit, delete
 * and insert gates follow whether the base form's actions are enabled, new rows get a creation
 * time, and each post or delete is saved at once through saveChanges(). showTable() reloads the
 * grid for one table or for all of them, and applyCaptions() then loads captions and layout. The
 * property cache is resolved lazily by cache() and invalidated after every save, and closeEvent()
 * asks before unsaved changes are dropped.
 */
#include "FieldPropertyForm.h"

#include "DataSet.h"
#include "DataSetServices.h"
#include "FieldProperties.h"
#include "FormRegistry.h"
#include "FormServices.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"

#include <QCloseEvent>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace storeroom {
namespace {

// showTable() appends the filter and ordering to this column list.
const QString kColumns = QStringLiteral("select tableName, FieldName, cName, bNull, bNullMessage, CreateTime from TablesProperty");

Database *mainConnection()
{
    // Null when there is no main form, which makes the constructor throw unless a db is passed.
    IMainForm *main = mainForm();
    return main ? main->GetADOConnection() : nullptr;
}

} // namespace

const QString TFmSetFieldProperty::kAllTables = QStringLiteral("All Tables");

TFmSetFieldProperty::TFmSetFieldProperty(Database *db, FieldProperties *cache, QWidget *parent)
    : TfmBillBasefm(parent), db_(db ? db : mainConnection()), cache_(cache)
{
    setObjectName(QStringLiteral("FmSetFieldProperty"));
    setWindowTitle(QStringLiteral("设置字段属性"));
    // Throwing here aborts construction before the data set and widgets exist.
    if (!db_) throw DbError(QStringLiteral("数据库没有连接"));

    AdsMainTable = new DataSet(*db_, this);
    AdsMainTable->setObjectName(QStringLiteral("AdsMainTable"));
    // The grid's own editing passes through these gates, so disabling ActEdit or ActNew also
    // blocks in-grid edits, deletes and inserts.
    AdsMainTable->addBeforeEdit([this](DataSet &) { return ActEdit->isEnabled(); });
    AdsMainTable->addBeforeDelete([this](DataSet &) { return ActEdit->isEnabled(); });
    AdsMainTable->addBeforeInsert([this](DataSet &) { return ActNew->isEnabled(); });
    AdsMainTable->addOnNewRecord([](DataSet &d) {
        // Each new row is stamped with the current time from the interaction service; Notify::No
        // is passed.
        d.setValue(QStringLiteral("CreateTime"), IInteraction::instance().now(), DataSet::Notify::No);
    });
    // A posted or deleted row goes to the database at once.
    AdsMainTable->addAfterPost([this](DataSet &) { saveChanges(); });
    AdsMainTable->addAfterDelete([this](DataSet &) { saveChanges(); });

    // The data set must exist before buildUi() binds the grid to it, and the tree and grid must
    // exist before they are filled and shown.
    buildUi();
    fillTableTree();
    showTable(kAllTables);
}

TFmSetFieldProperty::~TFmSetFieldProperty() = default;

void TFmSetFieldProperty::buildUi()
{
    ActTScNew = new TxAction(QStringLiteral("&F填字段列表"), Priv::New, this);
    ActTScNew->setObjectName(QStringLiteral("ActTScNew"));
    ActTScEdit = new TxAction(QStringLiteral("&M编辑"), Priv::Edit, this);
    ActTScEdit->setObjectName(QStringLiteral("ActTScEdit"));
    ActScDelete = new TxAction(QStringLiteral("&D删除"), Priv::Delete, this);
    ActScDelete->setObjectName(QStringLiteral("ActScDelete"));
    for (QAction *a : {static_cast<QAction *>(ActTScNew), static_cast<QAction *>(ActTScEdit),
                       static_cast<QAction *>(ActScDelete)})
        addAction(a);
    connect(ActTScNew, &QAction::triggered, this, [this] { guarded([this] { fillFieldList(); }); });
    connect(ActTScEdit, &QAction::triggered, this, [this] { guarded([this] { editCurrent(); }); });
    connect(ActScDelete, &QAction::triggered, this, [this] { guarded([this] { deleteCurrent(); }); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The base form's refresh, export and layout actions are grouped under one pop-up button.
    auto *other = new QMenu(this);
    other->addAction(ActRefresh);
    other->addAction(ActExportData);
    other->addAction(ActLayout);
    auto *otherButton = new QToolButton(toolBar_);
    otherButton->setText(ActOther->text());
    otherButton->setMenu(other);
    otherButton->setPopupMode(QToolButton::InstantPopup);
    toolBar_->addWidget(otherButton);
    toolBar_->addAction(ActTScNew);
    toolBar_->addAction(ActTScEdit);
    toolBar_->addAction(ActScDelete);
    toolBar_->addSeparator();
    toolBar_->addAction(ActPrintFromFile);
    toolBar_->addAction(ActReportDesign);
    toolBar_->addAction(ActExit);
    layout->addWidget(toolBar_);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    TvTableList = new QTreeWidget(splitter);
    TvTableList->setObjectName(QStringLiteral("TvTableList"));
    TvTableList->setHeaderHidden(true);
    dbgFieldProperty = new TDBGridehEx(splitter);
    dbgFieldProperty->setObjectName(QStringLiteral("dbgFieldProperty"));
    dbgFieldProperty->setDataSet(AdsMainTable);
    splitter->setStretchFactor(1, 1);
    // Only the grid stretches; the tree starts at 180 pixels.
    splitter->setSizes({180, 600});
    layout->addWidget(splitter, 1);

    connect(TvTableList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // A leaf opens its table, including the "All Tables" entry; the root node has children and
        // passes an empty name instead of its caption.
        guarded([this, item] { showTable(item && item->childCount() == 0 ? item->text(0) : QString()); });
    });
    setDbgrid({dbgFieldProperty}, {QStringLiteral("字段属性")});
}

// Resolved in order: the cache given to the constructor, the common function service's cache, then
// one owned by this form on db_. The result is stored in cache_, so later calls return at once.
FieldProperties &TFmSetFieldProperty::cache()
{
    if (cache_) return *cache_;
    if (ICommonFunction *f = function()) {
        try {
            cache_ = &f->fieldProperties();
            return *cache_;
        } catch (const StoreroomError &) {
            // No service cache: keep one of our own.
        }
    }
    if (!ownCache_) ownCache_ = std::make_unique<FieldProperties>(*db_);
    cache_ = ownCache_.get();
    return *cache_;
}

void TFmSetFieldProperty::fillTableTree()
{
    TvTableList->clear();
    const QStringList tables = cache().userTables();
    // With no user tables the tree stays empty, so tableNames() returns nothing and selectTable()
    // returns false.
    if (tables.isEmpty()) return;
    auto *root = new QTreeWidgetItem(TvTableList, {QStringLiteral("用户表")});
    // The "All Tables" entry is always the first child, ahead of the real tables.
    new QTreeWidgetItem(root, {kAllTables});
    for (const QString &t : tables) new QTreeWidgetItem(root, {t});
    root->setExpanded(true);
}

QStringList TFmSetFieldProperty::tableNames() const
{
    QStringList out;
    // The list includes the "All Tables" entry.
    if (TvTableList->topLevelItemCount() == 0) return out;
    const QTreeWidgetItem *root = TvTableList->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) out << root->child(i)->text(0);
    return out;
}

bool TFmSetFieldProperty::selectTable(const QString &table)
{
    if (TvTableList->topLevelItemCount() == 0) return false;
    QTreeWidgetItem *root = TvTableList->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->text(0).compare(table, Qt::CaseInsensitive) != 0) continue;
        TvTableList->setCurrentItem(root->child(i));
        return true;
    }
    return false;
}

void TFmSetFieldProperty::showTable(const QString &table)
{
    // When a row being edited cannot be posted, the current view is kept and nothing is reloaded.
    if (AdsMainTable->isEditing() && !AdsMainTable->post()) return;
    shownTable_ = table;
    AdsMainTable->close();
    // "all tables" in any letter case loads every row; any other name is matched
    // case-insensitively through a bound parameter.
    if (table.compare(kAllTables, Qt::CaseInsensitive) == 0)
        AdsMainTable->setSql(kColumns + QStringLiteral(" order by tableName"));
    else
        AdsMainTable->setSql(kColumns + QStringLiteral(" where lower(tableName) = lower(?) order by tableName"), {table});
    AdsMainTable->setUpdateTable(QStringLiteral("TablesProperty"));
    AdsMainTable->open();
    // The table has no primary key; its rows are unique by table and field name.
    AdsMainTable->setKeyFields({QStringLiteral("tableName"), QStringLiteral("FieldName")});
    // The key columns and the creation time are shown but cannot be edited.
    for (const char *f : {"tableName", "FieldName", "CreateTime"}) {
        AdsMainTable->field(QString::fromLatin1(f)).readOnly = true;
    }
    applyCaptions();
}

void TFmSetFieldProperty::applyCaptions()
{
    DataSetServices::loadFieldProperty({QStringLiteral("TablesProperty")}, {AdsMainTable});
    LoadGridLayout();
    setDbgrid({dbgFieldProperty}, {QStringLiteral("字段属性")});
}

void TFmSetFieldProperty::ActRefreshExecute()
{
    TfmBillBasefm::ActRefreshExecute();
    ScopedWait wait(QStringLiteral("刷新数据..."));
    // Reloads only after some query has been set, using the last table shown.
    if (!AdsMainTable->sql().isEmpty()) showTable(shownTable_);
}

void TFmSetFieldProperty::ActPrintFromFileExecute()
{
    TfmBillBasefm::ActPrintFromFileExecute();
    FormServices::PrintDataSetReportPrint({AdsMainTable}, windowTitle(), windowTitle(), QString(), GetVarList());
}

void TFmSetFieldProperty::ActReportDesignExecute()
{
    TfmBillBasefm::ActReportDesignExecute();
    FormServices::PrintDataSetReportDesign({AdsMainTable}, objectName(), windowTitle(), QString(), GetVarList());
}

void TFmSetFieldProperty::ActExportDataExecute()
{
    TfmBillBasefm::ActExportDataExecute();
    FormServices::ExportData({AdsMainTable}, {windowTitle()});
}

void TFmSetFieldProperty::fillFieldList()
{
    if (!ActTScNew->isEnabled()) return;
    QTreeWidgetItem *item = TvTableList->currentItem();
    // Needs a leaf that is not "All Tables": the root and the all-tables entry both get the
    // message instead.
    if (!item || item->childCount() > 0 || item->text(0).compare(kAllTables, Qt::CaseInsensitive) == 0) {
        MsginfoBox(QStringLiteral("请先在左边的表列表中选择一个表!"));
        return;
    }
    const QString table = item->text(0);
    // The cache fills the field list, and the grid then reloads that table so the rows appear.
    cache().fillFieldList(table);
    showTable(table);
}

void TFmSetFieldProperty::editCurrent()
{
    if (!AdsMainTable->isOpen() || AdsMainTable->isEmpty()) return;
    AdsMainTable->edit();
}

void TFmSetFieldProperty::deleteCurrent()
{
    if (!AdsMainTable->isOpen() || AdsMainTable->isEmpty()) return;
    AdsMainTable->deleteRow();
}

bool TFmSetFieldProperty::saveChanges()
{
    // Without pending updates no transaction is opened.
    if (!AdsMainTable->hasPendingUpdates()) return true;
    try {
        SaveTransaction tx(*db_);
        tx.write(*AdsMainTable, QStringLiteral("TablesProperty"));
        tx.commit();
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("保存数据失败,原因如下:\r") + e.message());
        return false;
    }
    // The cache is invalidated only after a successful commit, so other screens read the new
    // properties; a failed save leaves the cache as it was.
    cache().invalidate();
    return true;
}

void TFmSetFieldProperty::closeEvent(QCloseEvent *event)
{
    // Posting first turns an edit in progress into a pending update, so the question below covers
    // it too.
    if (AdsMainTable->isEditing()) AdsMainTable->post();
    if (AdsMainTable->hasPendingUpdates()
        && MsgYesnoBox(QStringLiteral("字段属性的修改没有保存,确定要放弃这些修改吗?")) != MrYes) {
        // Any answer but Yes keeps the window open with its changes.
        event->ignore();
        return;
    }
    TfmBillBasefm::closeEvent(event);
}

void registerFieldPropertyForms(FormRegistry &registry)
{
    // The template registers the form under its class name without the namespace.
    registry.add<TFmSetFieldProperty>(FormKind::MdiChild);
}

} // namespace storeroom
