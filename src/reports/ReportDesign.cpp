/*
 * Serves the print entry points and hosts the template designer. A print run resets the job and
 * runs the chooser (beginRun), loads the chosen template (loadChosen) and hands a ReportRenderer
 * over the data sets to preview, printer or PDF (printChosen), checking and counting bill prints.
 * In the designer report_ is the working template and saved_ the last saved copy; every edit goes
 * through change(), which pushes a whole-template snapshot whose redo calls setReport to rebuild
 * the scene, the side panel and the first-page preview. band_ and cell_ index the selection into
 * report_.bands and are -1 when nothing is selected.
 */
#include "ReportDesign.h"

#include "AppHome.h"
#include "BillPrint.h"
#include "DataSet.h"
#include "Errors.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "ReportChooser.h"
#include "ReportOutput.h"
#include "ReportRenderer.h"
#include "ReportSlots.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>

namespace storeroom {

namespace {

// Scene units: 3 pixels per millimetre, so a 10 mm band is 30 scene pixels high.
constexpr double kPx = 3.0;        // scene pixels per millimetre
constexpr double kBandGap = 16.0;  // caption strip above each band
constexpr double kHandle = 8.0;    // bottom-right corner that sizes a cell

// The caption of each band kind, shown in the scene, the side panel, the add-band menu and the
// duplicate-band messages.
QString bandCaption(ReportBand::Kind kind)
{
    switch (kind) {
    case ReportBand::Kind::Title: return QStringLiteral("报表标题");
    case ReportBand::Kind::PageHeader: return QStringLiteral("页眉");
    case ReportBand::Kind::Master: return QStringLiteral("主项数据");
    case ReportBand::Kind::ColumnHeader: return QStringLiteral("栏目标题");
    case ReportBand::Kind::Detail: return QStringLiteral("明细数据");
    case ReportBand::Kind::GroupHeader: return QStringLiteral("分组页眉");
    case ReportBand::Kind::GroupFooter: return QStringLiteral("分组页脚");
    case ReportBand::Kind::Summary: return QStringLiteral("报表合计");
    case ReportBand::Kind::PageFooter: return QStringLiteral("页脚");
    case ReportBand::Kind::Table: return QStringLiteral("表格(按列自动排列)");
    }
    return {};
}

using Kind = ReportBand::Kind;

// Where a band prints, top to bottom: the designer keeps bands in this order.
int printOrder(Kind kind)
{
    switch (kind) {
    case Kind::Title: return 0;
    case Kind::PageHeader: return 1;
    case Kind::Master: return 2;
    case Kind::ColumnHeader: return 3;
    case Kind::GroupHeader: return 4;
    case Kind::Detail:
    case Kind::Table: return 5;
    case Kind::GroupFooter: return 6;
    case Kind::Summary: return 7;
    case Kind::PageFooter: return 8;
    }
    // Fallback for a value outside the listed kinds: printed with the detail bands.
    return 5;
}

// Bands that take a data set: only these enable the data-set box and receive one in
// applyProperties and addBand.
bool isDataBand(Kind kind)
{
    return kind == Kind::Master || kind == Kind::ColumnHeader || kind == Kind::Detail || kind == Kind::GroupHeader
           || kind == Kind::GroupFooter || kind == Kind::Table;
}

bool isGroupBand(Kind kind)
{
    return kind == Kind::GroupHeader || kind == Kind::GroupFooter;
}

// The renderer prints the first band of a kind only: once per report, or
// once per data set for the bands around a detail.
bool printsOncePerReport(Kind kind)
{
    return kind == Kind::Title || kind == Kind::PageHeader || kind == Kind::Master || kind == Kind::Summary
           || kind == Kind::PageFooter;
}

// Rounds to a tenth of a millimetre: 12.34 becomes 12.3 and 7.06 becomes 7.1.
double mm01(double v)
{
    return qRound(v * 10.0) / 10.0;
}

// A template step for the undo stack: the whole template before and after.
class SnapshotCommand : public QUndoCommand {
public:
    // QUndoStack::push calls redo() at once, so pushing one of these is what applies the edit;
    // undo and redo both go through setReport.
    SnapshotCommand(TFmReportDesign *designer, ReportTemplate before, ReportTemplate after, const QString &text)
        : QUndoCommand(text), designer_(designer), before_(std::move(before)), after_(std::move(after))
    {
    }
    void undo() override { designer_->setReport(before_); }
    void redo() override { designer_->setReport(after_); }

private:
    TFmReportDesign *designer_;
    ReportTemplate before_, after_;
};

} // namespace

// A cell on the design page: dragged to move, dragged by its corner to size.
class ReportCellItem : public QGraphicsRectItem {
public:
    // The rectangle is given in scene coordinates with the item's own position left at 0; cellX_
    // and cellY_ carry the cell's millimetre position so a drag can be added to it on release.
    ReportCellItem(TFmReportDesign *designer, int band, int cell, const QRectF &rect, const QString &text)
        : QGraphicsRectItem(rect), designer_(designer), band_(band), cell_(cell), text_(text)
    {
        setFlags(ItemIsSelectable | ItemIsMovable);
        setPen(QPen(QColor(90, 120, 200), 0, Qt::DashLine));
    }

protected:
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        QGraphicsRectItem::paint(painter, option, widget);
        QFont f = painter->font();
        // Text height is 60% of the cell height, kept between 8 and 14 pixels.
        f.setPixelSize(int(qMax(8.0, qMin(rect().height() * 0.6, 14.0))));
        painter->setFont(f);
        painter->drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, text_);
        if (isSelected()) painter->fillRect(QRectF(rect().bottomRight() - QPointF(kHandle, kHandle), rect().bottomRight()), Qt::darkBlue);
    }
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        const QPointF corner = rect().bottomRight();
        // A press within 12 scene pixels (Manhattan distance) of the bottom-right corner starts
        // sizing instead of moving.
        sizing_ = (event->pos() - corner).manhattanLength() < kHandle * 1.5;
        start_ = pos();
        QGraphicsRectItem::mousePressEvent(event);
        // Only records the selection; selectCell does not rebuild the scene, which would delete
        // this item while the press is still under way.
        designer_->selectCell(band_, cell_);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override
    {
        // While sizing, the base handler is skipped so the item does not move as well.
        if (!sizing_) return QGraphicsRectItem::mouseMoveEvent(event);
        QRectF r = rect();
        // The corner follows the mouse but keeps the cell at least 2 mm (6 scene pixels) each way.
        r.setBottomRight(QPointF(qMax(r.left() + kPx * 2, event->pos().x()), qMax(r.top() + kPx * 2, event->pos().y())));
        setRect(r);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        QGraphicsRectItem::mouseReleaseEvent(event);
        const QRectF r = rect();
        const QPointF moved = pos() - start_;
        // The change rebuilds the scene and so deletes this item: run it after the event.
        TFmReportDesign *designer = designer_;
        // Copies, because the item no longer exists when the timer fires; the designer is the
        // context, so the queued call is dropped if the designer is gone.
        const int band = band_, cell = cell_;
        if (sizing_) {
            // Scene pixels back to millimetres: a 45-pixel width becomes 15.0 mm.
            const double w = mm01(r.width() / kPx), h = mm01(r.height() / kPx);
            QTimer::singleShot(0, designer, [=] { designer->resizeCell(band, cell, w, h); });
        } else if (!moved.isNull()) {
            // The drag offset is in scene pixels: a cell at x 10 mm dragged 30 pixels right lands
            // at 20.0 mm. A release without movement queues nothing.
            const double x = mm01(cellX_ + moved.x() / kPx), y = mm01(cellY_ + moved.y() / kPx);
            QTimer::singleShot(0, designer, [=] { designer->moveCell(band, cell, x, y); });
        }
    }

public:
    double cellX_ = 0, cellY_ = 0;

private:
    TFmReportDesign *designer_;
    int band_, cell_;
    QString text_;
    QPointF start_;
    bool sizing_ = false;
};

// The undo stack must exist before buildDesigner, which connects the undo and redo actions to its
// signals.
TFmReportDesign::TFmReportDesign(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FmReportDesign"));
    setWindowTitle(QStringLiteral("报表设计"));
    undo_ = new QUndoStack(this);
    buildDesigner();
}

TFmReportDesign::~TFmReportDesign() = default;

ReportSlots &TFmReportDesign::reportSlots()
{
    // Created on first use, rooted at the application home path.
    if (!slots_) slots_ = std::make_unique<ReportSlots>(AppHome::path());
    return *slots_;
}

// ---- the print service -------------------------------------------------------------

bool TFmReportDesign::beginRun(const QString &mid, const QString &did, const QList<DataSet *> &list, ReportJob::Mode mode)
{
    // The current-only choice carries over only into another run of the same section; everything
    // else starts from a fresh job.
    const ReportJob previous = job_;
    job_ = ReportJob{};
    job_.mode = mode;
    job_.section = ReportSlots::sectionOf(mid, did);
    job_.currentOnly = previous.section == job_.section && previous.currentOnly;
    dataSets_ = list;
    if (list.size() == 1) {
        job_.rangeStart = ReportJob::FromFirst;
        job_.rangeEnd = ReportJob::ToLast;
    }
    // Data sets still at tag 0 are set to 1; any other tag, such as the 100 that rangeOf reads, is
    // left as it is.
    for (DataSet *d : list)
        if (d && d->property("tag").toInt() == 0) d->setProperty("tag", 1);
    installDefault();
    TfrmSelRep chooser(reportSlots(), job_, this);
    // Accepted only after the chooser's accept() has filled in job_'s id, name, output and range.
    return IInteraction::instance().execDialog(&chooser, [&chooser] { return chooser.exec(); }) == QDialog::Accepted;
}

// A slot used for the first time gets the shipped template: the bill's own
// for a bill window, the grid table for any other.
void TFmReportDesign::installDefault()
{
    // A bill window's head with a known bill kind picks that kind's master table as the shipped
    // template name; otherwise "table". A failed install is reported and the run goes on.
    QString name = QStringLiteral("table");
    for (DataSet *d : std::as_const(dataSets_))
        if (d && d->objectName().compare(QStringLiteral("AdsMaster"), Qt::CaseInsensitive) == 0)
            if (const BillPrintKind *kind = BillPrint::kindOf(d->updateTable())) name = kind->masterTable;
    try {
        reportSlots().installDefault(job_.section, name);
    } catch (const StoreroomError &e) {
        MsgErrBox(e.message());
    }
}

bool TFmReportDesign::loadChosen()
{
    // Cleared first, so any failure or an empty id leaves an empty template behind.
    report_ = ReportTemplate{};
    if (job_.id.isEmpty()) return false;
    try {
        // A missing file leaves the empty report, without a message.
        return reportSlots().loadTemplate(job_.id, report_);
    } catch (const StoreroomError &e) {
        MsgErrBox(e.message());
        return false;
    }
}

bool TFmReportDesign::mayPrintBill(const QString &table, const QString &billNo)
{
    const BillPrintKind *kind = BillPrint::kindOf(table);
    IMainForm *main = mainForm();
    // Printing is allowed without a check when the table is not a bill kind, there is no bill
    // number, or no main form, query or logon is available; otherwise requirePrintable refuses by
    // throwing, which is reported here.
    if (!kind || billNo.isEmpty() || !main || !main->GetQry() || !main->GetLogonInfo()) return true;
    try {
        BillPrint::requirePrintable(*main->GetQry(), *kind, billNo, main->GetLogonInfo()->UserID);
        return true;
    } catch (const StoreroomError &e) {
        MsgErrBox(e.message());
        return false;
    }
}

// Handed to the preview and printer outputs as the callback with the number of copies; it does
// nothing unless both the log table and the bill number are set.
void TFmReportDesign::countPrinted(int copies)
{
    if (job_.logTable.isEmpty() || job_.logBillNo.isEmpty()) return;
    IMainForm *main = mainForm();
    if (!main || !main->GetQry()) return;
    try {
        BillPrint::countPrint(*main->GetQry(), job_.logTable, job_.logBillNo, copies);
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("记录打印次数失败!\r") + e.message());
    }
}

void TFmReportDesign::printChosen(const QString &title)
{
    const ReportInput input = reportInputOf(dataSets_, job_, vars_, title);
    const ReportRenderer renderer(report_, input);
    // The output name gets the template name in brackets when one was chosen, for example
    // "title[name]".
    const QString name = job_.name.isEmpty() ? title : title + QStringLiteral("[") + job_.name + QStringLiteral("]");
    auto printed = [this](int copies) { countPrinted(copies); };
    switch (job_.output) {
    case ReportJob::Output::Preview: ReportOutput::preview(renderer, name, printed, parentWidget()); break;
    case ReportJob::Output::Printer: ReportOutput::print(renderer, job_.otherPrinter, printed, parentWidget()); break;
    // The PDF output gets the plain title and no count callback, so saving a file is not counted
    // as a print.
    case ReportJob::Output::Pdf: ReportOutput::savePdf(renderer, title, parentWidget()); break;
    }
}

void TFmReportDesign::ssDataSetReportPrint(const QString &title, const QString &mid, const QString &did,
                                           const QList<DataSet *> &list, const QStringList &varList, const QString &logTable,
                                           const QString &logBillNo)
{
    vars_ = varList;
    title_ = title;
    // A bill window's head names its table and bill: printing it is checked
    // by the same rules as storeroom-admin's print, and counted.
    QString billTable = logTable, billNo = logBillNo;
    // When the caller named no bill, the first non-empty bill head with a known kind and a BillNo
    // field supplies the table and bill number.
    for (DataSet *d : list)
        if (billTable.isEmpty() && d && d->objectName().compare(QStringLiteral("AdsMaster"), Qt::CaseInsensitive) == 0
            && BillPrint::kindOf(d->updateTable()) && d->hasField(QStringLiteral("BillNo")) && !d->isEmpty()) {
            billTable = d->updateTable();
            billNo = d->text(QStringLiteral("BillNo"));
        }
    // The bill check runs before the chooser, so a refused bill never shows it.
    if (!mayPrintBill(billTable, billNo)) return;
    if (!beginRun(mid, did, list, ReportJob::Mode::Print)) return;
    job_.logTable = billTable;
    job_.logBillNo = billNo;
    loadChosen();
    // A row without an id opens the designer on the empty template instead of printing.
    if (job_.id.isEmpty()) {
        runDesigner();
        return;
    }
    printChosen(title);
}

void TFmReportDesign::ssDataSetReportDesign(const QString &title, const QString &mid, const QString &did,
                                            const QList<DataSet *> &list, const QStringList &varList)
{
    vars_ = varList;
    title_ = title;
    if (!beginRun(mid, did, list, ReportJob::Mode::Design)) return;
    // loadChosen returns false for an empty id, so the "新增" row starts from newReport's default
    // layout; a chosen template opens as loaded.
    if (!loadChosen() && job_.id.isEmpty()) newReport();
    runDesigner();
}

void TFmReportDesign::ssDataSetReportPrintFromFile(const QString &title, const QString &fileName, const QList<DataSet *> &list,
                                                   const QStringList &varList)
{
    vars_ = varList;
    dataSets_ = list;
    job_ = ReportJob{};
    // Prints a template file without the chooser or a section; with more than one data set the
    // range is the current row only.
    if (list.size() != 1) job_.rangeStart = ReportJob::FromCurrent, job_.rangeEnd = ReportJob::ToCurrent;
    try {
        report_ = ReportTemplate::load(fileName);
    } catch (const StoreroomError &e) {
        MsgErrBox(e.message());
        return;
    }
    printChosen(title);
}

void TFmReportDesign::ssDataSetRePortPrintNoShow(const QString &reportId, const QList<DataSet *> &list, const QStringList &varList,
                                                 const QString &logTable, const QString &logBillNo)
{
    vars_ = varList;
    dataSets_ = list;
    job_ = ReportJob{};
    job_.logTable = logTable;
    job_.logBillNo = logBillNo;
    job_.id = reportId;
    job_.output = ReportJob::Output::Printer;
    // No chooser and printer output; the title is whatever title_ the previous call left. An empty
    // id or a failed load prints nothing.
    if (reportId.isEmpty() || !loadChosen()) return;
    printChosen(title_);
}

// ---- the designer ------------------------------------------------------------------

void TFmReportDesign::buildDesigner()
{
    resize(1280, 820);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    // Adds a toolbar action with an optional shortcut connected to a slot, and returns it so the
    // undo and redo actions can follow the stack.
    auto act = [&](const QString &text, auto slot, const QKeySequence &key = {}) {
        QAction *a = bar->addAction(text);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    act(QStringLiteral("打开(&O)"), &TFmReportDesign::openReport, QKeySequence::Open);
    act(QStringLiteral("新建(&N)"), &TFmReportDesign::newReport, QKeySequence::New);
    act(QStringLiteral("保存(&S)"), &TFmReportDesign::saveReport, QKeySequence::Save);
    act(QStringLiteral("另存为(&A)"), &TFmReportDesign::saveReportAs);
    bar->addSeparator();
    QAction *undoAction = act(QStringLiteral("撤销(&Z)"), &TFmReportDesign::undo, QKeySequence::Undo);
    QAction *redoAction = act(QStringLiteral("重做(&Y)"), &TFmReportDesign::redo, QKeySequence::Redo);
    connect(undo_, &QUndoStack::canUndoChanged, undoAction, &QAction::setEnabled);
    connect(undo_, &QUndoStack::canRedoChanged, redoAction, &QAction::setEnabled);
    // Both start disabled because the stack's signals fire only when the state changes.
    undoAction->setEnabled(false);
    redoAction->setEnabled(false);
    bar->addSeparator();
    act(QStringLiteral("增加文本(&T)"), &TFmReportDesign::addTextCell, QKeySequence(Qt::Key_Insert));
    act(QStringLiteral("删除单元"), &TFmReportDesign::deleteCell, QKeySequence(Qt::CTRL | Qt::Key_Delete));
    auto *bands = new QMenu(this);
    // The menu lists the kinds in print order; addBand decides the position and refuses
    // duplicates.
    for (Kind kind : {Kind::Title, Kind::PageHeader, Kind::Master, Kind::ColumnHeader, Kind::GroupHeader, Kind::Detail,
                      Kind::Table, Kind::GroupFooter, Kind::Summary, Kind::PageFooter})
        connect(bands->addAction(bandCaption(kind)), &QAction::triggered, this, [this, kind] { addBand(kind); });
    auto *addBandButton = new QToolButton(bar);
    addBandButton->setObjectName(QStringLiteral("BtnAddBand"));
    addBandButton->setText(QStringLiteral("增加区域(&B)"));
    addBandButton->setMenu(bands);
    addBandButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(addBandButton);
    act(QStringLiteral("删除区域"), &TFmReportDesign::deleteBand);
    act(QStringLiteral("预览(&V)"), &TFmReportDesign::previewReport, QKeySequence(Qt::Key_F5));
    bar->addSeparator();
    act(QStringLiteral("关闭(&X)"), &TFmReportDesign::reject);
    layout->addWidget(bar);

    auto *split = new QSplitter(this);
    TvFields = new QTreeWidget(split);
    TvFields->setObjectName(QStringLiteral("TvFields"));
    TvFields->setHeaderLabel(QStringLiteral("字段与变量(双击插入)"));
    // Only field, variable and system items carry an expression; the group headings do nothing on
    // a double-click.
    connect(TvFields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const QString expression = item->data(0, Qt::UserRole).toString();
        if (!expression.isEmpty()) insertField(expression);
    });
    scene_ = new QGraphicsScene(this);
    ViewPage = new QGraphicsView(scene_, split);
    ViewPage->setObjectName(QStringLiteral("ViewPage"));
    ViewPage->setBackgroundBrush(QColor(235, 235, 235));

    auto *side = new QWidget(split);
    auto *sideLayout = new QVBoxLayout(side);
    LblBand = new QLabel(side);
    sideLayout->addWidget(LblBand);
    auto *form = new QFormLayout;
    EdText = new QLineEdit(side);
    EdText->setObjectName(QStringLiteral("EdText"));
    // Millimetre spin boxes with one decimal, matching the 0.1 mm rounding of mm01.
    auto spin = [side](double max) {
        auto *s = new QDoubleSpinBox(side);
        s->setRange(0, max);
        s->setDecimals(1);
        s->setSingleStep(0.5);
        s->setSuffix(QStringLiteral(" mm"));
        return s;
    };
    SpX = spin(500);
    SpY = spin(500);
    SpW = spin(500);
    SpH = spin(500);
    SpBandHeight = spin(500);
    SpFont = new QDoubleSpinBox(side);
    SpFont->setRange(0, 72);
    SpFont->setDecimals(1);
    // A font size of 0 shows as "默认".
    SpFont->setSpecialValueText(QStringLiteral("默认"));
    CbAlign = new QComboBox(side);
    CbAlign->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    EdFormat = new QLineEdit(side);
    EdFormat->setPlaceholderText(QStringLiteral("如 0.00、#,##0.00、yyyy-MM-dd"));
    ChkBold = new QCheckBox(QStringLiteral("粗体"), side);
    ChkFrame = new QCheckBox(QStringLiteral("边框"), side);
    CbBandData = new QComboBox(side);
    CbBandData->setObjectName(QStringLiteral("CbBandData"));
    EdGroup = new QLineEdit(side);
    EdGroup->setObjectName(QStringLiteral("EdGroup"));
    EdGroup->setPlaceholderText(QStringLiteral("该字段的值变化时开始新的一组"));
    form->addRow(QStringLiteral("内容"), EdText);
    form->addRow(QStringLiteral("左(X)"), SpX);
    form->addRow(QStringLiteral("上(Y)"), SpY);
    form->addRow(QStringLiteral("宽"), SpW);
    form->addRow(QStringLiteral("高"), SpH);
    form->addRow(QStringLiteral("字号"), SpFont);
    form->addRow(QStringLiteral("对齐"), CbAlign);
    form->addRow(QStringLiteral("格式"), EdFormat);
    form->addRow(ChkBold, ChkFrame);
    form->addRow(QStringLiteral("区域高度"), SpBandHeight);
    form->addRow(QStringLiteral("区域数据集"), CbBandData);
    form->addRow(QStringLiteral("分组字段"), EdGroup);
    sideLayout->addLayout(form);
    LblPreview = new QLabel(side);
    LblPreview->setObjectName(QStringLiteral("LblPreview"));
    LblPreview->setMinimumSize(260, 360);
    LblPreview->setAlignment(Qt::AlignCenter);
    LblPreview->setFrameShape(QFrame::Box);
    sideLayout->addWidget(new QLabel(QStringLiteral("预览(第一页)"), side));
    sideLayout->addWidget(LblPreview, 1);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 720, 320});
    layout->addWidget(split, 1);

    // Edits apply when editing finishes, not on each keystroke; every such signal runs
    // applyProperties, which writes the whole band and cell from the widgets.
    for (QLineEdit *e : {EdText, EdFormat, EdGroup}) connect(e, &QLineEdit::editingFinished, this, &TFmReportDesign::applyProperties);
    for (QDoubleSpinBox *s : {SpX, SpY, SpW, SpH, SpFont, SpBandHeight})
        connect(s, &QDoubleSpinBox::editingFinished, this, &TFmReportDesign::applyProperties);
    // activated fires only on the operator's choice, not on the setCurrentIndex calls in
    // showProperties.
    for (QComboBox *c : {CbAlign, CbBandData}) connect(c, &QComboBox::activated, this, &TFmReportDesign::applyProperties);
    for (QCheckBox *c : {ChkBold, ChkFrame}) connect(c, &QCheckBox::clicked, this, &TFmReportDesign::applyProperties);
}

void TFmReportDesign::runDesigner()
{
    // The template as opened counts as unmodified, and the undo history of any earlier run is
    // dropped.
    saved_ = report_;
    undo_->clear();
    setWindowTitle(QStringLiteral("报表设计 - ") + (job_.name.isEmpty() ? QStringLiteral("新报表") : job_.name));
    fillFields();
    band_ = cell_ = -1;
    setReport(report_);
    // Returns when the designer closes, through reject or the close action.
    IInteraction::instance().execDialog(this, [this] { return exec(); });
}

void TFmReportDesign::fillFields()
{
    TvFields->clear();
    CbBandData->clear();
    // The first, empty entry stands for no data set.
    CbBandData->addItem(QString());
    for (DataSet *d : std::as_const(dataSets_))
        if (d) CbBandData->addItem(QStringLiteral("fr") + d->objectName());
    for (DataSet *d : std::as_const(dataSets_)) {
        if (!d) continue;
        const QString name = QStringLiteral("fr") + d->objectName();
        auto *top = new QTreeWidgetItem(TvFields, {name});
        for (int i = 0; i < d->fieldCount(); ++i) {
            const DataSetField &f = d->field(i);
            // A field shows its label with the name in parentheses when they differ; its
            // expression is "frName.field".
            auto *item = new QTreeWidgetItem(top, {f.label() == f.name ? f.name : f.label() + QStringLiteral(" (") + f.name + u')'});
            item->setData(0, Qt::UserRole, name + u'.' + f.name);
        }
    }
    auto *vars = new QTreeWidgetItem(TvFields, {QStringLiteral("报表变量")});
    for (const QString &line : std::as_const(vars_)) {
        // The variable name is the text before the first '=': "A=1" gives "A", and a line without
        // '=' is taken whole; empty names are skipped.
        const QString name = line.section(u'=', 0, 0);
        if (name.isEmpty()) continue;
        auto *item = new QTreeWidgetItem(vars, {name});
        item->setData(0, Qt::UserRole, name);
    }
    auto *system = new QTreeWidgetItem(TvFields, {QStringLiteral("系统")});
    const char *const systemNames[][2] = {{"PAGE", "页码"}, {"PAGES", "总页数"}, {"LINE", "行号"}, {"DATE", "日期"}, {"TIME", "时间"}, {"TITLE", "标题"}};
    for (const auto &s : systemNames) {
        auto *item = new QTreeWidgetItem(system, {QString::fromUtf8(s[1]) + QStringLiteral(" [") + QString::fromLatin1(s[0]) + u']'});
        item->setData(0, Qt::UserRole, QString::fromLatin1(s[0]));
    }
    TvFields->expandAll();
}

void TFmReportDesign::setReport(const ReportTemplate &report)
{
    report_ = report;
    // The new template may have fewer bands or cells, as after undoing an addition: a selection
    // past the end is dropped.
    if (band_ >= report_.bands.size()) band_ = cell_ = -1;
    if (band_ >= 0 && cell_ >= report_.bands[band_].cells.size()) cell_ = -1;
    rebuildScene();
    showProperties();
    refreshPreview();
}

bool TFmReportDesign::isModified() const
{
    // Compares whole templates, so an edit that is undone counts as unmodified again.
    return !(report_ == saved_);
}

void TFmReportDesign::change(const QString &text, const std::function<void(ReportTemplate &)> &edit)
{
    ReportTemplate after = report_;
    edit(after);
    // An edit that changes nothing pushes no undo step and leaves the scene as it is.
    if (after == report_) return;
    undo_->push(new SnapshotCommand(this, report_, after, text));
}

ReportCell *TFmReportDesign::selected()
{
    if (band_ < 0 || band_ >= report_.bands.size()) return nullptr;
    auto &cells = report_.bands[band_].cells;
    return cell_ >= 0 && cell_ < cells.size() ? &cells[cell_] : nullptr;
}

void TFmReportDesign::rebuildScene()
{
    // Clears and deletes every item, cell items included, which is why cell items queue their
    // changes instead of making them during their own events.
    scene_->clear();
    const double width = report_.printableWidth() * kPx;
    double y = 0;
    for (int b = 0; b < report_.bands.size(); ++b) {
        const ReportBand &band = report_.bands[b];
        // Bands stack top to bottom: a 16-pixel caption, the band area, then a 4-pixel gap; a 10
        // mm band starting at 0 has its area at 16, 30 pixels high, and the next band starts at
        // 50.
        auto *caption = scene_->addSimpleText(bandCaption(band.kind) + QStringLiteral("  %1 mm").arg(band.height)
                                              + (band.dataSet.isEmpty() ? QString() : QStringLiteral("  [") + band.dataSet + u']'));
        caption->setPos(0, y);
        caption->setBrush(b == band_ ? QColor(Qt::darkBlue) : QColor(Qt::darkGray));
        y += kBandGap;
        auto *area = scene_->addRect(0, y, width, qMax(2.0, band.height * kPx), QPen(Qt::gray), QBrush(Qt::white));
        area->setData(0, b);
        for (int c = 0; c < band.cells.size(); ++c) {
            const ReportCell &cell = band.cells[c];
            const QString text = cell.kind == ReportCell::Kind::Text ? cell.text
                                 : cell.kind == ReportCell::Kind::Line ? QStringLiteral("—")
                                 : cell.kind == ReportCell::Kind::Box  ? QStringLiteral("□")
                                                                       : QStringLiteral("图片");
            // Cell rectangles are offset by the top of their band's area and never drawn smaller
            // than 1 by 2 scene pixels.
            auto *item = new ReportCellItem(this, b, c, QRectF(cell.x * kPx, y + cell.y * kPx, qMax(1.0, cell.w * kPx), qMax(2.0, cell.h * kPx)), text);
            item->cellX_ = cell.x;
            item->cellY_ = cell.y;
            item->setSelected(b == band_ && c == cell_);
            scene_->addItem(item);
        }
        y += band.height * kPx + 4;
    }
    scene_->setSceneRect(-10, -10, width + 20, y + 20);
}

void TFmReportDesign::showProperties()
{
    // showing_ stays true for the whole call, so applyProperties ignores any signal raised while
    // the widgets are filled.
    QScopedValueRollback<bool> guard(showing_, true);
    const ReportCell *cell = selected();
    for (QWidget *w : std::initializer_list<QWidget *>{EdText, SpX, SpY, SpW, SpH, SpFont, CbAlign, EdFormat, ChkBold, ChkFrame})
        w->setEnabled(cell != nullptr);
    const ReportBand *band = band_ >= 0 && band_ < report_.bands.size() ? &report_.bands[band_] : nullptr;
    SpBandHeight->setEnabled(band);
    CbBandData->setEnabled(band && isDataBand(band->kind));
    EdGroup->setEnabled(band && isGroupBand(band->kind));
    LblBand->setText(band ? QStringLiteral("区域：") + bandCaption(band->kind) : QStringLiteral("请选择单元"));
    if (band) {
        SpBandHeight->setValue(band->height);
        // A data set the window was not handed still shows, so it is not lost by looking.
        // Names compare without case, as the renderer matches them.
        if (CbBandData->findText(band->dataSet, Qt::MatchFixedString) < 0) CbBandData->addItem(band->dataSet);
        CbBandData->setCurrentIndex(CbBandData->findText(band->dataSet, Qt::MatchFixedString));
        EdGroup->setText(band->group);
    }
    if (!cell) {
        // A band alone: no cell's text left standing in the greyed boxes.
        EdText->clear();
        EdFormat->clear();
        return;
    }
    EdText->setText(cell->text);
    SpX->setValue(cell->x);
    SpY->setValue(cell->y);
    SpW->setValue(cell->w);
    SpH->setValue(cell->h);
    SpFont->setValue(cell->fontSize);
    // Alignment back to the combo index: right gives 2, horizontal centre 1, anything else 0, in
    // the order of CbAlign's items.
    CbAlign->setCurrentIndex(cell->align & Qt::AlignRight ? 2 : cell->align & Qt::AlignHCenter ? 1 : 0);
    EdFormat->setText(cell->format);
    ChkBold->setChecked(cell->bold);
    ChkFrame->setChecked(cell->frame);
}

void TFmReportDesign::applyProperties()
{
    // Band properties are written even when no cell is selected; the cell part returns early in
    // that case.
    if (showing_ || band_ < 0) return;
    const int b = band_, c = cell_;
    change(QStringLiteral("修改属性"), [&](ReportTemplate &t) {
        ReportBand &band = t.bands[b];
        band.height = mm01(SpBandHeight->value());
        // Rewritten only when the names differ other than in case, so a case-only difference keeps
        // the stored spelling.
        if (isDataBand(band.kind) && band.dataSet.compare(CbBandData->currentText(), Qt::CaseInsensitive) != 0)
            band.dataSet = CbBandData->currentText();
        if (isGroupBand(band.kind)) band.group = EdGroup->text().trimmed();
        if (c < 0 || c >= t.bands[b].cells.size()) return;
        ReportCell &cell = t.bands[b].cells[c];
        cell.text = EdText->text();
        cell.x = mm01(SpX->value());
        cell.y = mm01(SpY->value());
        cell.w = mm01(SpW->value());
        cell.h = mm01(SpH->value());
        cell.fontSize = SpFont->value();
        const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        // The combo index picks the horizontal alignment; vertical centring is always added.
        cell.align = h[CbAlign->currentIndex()] | Qt::AlignVCenter;
        cell.format = EdFormat->text().trimmed();
        cell.bold = ChkBold->isChecked();
        cell.frame = ChkFrame->isChecked();
    });
}

ReportInput TFmReportDesign::previewInput() const
{
    // Previews use the running job's range, so they show the same rows a print would.
    ReportJob job = job_;
    return reportInputOf(dataSets_, job, vars_, title_);
}

// Renders the first page at 3 dots per millimetre, so a 210 by 297 mm page becomes a 630 by 891
// image, then scales it into the label keeping its proportions.
void TFmReportDesign::refreshPreview()
{
    if (!LblPreview) return;
    const ReportRenderer renderer(report_, previewInput());
    const QPageLayout page = renderer.pageLayout();
    const QSizeF size = page.fullRect(QPageLayout::Millimeter).size();
    const double dotsPerMm = 3.0;
    QImage image((size * dotsPerMm).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.paintPage(painter, 0, dotsPerMm);
    }
    LblPreview->setPixmap(QPixmap::fromImage(image.scaled(LblPreview->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Rebuilds so the selected band's caption turns dark blue; the cell selection is dropped.
void TFmReportDesign::selectBand(int band)
{
    band_ = band;
    cell_ = -1;
    rebuildScene();
    showProperties();
}

// Leaves the scene alone, since the pressed cell item must survive; only the side panel follows.
void TFmReportDesign::selectCell(int band, int cell)
{
    if (band_ == band && cell_ == cell) return;
    band_ = band;
    cell_ = cell;
    showProperties();
}

void TFmReportDesign::moveCell(int band, int cell, double x, double y)
{
    // The selection is set before change so setReport keeps the moved cell selected.
    band_ = band;
    cell_ = cell;
    change(QStringLiteral("移动"), [&](ReportTemplate &t) {
        if (band < 0 || band >= t.bands.size() || cell < 0 || cell >= t.bands[band].cells.size()) return;
        ReportCell &c = t.bands[band].cells[cell];
        c.x = qMax(0.0, mm01(x));
        c.y = qMax(0.0, mm01(y));
    });
    // Rebuilds even when nothing changed, such as a drag left from x 0 that clamps back to 0, so
    // the item returns to where the template places it.
    rebuildScene();
}

void TFmReportDesign::resizeCell(int band, int cell, double w, double h)
{
    band_ = band;
    cell_ = cell;
    change(QStringLiteral("改变大小"), [&](ReportTemplate &t) {
        if (band < 0 || band >= t.bands.size() || cell < 0 || cell >= t.bands[band].cells.size()) return;
        ReportCell &c = t.bands[band].cells[cell];
        // Width and height never fall below 1 mm.
        c.w = qMax(1.0, mm01(w));
        c.h = qMax(1.0, mm01(h));
    });
    rebuildScene();
}

void TFmReportDesign::insertField(const QString &expression)
{
    if (band_ < 0) {
        MsginfoBox(QStringLiteral("请先选择一个区域或单元!"));
        return;
    }
    // Without a selected cell a text cell is added first, which selects it; the field is then
    // appended, so "文本" becomes "文本[frX.Name]".
    if (cell_ < 0) {
        addTextCell();
        if (cell_ < 0) return;
    }
    const int b = band_, c = cell_;
    change(QStringLiteral("插入字段"), [&](ReportTemplate &t) { t.bands[b].cells[c].text += u'[' + expression + u']'; });
}

void TFmReportDesign::addTextCell()
{
    // With no band selected the first band is used; with no bands at all nothing is added.
    if (band_ < 0) {
        if (report_.bands.isEmpty()) {
            MsginfoBox(QStringLiteral("请先新建报表!"));
            return;
        }
        band_ = 0;
    }
    const int b = band_;
    // The new cell's index is the cell count before the addition.
    const int c = report_.bands[b].cells.size();
    change(QStringLiteral("增加文本"), [&](ReportTemplate &t) {
        ReportCell cell;
        cell.text = QStringLiteral("文本");
        // The cell height follows the band, kept between 3 and 6 mm: a band of 8 mm gives 6, a
        // band of 2 mm gives 3.
        cell.h = qMin(6.0, qMax(3.0, t.bands[b].height));
        t.bands[b].cells << cell;
    });
    // Set after change, whose setReport ran with the old selection, so the scene and panel are
    // refreshed again here.
    cell_ = c;
    rebuildScene();
    showProperties();
}

void TFmReportDesign::deleteCell()
{
    if (!selected()) return;
    const int b = band_, c = cell_;
    // The selection is cleared before change, so setReport does not show the cell that moves into
    // the deleted one's index.
    cell_ = -1;
    change(QStringLiteral("删除单元"), [&](ReportTemplate &t) { t.bands[b].cells.removeAt(c); });
}

void TFmReportDesign::addBand(ReportBand::Kind kind)
{
    // A table band starts 6.5 mm high, every other kind 8 mm.
    ReportBand band{kind, kind == Kind::Table ? 6.5 : 8, {}, {}, {}};
    if (isDataBand(kind)) {
        // A data band takes the selected band's data set, or else the first non-null data set of
        // the run.
        const QString selectedData = band_ >= 0 && band_ < report_.bands.size() ? report_.bands[band_].dataSet : QString();
        band.dataSet = selectedData;
        for (const DataSet *d : std::as_const(dataSets_))
            if (band.dataSet.isEmpty() && d) band.dataSet = QStringLiteral("fr") + d->objectName();
    }
    // A once-per-report kind may appear once only; any other kind once per data set, with names
    // compared without case.
    for (const ReportBand &b : std::as_const(report_.bands)) {
        if (b.kind != kind) continue;
        if (printsOncePerReport(kind)) {
            MsginfoBox(QStringLiteral("报表已有[%1]区域!").arg(bandCaption(kind)));
            return;
        }
        if (b.dataSet.compare(band.dataSet, Qt::CaseInsensitive) == 0) {
            MsginfoBox(QStringLiteral("数据集[%1]已有[%2]区域!").arg(band.dataSet, bandCaption(kind)));
            return;
        }
    }
    int at = 0;
    while (at < report_.bands.size() && printOrder(report_.bands[at].kind) <= printOrder(kind)) ++at;
    change(QStringLiteral("增加区域"), [&](ReportTemplate &t) { t.bands.insert(at, band); });
    selectBand(at);
}

void TFmReportDesign::deleteBand()
{
    if (band_ < 0 || band_ >= report_.bands.size()) {
        MsginfoBox(QStringLiteral("请先选择一个区域!"));
        return;
    }
    const ReportBand &band = report_.bands[band_];
    // Confirmation is asked only when the band holds cells.
    if (!band.cells.isEmpty()
        && MsgYesnoBox(QStringLiteral("删除区域[%1]及其中的%2个单元吗?").arg(bandCaption(band.kind)).arg(band.cells.size())) != MrYes)
        return;
    const int b = band_;
    band_ = cell_ = -1;
    change(QStringLiteral("删除区域"), [&](ReportTemplate &t) { t.bands.removeAt(b); });
    rebuildScene();
    showProperties();
}

void TFmReportDesign::undo()
{
    undo_->undo();
}

void TFmReportDesign::redo()
{
    undo_->redo();
}

void TFmReportDesign::newReport()
{
    // Asks only while the designer is showing; called from a design run before runDesigner, it
    // builds the default silently. The default is a title band with "[CMPNAME]" and "[TITLE]", a
    // table band over the first data set and a page footer with page numbers. The id and name are
    // cleared so the next save goes through saveReportAs, and saved_ is left empty, so a report
    // made from the toolbar counts as modified.
    if (isVisible() && isModified() && MsgYesnoBox(QStringLiteral("当前报表已修改,放弃修改并新建报表吗?")) != MrYes) return;
    ReportTemplate t;
    t.name = title_;
    const QString first = dataSets_.isEmpty() || !dataSets_.first() ? QString() : QStringLiteral("fr") + dataSets_.first()->objectName();
    ReportBand title{ReportBand::Kind::Title, 16, {}, {}, {}};
    title.cells << ReportCell{ReportCell::Kind::Text, 0, 0, t.printableWidth(), 8, QStringLiteral("[CMPNAME]"), {}, Qt::AlignCenter, 14, true, false, false, {}};
    title.cells << ReportCell{ReportCell::Kind::Text, 0, 8, t.printableWidth(), 8, QStringLiteral("[TITLE]"), {}, Qt::AlignCenter, 14, true, false, false, {}};
    ReportBand table{ReportBand::Kind::Table, 6.5, first, {}, {}};
    ReportBand footer{ReportBand::Kind::PageFooter, 7, {}, {}, {}};
    footer.cells << ReportCell{ReportCell::Kind::Text, 0, 1, t.printableWidth(), 5, QStringLiteral("第 [PAGE] 页 / 共 [PAGES] 页"), {}, Qt::AlignCenter, 9, false, false, false, {}};
    t.bands = {title, table, footer};
    job_.id.clear();
    job_.name.clear();
    band_ = cell_ = -1;
    undo_->clear();
    saved_ = ReportTemplate{};
    setReport(t);
}

void TFmReportDesign::openReport()
{
    if (isModified() && MsgYesnoBox(QStringLiteral("当前报表已修改,放弃修改并打开其它报表吗?")) != MrYes) return;
    // The chooser works on a design-mode copy of the job, so only the chosen id and name are
    // copied back and the run's range stays as it was.
    ReportJob job = job_;
    job.mode = ReportJob::Mode::Design;
    TfrmSelRep chooser(reportSlots(), job, this);
    if (IInteraction::instance().execDialog(&chooser, [&chooser] { return chooser.exec(); }) != QDialog::Accepted) return;
    job_.id = job.id;
    job_.name = job.name;
    if (job_.id.isEmpty()) {
        newReport();
        return;
    }
    loadChosen();
    // Whatever loaded becomes the unmodified state, with a fresh undo history.
    saved_ = report_;
    undo_->clear();
    band_ = cell_ = -1;
    setWindowTitle(QStringLiteral("报表设计 - ") + job_.name);
    setReport(report_);
}

bool TFmReportDesign::saveReport()
{
    // A report without an id has no slot entry yet, so saving goes through saveReportAs.
    if (job_.id.isEmpty()) return saveReportAs();
    try {
        reportSlots().saveTemplate(job_.id, report_);
    } catch (const StoreroomError &e) {
        MsgErrBox(e.message());
        return false;
    }
    // saved_ moves only after a successful save, so a failure still counts as modified.
    saved_ = report_;
    return true;
}

bool TFmReportDesign::saveReportAs()
{
    // Offers the current template name, or the run's title when there is none.
    QString name = job_.name.isEmpty() ? title_ : job_.name;
    if (!IInteraction::instance().inputText(QStringLiteral("另存报表"), QStringLiteral("请在下面的框中输入报表名称"), name, false)) return false;
    name = name.trimmed();
    if (name.isEmpty()) {
        MsginfoBox(QStringLiteral("报表名称不能为空!"));
        return false;
    }
    try {
        ReportTemplate named = report_;
        named.name = name;
        const ReportEntry entry = reportSlots().addTemplate(job_.section, name, named);
        // The returned entry's id becomes the job's, so later saves go to this new entry.
        job_.id = entry.id;
        job_.name = name;
        report_.name = name;
    } catch (const StoreroomError &e) {
        MsgErrBox(e.message());
        return false;
    }
    saved_ = report_;
    setWindowTitle(QStringLiteral("报表设计 - ") + name);
    return true;
}

void TFmReportDesign::previewReport()
{
    const ReportRenderer renderer(report_, previewInput());
    // A designer preview passes no count callback, so its prints are never counted.
    ReportOutput::preview(renderer, job_.name.isEmpty() ? title_ : job_.name, {}, this);
}

void TFmReportDesign::reject()
{
    // Cancel, or a failed save after Yes, keeps the designer open; No closes it without saving.
    if (isModified()) {
        const int answer = MsgYesnoCancelBox(QStringLiteral("报表已修改,是否保存?"));
        if (answer == MrCancel) return;
        if (answer == MrYes && !saveReport()) return;
    }
    QDialog::reject();
}

} // namespace storeroom
