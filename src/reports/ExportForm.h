#pragma once

#include "BaseForm.h"

#include <QList>
#include <QPointer>

class QComboBox;
class QToolBar;

namespace storeroom {

class DataSet;
class TDBGridehEx;

// The export window ("数据导出", dialog kind DtlExportData): the data sets a
// module window offers, one at a time in a read-only grid, written to a file
// or printed as a table.
class TfmExport : public TBaseFm {
    Q_OBJECT
public:
    explicit TfmExport(QWidget *parent = nullptr);

    // Fills the window with the data sets (the caller keeps them) and their
    // descriptions, shows it modally and returns true.
    bool ExportData(const QList<DataSet *> &dataSets, const QStringList &descriptions);
    // Fills the window without showing it.
    void setData(const QList<DataSet *> &dataSets, const QStringList &descriptions);

    // The data set of the selected description; null without one.
    DataSet *selectedDataSet() const;

    QComboBox *cmbData = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *ActExport = nullptr;
    QAction *ActPrint = nullptr;
    TDBGridehEx *DbgData = nullptr;

    void ActExportExecute();
    void ActPrintExecute();

protected:
    void FormShow() override;

private:
    void showSelected();
    void setFooter();
    // The error box for a missing selection or a closed data set; true when shown.
    bool refused(const QString &noSelection, const QString &closed) const;

    QList<QPointer<DataSet>> FdataSet;
};

} // namespace storeroom
