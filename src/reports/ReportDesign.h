#pragma once

#include "ReportDataSets.h"
#include "ReportTemplate.h"

#include <QDialog>
#include <QList>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QUndoStack;

namespace storeroom {

class DataSet;
class ReportSlots;

// What screens ask of the report window (dialog kind DtlReportPrint).
class IReportPrint {
public:
    virtual ~IReportPrint() = default;
    virtual void ssDataSetReportPrint(const QString &title, const QString &mid, const QString &did, const QList<DataSet *> &list,
                                      const QStringList &varList, const QString &logTable, const QString &logBillNo) = 0;
    virtual void ssDataSetReportDesign(const QString &title, const QString &mid, const QString &did, const QList<DataSet *> &list,
                                       const QStringList &varList) = 0;
    virtual void ssDataSetReportPrintFromFile(const QString &title, const QString &fileName, const QList<DataSet *> &list,
                                              const QStringList &varList) = 0;
    virtual void ssDataSetRePortPrintNoShow(const QString &reportId, const QList<DataSet *> &list, const QStringList &varList,
                                            const QString &logTable, const QString &logBillNo) = 0;
};

// The report window: prints through the slot chooser and is the designer
// ("报表设计"): bands and cells on a page in millimetres, moved and sized
// with the mouse or typed; fields of the handed data sets and the report
// variables picked from a list; undo; a live preview of the first page.
class TFmReportDesign : public QDialog, public IReportPrint {
    Q_OBJECT
public:
    explicit TFmReportDesign(QWidget *parent = nullptr);
    ~TFmReportDesign() override;

    void ssDataSetReportPrint(const QString &title, const QString &mid, const QString &did, const QList<DataSet *> &list,
                              const QStringList &varList, const QString &logTable, const QString &logBillNo) override;
    void ssDataSetReportDesign(const QString &title, const QString &mid, const QString &did, const QList<DataSet *> &list,
                               const QStringList &varList) override;
    void ssDataSetReportPrintFromFile(const QString &title, const QString &fileName, const QList<DataSet *> &list,
                                      const QStringList &varList) override;
    void ssDataSetRePortPrintNoShow(const QString &reportId, const QList<DataSet *> &list, const QStringList &varList,
                                    const QString &logTable, const QString &logBillNo) override;

    // Designer commands.
    void openReport();
    void newReport();
    bool saveReport();
    bool saveReportAs();
    void undo();
    void redo();
    void addTextCell();
    void deleteCell();
    // A band of the kind, placed where it prints (title first, page footer
    // last); a data band takes the selected band's data set, else the first.
    void addBand(ReportBand::Kind kind);
    void deleteBand();
    void previewReport();
    // Puts "[name]" into the selected cell's text (a field or a variable).
    void insertField(const QString &expression);
    void selectCell(int band, int cell);
    void selectBand(int band);
    // Moves / sizes the selected cell (mm), as the mouse or the typed values do.
    void moveCell(int band, int cell, double x, double y);
    void resizeCell(int band, int cell, double w, double h);

    const ReportTemplate &report() const { return report_; }
    void setReport(const ReportTemplate &report); // no undo step
    QString reportId() const { return job_.id; }
    bool isModified() const;
    int selectedBand() const { return band_; }
    int selectedCell() const { return cell_; }

    // Property editors of the selected cell.
    QLineEdit *EdText = nullptr;
    QDoubleSpinBox *SpX = nullptr, *SpY = nullptr, *SpW = nullptr, *SpH = nullptr, *SpFont = nullptr, *SpBandHeight = nullptr;
    QComboBox *CbAlign = nullptr;
    QLineEdit *EdFormat = nullptr;
    QCheckBox *ChkBold = nullptr, *ChkFrame = nullptr;
    // Properties of the selected band: its data set and, for group bands, the grouping field.
    QComboBox *CbBandData = nullptr;
    QLineEdit *EdGroup = nullptr;
    QTreeWidget *TvFields = nullptr;
    QGraphicsView *ViewPage = nullptr;
    QLabel *LblPreview = nullptr;
    QLabel *LblBand = nullptr;

    // Closing asks to save a changed template (cancel keeps the designer open).
    void reject() override;

private:
    friend class ReportCellItem;
    void buildDesigner();
    void runDesigner();
    void change(const QString &text, const std::function<void(ReportTemplate &)> &edit);
    void applyProperties();
    void showProperties();
    void rebuildScene();
    void refreshPreview();
    void fillFields();
    ReportInput previewInput() const;
    ReportCell *selected();
    bool beginRun(const QString &mid, const QString &did, const QList<DataSet *> &list, ReportJob::Mode mode);
    void installDefault();
    bool loadChosen();
    void printChosen(const QString &title);
    void countPrinted(int copies);
    // The print rules of a bill (rights, store-room, audit); a refusal is shown.
    bool mayPrintBill(const QString &table, const QString &billNo);
    ReportSlots &reportSlots();

    std::unique_ptr<ReportSlots> slots_;
    ReportJob job_;
    QList<DataSet *> dataSets_;
    QStringList vars_;
    QString title_;
    ReportTemplate report_;
    ReportTemplate saved_;
    QUndoStack *undo_ = nullptr;
    QGraphicsScene *scene_ = nullptr;
    int band_ = -1;
    int cell_ = -1;
    bool showing_ = false;
};

} // namespace storeroom
