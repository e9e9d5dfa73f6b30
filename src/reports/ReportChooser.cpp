/*
 * Builds the chooser over one slot's templates and writes the operator's choice back into the
 * shared ReportJob. The constructor seeds the widgets from the job, then calls fill, preselect and
 * selectionChanged in that order, so the buttons match the preselected row. In design mode the
 * list starts with an extra "新增" row that has no id, so list rows sit one below the slot's entry
 * indexes, and preselect and accept both apply that offset. Every output button ends in accept(),
 * which stores the remembered index, the range fields and the chosen row's id, name and date, and
 * in print mode rewrites that entry.
 */
#include "ReportChooser.h"

#include "Interaction.h"
#include "MessageBoxes.h"
#include "ReportSlots.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace storeroom {
namespace {

// Column indexes in the order of the header labels set in the constructor; fill builds each row's
// texts in the same order.
enum Column { ColName, ColDate, ColId, ColFlag, ColNumber };

// Not auto-default: a focused button lets Return pass, so the key reaches keyPressEvent and is not
// taken as a click on that button.
QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmSelRep::TfrmSelRep(ReportSlots &reportSlots, ReportJob &job, QWidget *parent) : QDialog(parent), slots_(reportSlots), job_(job)
{
    setObjectName(QStringLiteral("frmSelRep"));
    setWindowTitle(QStringLiteral("报表打印"));
    resize(640, 420);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("选择报表文件"), this));
    top->addStretch();
    LvReport = new QTreeWidget(this);
    LvReport->setObjectName(QStringLiteral("LvReport"));
    LvReport->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("日期"), QStringLiteral("报表ID"), QStringLiteral("标志"),
                               QStringLiteral("#")});
    LvReport->setRootIsDecorated(false);
    LvReport->setColumnWidth(ColName, 220);
    LvReport->setColumnWidth(ColDate, 150);
    // The four views of the old list: icons are not kept, so they differ in detail only.
    const char *views[][2] = {{"大", "大图标"}, {"小", "小图标"}, {"列", "列表"}, {"详", "详细"}};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(this);
        b->setText(QString::fromUtf8(views[i][0]));
        b->setToolTip(QString::fromUtf8(views[i][1]));
        // Each button picks view i: only the fourth ("详") shows the header, the first two hide
        // every column but the name, and only the first uses 32-pixel icons.
        connect(b, &QToolButton::clicked, this, [this, i] {
            LvReport->setHeaderHidden(i != 3);
            for (int c = ColDate; c <= ColNumber; ++c) LvReport->setColumnHidden(c, i < 2);
            LvReport->setIconSize(i == 0 ? QSize(32, 32) : QSize(16, 16));
        });
        top->addWidget(b);
    }
    layout->addLayout(top);
    layout->addWidget(LvReport, 1);

    auto *options = new QHBoxLayout;
    ChkCurrent = new QCheckBox(QStringLiteral("只打印当前数据"), this);
    ChkOtherPrinter = new QCheckBox(QStringLiteral("选择其它打印机"), this);
    CbStart = new QComboBox(this);
    CbStart->addItems({QStringLiteral("从第一行开始"), QStringLiteral("当前位置开始")});
    CbEnd = new QComboBox(this);
    CbEnd->addItems({QStringLiteral("到最后行结束"), QStringLiteral("当前位置结束"), QStringLiteral("指定列印行数")});
    SpRows = new QSpinBox(this);
    SpRows->setRange(0, 999999);
    // An explicit initializer_list because the pointers differ in type and a bare braced list
    // could not deduce one element type.
    for (QWidget *w : std::initializer_list<QWidget *>{ChkCurrent, ChkOtherPrinter, CbStart, CbEnd, SpRows}) options->addWidget(w);
    options->addStretch();
    layout->addLayout(options);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // In design mode the first button opens the designer; in print mode it previews.
    BtnOk = button(designMode() ? QStringLiteral("设计(&S)") : QStringLiteral("预览(&V)"), this);
    BtnPrint = button(QStringLiteral("打印(&P)"), this);
    BtnPdf = button(QStringLiteral("PDF文件(&F)"), this);
    BtnDelete = button(QStringLiteral("删除(&D)"), this);
    BtnCancel = button(QStringLiteral("取消"), this);
    for (QPushButton *b : {BtnOk, BtnPrint, BtnPdf, BtnDelete, BtnCancel}) buttons->addWidget(b);
    layout->addLayout(buttons);

    // The range options and the printer and PDF buttons exist for printing only, and Delete for
    // design only.
    const bool print = !designMode();
    for (QWidget *w : std::initializer_list<QWidget *>{ChkCurrent, ChkOtherPrinter, CbStart, CbEnd, SpRows, BtnPrint, BtnPdf})
        w->setVisible(print);
    BtnDelete->setVisible(!print);
    ChkCurrent->setChecked(job_.currentOnly);
    ChkOtherPrinter->setChecked(job_.otherPrinter);
    // The range fields are plain ints used as combo indexes: the enum values 0–1 and 0–2 follow
    // the item order added above.
    CbStart->setCurrentIndex(job_.rangeStart);
    CbEnd->setCurrentIndex(job_.rangeEnd);
    SpRows->setValue(job_.rowCount);
    // The row count applies only to "指定列印行数" (GivenRows, index 2); the connection below keeps this
    // in step as the choice changes.
    SpRows->setEnabled(job_.rangeEnd == ReportJob::GivenRows);
    connect(CbEnd, &QComboBox::currentIndexChanged, this, [this](int i) { SpRows->setEnabled(i == ReportJob::GivenRows); });
    connect(BtnOk, &QPushButton::clicked, this, &TfrmSelRep::ok);
    connect(BtnPrint, &QPushButton::clicked, this, &TfrmSelRep::printDirect);
    connect(BtnPdf, &QPushButton::clicked, this, &TfrmSelRep::savePdf);
    connect(BtnDelete, &QPushButton::clicked, this, &TfrmSelRep::remove);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(LvReport, &QTreeWidget::itemSelectionChanged, this, &TfrmSelRep::selectionChanged);
    // A double-click acts like OK only when a row is selected, which is when selectionChanged has
    // enabled BtnOk.
    connect(LvReport, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (BtnOk->isEnabled()) ok();
    });
    // fill must come before preselect, which picks a row by index, and selectionChanged last so
    // the buttons reflect that row.
    fill();
    preselect();
    selectionChanged();
    // Screenshots only (scripts/screenshot): go on to the preview or the designer.
    if (qEnvironmentVariable("STOREROOM_SCREENSHOT_CHOOSER") == QLatin1String("ok")) QTimer::singleShot(300, this, &TfrmSelRep::ok);
}

// Rebuilds the list from the section's entries. In design mode row 0 is "新增" with the current date
// and an empty id; accept passes that empty id on to the job. The flag column shows "全部" for an
// entry flag of "1" and "当前" for anything else.
void TfrmSelRep::fill()
{
    LvReport->clear();
    if (designMode())
        new QTreeWidgetItem(LvReport, {QStringLiteral("新增"), ReportSlots::dateText(IInteraction::instance().now()), QString(),
                                       QString(), QString()});
    for (const ReportEntry &e : slots_.entries(job_.section))
        new QTreeWidgetItem(LvReport, {e.name, e.date, e.id, e.flag == QLatin1String("1") ? QStringLiteral("全部") : QStringLiteral("当前"),
                                       QString::number(e.number)});
}

// The slot's remembered index counts entries only, so design mode maps it one row down: index 2
// with three entries selects row 3. When the index is out of range, design mode takes the last row
// whose id equals the job's id, else the first entry, and stays on "新增" (row 0) only when there
// are no entries. Print mode uses the index or row 0.
void TfrmSelRep::preselect()
{
    const int index = slots_.index(job_.section);
    const int entries = LvReport->topLevelItemCount() - (designMode() ? 1 : 0);
    int row = 0;
    if (designMode()) {
        if (index >= 0 && index < entries) {
            row = index + 1;
        } else {
            for (int i = 1; i < LvReport->topLevelItemCount(); ++i)
                if (!job_.id.isEmpty() && LvReport->topLevelItem(i)->text(ColId) == job_.id) row = i;
            if (row == 0 && entries > 0) row = 1;
        }
    } else {
        row = index >= 0 && index < entries ? index : 0;
    }
    // An empty list (print mode with no entries) gives a null item, so nothing is selected and
    // selectionChanged leaves every button disabled.
    if (QTreeWidgetItem *item = LvReport->topLevelItem(row)) LvReport->setCurrentItem(item);
}

void TfrmSelRep::selectionChanged()
{
    QTreeWidgetItem *item = LvReport->currentItem();
    // A current item can exist without being selected, so both are required, as in requireRow.
    const bool selected = item && item->isSelected();
    BtnOk->setEnabled(selected);
    BtnPrint->setEnabled(selected);
    BtnPdf->setEnabled(selected);
    // Rows without an id, which is only "新增" in the shown fill, cannot be deleted.
    BtnDelete->setEnabled(selected && !item->text(ColId).isEmpty());
    // Picking a row that does not show "当前" ticks the current-only box; nothing here unticks it.
    // Because accept writes flag "1" when the box is ticked and fill shows "1" as "全部", a row
    // saved with the box ticked brings it back ticked.
    if (selected && !designMode() && item->text(ColFlag) != QLatin1String("当前")) ChkCurrent->setChecked(true);
}

bool TfrmSelRep::requireRow()
{
    QTreeWidgetItem *item = LvReport->currentItem();
    if (item && item->isSelected()) return true;
    Msgbox(QStringLiteral("请选择报表"), QStringLiteral("提示"), MsgButtons::Ok, MsgIcon::Information);
    return false;
}

// In design mode the position is reduced by one to give the entry index, so "新增" at row 0 stores
// -1, which preselect later treats as out of range.
void TfrmSelRep::accept(ReportJob::Output output)
{
    if (!requireRow()) return;
    QTreeWidgetItem *item = LvReport->currentItem();
    const int position = LvReport->indexOfTopLevelItem(item);
    slots_.setIndex(job_.section, designMode() ? position - 1 : position);
    job_.output = output;
    job_.currentOnly = ChkCurrent->isChecked();
    job_.otherPrinter = ChkOtherPrinter->isChecked();
    job_.rangeStart = CbStart->currentIndex();
    job_.rangeEnd = CbEnd->currentIndex();
    job_.rowCount = SpRows->value();
    job_.id = item->text(ColId);
    job_.name = item->text(ColName);
    job_.date = item->text(ColDate);
    if (!designMode()) {
        // An empty number column falls back to entry 1.
        const int number = item->text(ColNumber).isEmpty() ? 1 : item->text(ColNumber).toInt();
        // Print mode rewrites the chosen entry with flag "1" or "0" from the current-only box,
        // which is what the next fill and selectionChanged read back.
        slots_.writeEntry(job_.section, ReportEntry{number, job_.id, job_.date, job_.name,
                                                    job_.currentOnly ? QStringLiteral("1") : QStringLiteral("0")});
    }
    // Ends exec() with Accepted, which is what the callers check before they read the job.
    QDialog::accept();
}

void TfrmSelRep::ok()
{
    accept(ReportJob::Output::Preview);
}

void TfrmSelRep::printDirect()
{
    accept(ReportJob::Output::Printer);
}

void TfrmSelRep::savePdf()
{
    accept(ReportJob::Output::Pdf);
}

// Deletes by the entry number shown in the last column, not by row position, then rebuilds and
// reselects so the buttons follow the new list.
void TfrmSelRep::remove()
{
    if (!requireRow()) return;
    QTreeWidgetItem *item = LvReport->currentItem();
    if (item->text(ColId).isEmpty()) return;
    if (MsgYesnoBox(QStringLiteral("确定删除当前报表吗")) != MrYes) return;
    slots_.removeEntry(job_.section, item->text(ColNumber).toInt());
    fill();
    preselect();
    selectionChanged();
}

// Return or Enter opens the chosen template in design mode and prints straight to the printer in
// print mode; other keys, Esc included, keep the dialog's default handling.
void TfrmSelRep::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (designMode()) ok();
        else printDirect();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace storeroom
