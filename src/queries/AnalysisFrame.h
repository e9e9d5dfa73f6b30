#pragma once

#include "AnalysisChart.h"
#include "QueryFrame.h"

#include <QHash>
#include <QPair>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

QT_BEGIN_NAMESPACE
class QChartView;
class QPainter;
class QPrinter;
QT_END_NAMESPACE

namespace storeroom {

// What an analysis window says about itself: its catalogue entry, the words
// of its filter boxes, notes, grid layouts, chart and drill-down.
struct AnalysisLook {
    QString objectName;
    QString entry;        // catalogue name, also the class name
    QString waitText = QStringLiteral("正在分析数据,请稍候...");
    QStringList notes;    // shown on the filter panel
    QStringList layoutNames; // one per page
    QString fieldTable;   // field properties giving further captions
    QHash<QString, QString> labels; // option -> box label
    QString inoutKinds;   // condition on inoutkinds offered by the kind drop-down
    ChartSpec chart;
    // Pages whose lines open their bill on a double click: page -> bill column.
    QHash<int, QString> billPages;
    bool runOnShow = true;
};

// The frame of the analysis windows: the filter boxes of the entry's options,
// one grid page per result page with captions, formats and footers, a chart
// page drawn from the same rows, printing of the page showing with its
// chart, export of every page, and drill-down to the source bill. The
// figures come from the analysis function of the catalogue entry.
class TAnalysisFrm : public TBaseQueryFrm {
    Q_OBJECT
public:
    // Runs the analysis with the boxes as they stand; false after a message.
    bool runQuery();
    // The filter as the boxes give it.
    AnalysisFilter filter() const;
    // The box of an option (a QLineEdit, QCheckBox, QComboBox, QSpinBox or
    // the level's first radio button), null when the window has none.
    QWidget *filterBox(const QString &option) const { return boxes_.value(option); }
    QLineEdit *codeBox(const QString &option) const;
    void setLevel(int level);
    void setFlowChecked(unsigned flow, bool checked);

    const AnalysisPages &pages() const { return pages_; }
    DataSet *pageData(int page) const { return data_.value(page); }
    TDBGridehEx *pageGrid(int page) const { return grids_.value(page); }
    // The chart of the last run, in a pane beside the pages.
    QChartView *chartView() const { return chartView_; }
    // Writes the chart as PNG or PDF by the file's extension; false when it could not be written.
    bool exportChart(const QString &fileName) const;
    // Paints the page showing (its grid) and the chart onto a printer.
    void paintPage(QPrinter *printer) const;

    QDateEdit *DtpDate1 = nullptr;
    QDateEdit *DtpDate2 = nullptr;
    QTabWidget *PageControl = nullptr;
    QPushButton *BtnPrint = nullptr;
    QPushButton *BtnExportChart = nullptr;
    // Extra commands of a member (the reorder suggestion).
    QWidget *PanelActions = nullptr;

protected:
    TAnalysisFrm(AnalysisLook look, QWidget *parent);
    const AnalysisEntry &entry() const { return *entry_; }
    const AnalysisLook &look() const { return look_; }

    // A member may check the filter before the run; false stops it.
    virtual bool acceptFilter(const AnalysisFilter &f);
    // A member may add report variables after a run.
    virtual void addReportVars() {}

    void FormShow() override;
    void ActQueryDataExecute() override;
    void ActViewDetailExecute() override;
    void ActPrintFromFileExecute() override;
    void ActExportDataExecute() override;

private:
    void buildFilters();
    void place(const QString &label, QWidget *box);
    QLineEdit *codeFilter(const QString &option, const QString &label, int pick, const QString &subOption);
    void showPage(int page, const RowSet &rows);
    void drawChart();
    void fillReportVars();
    void openLine(int page, int row);
    void printPage();
    void exportChartAsked();
    QString label(const QString &option, const QString &fallback) const;

    AnalysisLook look_;
    const AnalysisEntry *entry_ = nullptr;
    QGridLayout *grid_ = nullptr;
    int cell_ = 0;
    QHash<QString, QWidget *> boxes_;
    QHash<QString, QLineEdit *> names_;
    QButtonGroup *levels_ = nullptr;
    QList<QPair<unsigned, QCheckBox *>> flows_;
    QList<DataSet *> data_;
    QList<TDBGridehEx *> grids_;
    QChartView *chartView_ = nullptr;
    AnalysisPages pages_;
};

} // namespace storeroom
