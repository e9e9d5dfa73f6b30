#pragma once

#include "BaseForm.h"

#include <memory>

class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace storeroom {

class DataSet;
class Database;
class FieldProperties;
class FormRegistry;

// The field-property screen ("设置字段属性"): captions, required flags and
// their messages of every table's columns (TablesProperty). A row is
// written when it is posted in the grid; the property cache forgets the
// table afterwards so screens pick the change up.
class TFmSetFieldProperty : public TfmBillBasefm {
    Q_OBJECT
public:
    // db and cache default to the main window's connection and the common
    // function service's property cache.
    explicit TFmSetFieldProperty(Database *db = nullptr, FieldProperties *cache = nullptr, QWidget *parent = nullptr);
    ~TFmSetFieldProperty() override;

    static const QString kAllTables; // "All Tables"

    // Shows the properties of one table ("All Tables" in any letter case: all).
    void showTable(const QString &table);
    QString shownTable() const { return shownTable_; }
    // Selects a node of the table tree by its text; false when there is none.
    bool selectTable(const QString &table);
    QStringList tableNames() const;

    // "&F填字段列表" for the selected table node.
    void fillFieldList();
    // "&M编辑" / "&D删除" on the current row.
    void editCurrent();
    void deleteCurrent();
    // Writes the cached changes in one transaction; false after the error box.
    bool saveChanges();

    DataSet *mainTable() const { return AdsMainTable; }
    TDBGridehEx *grid() const { return dbgFieldProperty; }

    TxAction *ActTScNew = nullptr;
    TxAction *ActTScEdit = nullptr;
    TxAction *ActScDelete = nullptr;

protected:
    void ActRefreshExecute() override;
    void ActPrintFromFileExecute() override;
    void ActReportDesignExecute() override;
    void ActExportDataExecute() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUi();
    void fillTableTree();
    void applyCaptions();
    FieldProperties &cache();

    Database *db_ = nullptr;
    FieldProperties *cache_ = nullptr;
    std::unique_ptr<FieldProperties> ownCache_;
    QString shownTable_;

    QToolBar *toolBar_ = nullptr;
    QTreeWidget *TvTableList = nullptr;
    DataSet *AdsMainTable = nullptr;
    TDBGridehEx *dbgFieldProperty = nullptr;
};

// Registers TFmSetFieldProperty as a module window.
void registerFieldPropertyForms(FormRegistry &registry);

} // namespace storeroom
