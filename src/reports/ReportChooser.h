#pragma once

#include "ReportDataSets.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace storeroom {

class ReportSlots;

// The chooser of a slot's templates ("报表打印"). Design mode offers "新增"
// and the slot's templates; print mode the templates with the record range
// and the outputs (preview, printer, PDF file). OK writes the choice into
// the job and the slot's entries into "report.ini".
class TfrmSelRep : public QDialog {
    Q_OBJECT
public:
    TfrmSelRep(ReportSlots &reportSlots, ReportJob &job, QWidget *parent = nullptr);

    QTreeWidget *LvReport = nullptr;
    QCheckBox *ChkCurrent = nullptr;     // "只打印当前数据"
    QCheckBox *ChkOtherPrinter = nullptr; // "选择其它打印机"
    QComboBox *CbStart = nullptr;
    QComboBox *CbEnd = nullptr;
    QSpinBox *SpRows = nullptr;
    QPushButton *BtnOk = nullptr;    // "设计(&S)" / "预览(&V)"
    QPushButton *BtnPrint = nullptr; // "打印(&P)"
    QPushButton *BtnPdf = nullptr;   // "PDF文件(&F)"
    QPushButton *BtnDelete = nullptr;
    QPushButton *BtnCancel = nullptr;

    void ok();
    void printDirect();
    void savePdf();
    void remove();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fill();
    void preselect();
    void selectionChanged();
    bool requireRow();
    void accept(ReportJob::Output output);
    bool designMode() const { return job_.mode == ReportJob::Mode::Design; }

    ReportSlots &slots_;
    ReportJob &job_;
};

} // namespace storeroom
