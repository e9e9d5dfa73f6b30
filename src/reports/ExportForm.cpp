/*
 * Shows a modal window listing caller-supplied data sets by description, with the chosen one in a
 * read-only grid, and exports it to a file or prints it. setData fills the combo box and calls
 * showSelected, which rebinds the grid whenever the selection changes. ExportData fills the
 * window, shows it modally and lets go of the data sets afterwards. Both toolbar actions first
 * check refused, then run inside guarded.
 */
#include "ExportForm.h"

#include "DataExporter.h"
#include "DataSet.h"
#include "DbGridEhEx.h"
#include "Errors.h"
#include "Interaction.h"
#include "MessageBoxes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace storeroom {

TfmExport::TfmExport(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("fmExport"));
    setWindowTitle(QStringLiteral("数据导出"));
    setWindowFlag(Qt::Dialog);
    // The window deletes itself when closed, which is why ExportData checks a QPointer after the
    // modal loop.
    setAttribute(Qt::WA_DeleteOnClose);
    FisDialog = true;
    resize(760, 480);

    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ActExport = ToolBar->addAction(QStringLiteral("&S导出"));
    ActExport->setObjectName(QStringLiteral("ActExport"));
    ActPrint = ToolBar->addAction(QStringLiteral("&P打印"));
    ActPrint->setObjectName(QStringLiteral("ActPrint"));
    if (ActExit) ToolBar->addAction(ActExit);
    connect(ActExport, &QAction::triggered, this, [this] { guarded([this] { ActExportExecute(); }); });
    connect(ActPrint, &QAction::triggered, this, [this] { guarded([this] { ActPrintExecute(); }); });

    cmbData = new QComboBox(this);
    cmbData->setObjectName(QStringLiteral("cmbData"));
    cmbData->setMinimumWidth(240);
    // Each selection change rebinds the grid; setData blocks this signal while refilling and calls
    // showSelected once itself.
    connect(cmbData, &QComboBox::currentIndexChanged, this, [this] { showSelected(); });

    DbgData = new TDBGridehEx(this);
    DbgData->setObjectName(QStringLiteral("DbgData"));
    DbgData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DbgData->verticalHeader()->setVisible(true);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("数据项："), this));
    top->addWidget(cmbData);
    top->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ToolBar);
    layout->addLayout(top);
    layout->addWidget(DbgData, 1);
    setDbgrid({DbgData}, {QStringLiteral("DbgData")});
}

void TfmExport::setData(const QList<DataSet *> &dataSets, const QStringList &descriptions)
{
    FdataSet.clear();
    // Kept as QPointer so a data set destroyed elsewhere reads as null instead of dangling;
    // selectedDataSet and refused rely on that.
    for (DataSet *d : dataSets) FdataSet << QPointer<DataSet>(d);
    const QSignalBlocker block(cmbData);
    cmbData->clear();
    // A description is owed for every data set; a missing one gets a plain name.
    for (int i = 0; i < FdataSet.size(); ++i)
        cmbData->addItem(i < descriptions.size() ? descriptions[i] : QStringLiteral("数据集%1").arg(i + 1));
    // -1 when there are no data sets, so selectedDataSet returns null and refused shows the
    // no-selection message.
    cmbData->setCurrentIndex(FdataSet.isEmpty() ? -1 : 0);
    showSelected();
}

bool TfmExport::ExportData(const QList<DataSet *> &dataSets, const QStringList &descriptions)
{
    setData(dataSets, descriptions);
    // showModal may end with the window already deleted, so self is checked before touching any
    // member.
    QPointer<TfmExport> self(this);
    showModal();
    // The data sets are the caller's: let go of them before they may vanish.
    if (self) {
        setData({}, {});
        closeForm();
    }
    // The result is true whether or not anything was exported.
    return true;
}

void TfmExport::FormShow()
{
    TBaseFm::FormShow();
    // Each showing starts on the first data set.
    if (cmbData->count() > 0 && cmbData->currentIndex() != 0) cmbData->setCurrentIndex(0);
}

DataSet *TfmExport::selectedDataSet() const
{
    const int index = cmbData->currentIndex();
    // An out-of-range index and a destroyed data set both give null.
    return index >= 0 && index < FdataSet.size() ? FdataSet[index].data() : nullptr;
}

void TfmExport::showSelected()
{
    DataSet *ds = selectedDataSet();
    // Old footers go before the grid takes the new data set; with no data set the grid is simply
    // left empty.
    DbgData->clearFooters();
    DbgData->setDataSet(ds);
    if (!ds) return;
    setFooter();
    setDbgrid({DbgData}, {QStringLiteral("DbgData")});
}

void TfmExport::setFooter()
{
    const QStringList fields = DbgData->visibleFields();
    // With two or more visible fields, the first shows a caption and the second the row count.
    // With one field, that field shows the count; with none, no footer is set.
    if (fields.size() >= 2) SetGridFooter(DbgData, fields.mid(0, 2), {int(FooterKind::Caption), int(FooterKind::Count)});
    else if (fields.size() == 1) SetGridFooter(DbgData, fields, {int(FooterKind::Count)});
}

bool TfmExport::refused(const QString &noSelection, const QString &closed) const
{
    if (cmbData->currentIndex() < 0) {
        MsgErrBox(noSelection);
        return true;
    }
    DataSet *ds = selectedDataSet();
    // A data set destroyed since setData also ends here, because selectedDataSet then returns
    // null.
    if (!ds || !ds->isOpen()) {
        MsgErrBox(closed);
        return true;
    }
    return false;
}

void TfmExport::ActExportExecute()
{
    if (refused(QStringLiteral("没有要导出的数据!"), QStringLiteral("数据集没有打开,不能导出数据!"))) return;
    QString fileName = IInteraction::instance().saveFileName(QStringLiteral("数据导出"), {}, DataExporter::fileFilter());
    // Nothing happens when the save dialog gives back no name.
    if (fileName.isEmpty()) return;
    try {
        // The failure message already names the file; the success box appears only after exportTo
        // returned.
        DataExporter::exportTo(*selectedDataSet(), fileName);
    } catch (const StoreroomError &e) {
        MsgErrBox(e.message());
        return;
    }
    MsginfoBox(QStringLiteral("数据已导出到文件:") + fileName);
}

void TfmExport::ActPrintExecute()
{
    if (refused(QStringLiteral("没有要打印的数据!"), QStringLiteral("数据集没有打开,不能打印数据!"))) return;
    DataSet *ds = selectedDataSet();
    // The table is built from the rows by index, so the grid never follows a walk through them.
    QString html = QStringLiteral("<h3>") + cmbData->currentText().toHtmlEscaped()
                   + QStringLiteral("</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>");
    // Only the grid's visible fields are printed, in grid order. A name the data set doesn't know
    // is skipped, so headers and cells stay paired.
    const QStringList fields = DbgData->visibleFields();
    QList<int> columns;
    for (const QString &f : fields) {
        const int index = ds->fieldIndex(f);
        if (index < 0) continue;
        columns << index;
        html += QStringLiteral("<th>") + ds->field(index).label().toHtmlEscaped() + QStringLiteral("</th>");
    }
    html += QStringLiteral("</tr>");
    for (int r = 0; r < ds->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        // Uses the data set's own display text rather than DataExporter::formatValue, so printed
        // values can differ from exported ones.
        for (int c : columns) html += QStringLiteral("<td>") + ds->displayText(r, c).toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");

    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // The table is built before the dialog opens; cancelling discards it and prints nothing.
    if (IInteraction::instance().execDialog(&dialog, [&dialog] { return dialog.exec(); }) != QDialog::Accepted) return;
    QTextDocument doc;
    doc.setHtml(html);
    doc.print(&printer);
}

} // namespace storeroom
