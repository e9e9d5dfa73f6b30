/*
 * Runs the dialog that keeps quote import schemes and starts imports from them: scheme names are
 * listed on the left, the selected scheme's fields on the right, and the command buttons and a
 * progress list sit below. The dialog is in one of three modes; setMode enables either the fields
 * and Save, or the list and the other commands, and the list loads a scheme into the fields only
 * while browsing. Saving checks the name, supplier and file, writes the scheme to schemes_ and
 * selects it again. Importing hands a scheme name to a QuoteImporter, relays its progress lines
 * into LbProgress and records each successful bill number in a process-wide string. run reports
 * success when the dialog was accepted or that string changed while the dialog was open.
 */
#include "QuoteImportDialog.h"

#include "BillHeadLookups.h"
#include "Database.h"
#include "ICommonFunction.h"
#include "Interaction.h"
#include "MessageBoxes.h"

#include <QApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace storeroom {
namespace {

// Function-local static, so one bill number is shared by every dialog instance for the whole
// process and is created on first use; importOne writes it, closeDialog and run read it.
QString &lastImportedBill()
{
    static QString billNo;
    return billNo;
}

// The range is inclusive and the width is capped so that the form's number column stays narrow.
QSpinBox *numberBox(QWidget *parent, const QString &name, int minimum, int maximum)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setMaximumWidth(110);
    return box;
}

// Wraps a field and a grey note in a margin-free row; the note gets stretch 1, so it takes
// whatever width the field leaves.
QWidget *withNote(QWidget *parent, QWidget *field, const QString &note)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field);
    auto *label = new QLabel(note, row);
    label->setStyleSheet(QStringLiteral("color: gray"));
    layout->addWidget(label, 1);
    return row;
}

// Upper bounds for the column and row spin boxes; the column boxes start at 0 because 0 means the
// column is not imported.
constexpr int kMaxColumn = 16384; // the widest worksheet
constexpr int kMaxRow = 1048576;

} // namespace

TFmImportQuote::TFmImportQuote(Database &db, QString userId, ICommonFunction *function, QWidget *parent,
                               QuoteSchemeFile schemes)
    : QDialog(parent), db_(db), userId_(std::move(userId)), function_(function), schemes_(std::move(schemes))
{
    setObjectName(QStringLiteral("FmImportQuote"));
    setWindowTitle(QStringLiteral("导入报价文件"));

    LbSchemes = new QListWidget(this);
    LbSchemes->setObjectName(QStringLiteral("LbSchemes"));
    LbSchemes->setMaximumWidth(200);

    EdName = new QLineEdit(this);
    EdName->setObjectName(QStringLiteral("EdName"));
    EdName->setMaxLength(60);
    EdProvNo = new QLineEdit(this);
    EdProvNo->setObjectName(QStringLiteral("EdProvNo"));
    EdProvNo->setMaximumWidth(100);
    EdProvName = new QLineEdit(this);
    EdProvName->setObjectName(QStringLiteral("EdProvName"));
    EdProvName->setReadOnly(true);
    EdProvName->setFocusPolicy(Qt::NoFocus);
    BtnProv = new QToolButton(this);
    BtnProv->setObjectName(QStringLiteral("BtnProv"));
    BtnProv->setText(QStringLiteral("..."));
    BtnProv->setToolTip(QStringLiteral("选择供应商"));
    EdFileName = new QLineEdit(this);
    EdFileName->setObjectName(QStringLiteral("EdFileName"));
    BtnFile = new QToolButton(this);
    BtnFile->setObjectName(QStringLiteral("BtnFile"));
    BtnFile->setText(QStringLiteral("..."));
    BtnFile->setToolTip(QStringLiteral("选择报价文件"));
    // The table index starts at 0 and the start row at 1; valid days reach 3660, with 0 meaning
    // the validity is set later.
    SpTableNo = numberBox(this, QStringLiteral("SpTableNo"), 0, 255);
    SpRowNo = numberBox(this, QStringLiteral("SpRowNo"), 1, kMaxRow);
    SpGoodsId = numberBox(this, QStringLiteral("SpGoodsId"), 0, kMaxColumn);
    SpGoodsName = numberBox(this, QStringLiteral("SpGoodsName"), 0, kMaxColumn);
    SpSpecs = numberBox(this, QStringLiteral("SpSpecs"), 0, kMaxColumn);
    SpUnit = numberBox(this, QStringLiteral("SpUnit"), 0, kMaxColumn);
    SpPrice = numberBox(this, QStringLiteral("SpPrice"), 0, kMaxColumn);
    SpPrice1 = numberBox(this, QStringLiteral("SpPrice1"), 0, kMaxColumn);
    SpPrice2 = numberBox(this, QStringLiteral("SpPrice2"), 0, kMaxColumn);
    SpRemark = numberBox(this, QStringLiteral("SpRemark"), 0, kMaxColumn);
    SpValidDays = numberBox(this, QStringLiteral("SpValidDays"), 0, 3660);

    auto *prov = new QWidget(this);
    auto *provLayout = new QHBoxLayout(prov);
    provLayout->setContentsMargins(0, 0, 0, 0);
    provLayout->addWidget(EdProvNo);
    provLayout->addWidget(BtnProv);
    provLayout->addWidget(EdProvName, 1);
    auto *file = new QWidget(this);
    auto *fileLayout = new QHBoxLayout(file);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addWidget(EdFileName, 1);
    fileLayout->addWidget(BtnFile);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("方案名称:"), EdName);
    form->addRow(QStringLiteral("供应商:"), prov);
    form->addRow(QStringLiteral("报价文件:"), file);
    form->addRow(QStringLiteral("表    序:"), withNote(this, SpTableNo, QStringLiteral("(Excel报价文件中第N个表)")));
    form->addRow(QStringLiteral("起始行:"), SpRowNo);
    const QString columnNote = QStringLiteral("(A列为1,0为不导入)");
    form->addRow(QStringLiteral("物品编号对应列序:"), withNote(this, SpGoodsId, columnNote));
    form->addRow(QStringLiteral("物品名称对应列序:"), SpGoodsName);
    form->addRow(QStringLiteral("规格对应列序:"), SpSpecs);
    form->addRow(QStringLiteral("单位对应列序:"), SpUnit);
    form->addRow(QStringLiteral("定价对应列序:"), SpPrice);
    form->addRow(QStringLiteral("市场调查价对应列序:"), SpPrice1);
    form->addRow(QStringLiteral("供应商报价对应列序:"), SpPrice2);
    form->addRow(QStringLiteral("备注对应列序:"), SpRemark);
    form->addRow(QStringLiteral("有效天数:"), withNote(this, SpValidDays, QStringLiteral("(从导入之日起;0为审核前另行设置)")));

    BtnNew = new QPushButton(QStringLiteral("&N新增"), this);
    BtnEdit = new QPushButton(QStringLiteral("&E修改"), this);
    BtnSave = new QPushButton(QStringLiteral("&S保存"), this);
    BtnImport = new QPushButton(QStringLiteral("导入"), this);
    BtnImportAll = new QPushButton(QStringLiteral("导入所有"), this);
    BtnClose = new QPushButton(QStringLiteral("返回"), this);
    // Pairs each button with its object name; the loop also turns off auto-default, so pressing
    // Enter in a field does not press one of these buttons.
    const std::pair<QPushButton *, const char *> names[] = {{BtnNew, "BtnNew"},       {BtnEdit, "BtnEdit"},
                                                           {BtnSave, "BtnSave"},     {BtnImport, "BtnImport"},
                                                           {BtnImportAll, "BtnImportAll"}, {BtnClose, "BtnClose"}};
    auto *buttons = new QHBoxLayout;
    for (const auto &[button, name] : names) {
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    // The stretch goes after the third button, which sets 新增, 修改 and 保存 apart from the import and
    // close buttons.
    buttons->insertStretch(3);

    LbProgress = new QListWidget(this);
    LbProgress->setObjectName(QStringLiteral("LbProgress"));
    LbProgress->setUniformItemSizes(true);
    LbProgress->setFocusPolicy(Qt::NoFocus);
    LbProgress->setMinimumHeight(140);
    LbProgress->hide();

    auto *right = new QVBoxLayout;
    right->addLayout(form);
    right->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(LbSchemes);
    top->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(LbProgress);
    layout->addLayout(buttons);
    resize(720, 560);

    // A list change loads the scheme only while browsing, and an empty name (for example while the
    // list is cleared) is skipped, so showScheme is never asked for "".
    connect(LbSchemes, &QListWidget::currentTextChanged, this, [this](const QString &name) {
        if (mode_ == Mode::Browse && !name.isEmpty()) showScheme(name);
    });
    // Looks up only a code that was really typed; lookUpProvider resets the modified flag, so
    // leaving the field again without typing neither repeats the lookup nor repeats an error box.
    connect(EdProvNo, &QLineEdit::editingFinished, this, [this] { if (EdProvNo->isModified()) lookUpProvider(); });
    connect(BtnProv, &QToolButton::clicked, this, &TFmImportQuote::pickProvider);
    connect(BtnFile, &QToolButton::clicked, this, &TFmImportQuote::pickFile);
    connect(BtnNew, &QPushButton::clicked, this, &TFmImportQuote::newScheme);
    connect(BtnEdit, &QPushButton::clicked, this, &TFmImportQuote::editScheme);
    connect(BtnSave, &QPushButton::clicked, this, &TFmImportQuote::saveScheme);
    connect(BtnImport, &QPushButton::clicked, this, &TFmImportQuote::importSelected);
    connect(BtnImportAll, &QPushButton::clicked, this, &TFmImportQuote::importAll);
    connect(BtnClose, &QPushButton::clicked, this, &TFmImportQuote::closeDialog);

    // The connections already exist here, so the row 0 that fillSchemeList selects goes through
    // the handler above and fills the fields with the first scheme.
    fillSchemeList();
    setMode(Mode::Browse);
}

QString TFmImportQuote::lastImported() { return lastImportedBill(); }

// The list is cleared first, so when the names cannot be read it stays empty after the error box;
// selecting row 0 then loads that scheme into the fields through the list's change handler.
void TFmImportQuote::fillSchemeList()
{
    LbSchemes->clear();
    try {
        LbSchemes->addItems(schemes_.names());
    } catch (const StoreroomError &e) {
        MsgErrBox(e.message());
    }
    if (LbSchemes->count() > 0) LbSchemes->setCurrentRow(0);
}

// Editing enables the 16 scheme fields and Save, and disables the list and the five other buttons;
// Browse does the opposite, and Edit then also needs a selected scheme.
void TFmImportQuote::setMode(Mode mode)
{
    mode_ = mode;
    const bool editing = mode != Mode::Browse;
    for (QWidget *w : std::initializer_list<QWidget *>{EdName, EdProvNo, BtnProv, EdFileName, BtnFile, SpTableNo, SpRowNo,
                                                       SpGoodsId, SpGoodsName, SpSpecs, SpUnit, SpPrice, SpPrice1, SpPrice2,
                                                       SpRemark, SpValidDays})
        w->setEnabled(editing);
    BtnSave->setEnabled(editing);
    for (QPushButton *b : {BtnNew, BtnEdit, BtnImport, BtnImportAll, BtnClose}) b->setEnabled(!editing);
    BtnEdit->setEnabled(!editing && LbSchemes->currentItem() != nullptr);
    LbSchemes->setEnabled(!editing);
}

// Text fields are trimmed, so a name of spaces counts as empty in saveScheme; spin values are
// taken as they are.
QuoteScheme TFmImportQuote::schemeFromFields() const
{
    QuoteScheme s;
    s.name = EdName->text().trimmed();
    s.provNo = EdProvNo->text().trimmed();
    s.provName = EdProvName->text().trimmed();
    s.fileName = EdFileName->text().trimmed();
    s.tableNo = SpTableNo->value();
    s.rowNo = SpRowNo->value();
    s.goodsIdCol = SpGoodsId->value();
    s.goodsNameCol = SpGoodsName->value();
    s.specsCol = SpSpecs->value();
    s.unitCol = SpUnit->value();
    s.priceCol = SpPrice->value();
    s.price1Col = SpPrice1->value();
    s.price2Col = SpPrice2->value();
    s.remarkCol = SpRemark->value();
    s.validDays = SpValidDays->value();
    return s;
}

// When the read fails, the fields keep what they showed before; the name is then overwritten with
// the list's name, so the name field always matches the selected row.
void TFmImportQuote::showScheme(const QString &name)
{
    QuoteScheme s;
    try {
        s = schemes_.read(name);
    } catch (const StoreroomError &e) {
        MsgErrBox(e.message());
        return;
    }
    s.name = name;
    EdName->setText(s.name);
    EdProvNo->setText(s.provNo);
    EdProvName->setText(s.provName);
    EdFileName->setText(s.fileName);
    const std::pair<QSpinBox *, int> numbers[] = {
        {SpTableNo, s.tableNo},     {SpRowNo, s.rowNo},   {SpGoodsId, s.goodsIdCol}, {SpGoodsName, s.goodsNameCol},
        {SpSpecs, s.specsCol},      {SpUnit, s.unitCol},  {SpPrice, s.priceCol},     {SpPrice1, s.price1Col},
        {SpPrice2, s.price2Col},    {SpRemark, s.remarkCol}, {SpValidDays, s.validDays}};
    for (const auto &[box, value] : numbers) box->setValue(value);
}

// ---- scheme maintenance ------------------------------------------------------

void TFmImportQuote::newScheme()
{
    // Clears the four text fields and puts the default numbers into the spin boxes; the list
    // selection stays as it was until Save selects the saved name.
    const QuoteScheme defaults = QuoteScheme::withDefaults();
    for (QLineEdit *e : {EdName, EdProvNo, EdProvName, EdFileName}) e->clear();
    const std::pair<QSpinBox *, int> numbers[] = {
        {SpTableNo, defaults.tableNo},     {SpRowNo, defaults.rowNo},     {SpGoodsId, defaults.goodsIdCol},
        {SpGoodsName, defaults.goodsNameCol}, {SpSpecs, defaults.specsCol}, {SpUnit, defaults.unitCol},
        {SpPrice, defaults.priceCol},      {SpPrice1, defaults.price1Col}, {SpPrice2, defaults.price2Col},
        {SpRemark, defaults.remarkCol},    {SpValidDays, defaults.validDays}};
    for (const auto &[box, value] : numbers) box->setValue(value);
    setMode(Mode::New);
    EdName->setFocus(Qt::OtherFocusReason);
}

void TFmImportQuote::editScheme()
{
    // Edit starts from the fields as they are, which already show the selected scheme.
    if (!LbSchemes->currentItem()) return;
    setMode(Mode::Edit);
    EdName->setFocus(Qt::OtherFocusReason);
}

bool TFmImportQuote::saveScheme()
{
    // Outside New or Edit there is nothing to save, so the call reports false.
    if (mode_ == Mode::Browse) return false;
    // Resolves the supplier code again, because a keyboard shortcut can reach Save without the
    // field losing focus. An unknown code is cleared there, so the supplier check below then
    // fails; an empty name also gets the supplier's name.
    lookUpProvider();
    const QuoteScheme s = schemeFromFields();
    if (s.name.isEmpty()) {
        MsgErrBox(QStringLiteral("方案名称不能为空."));
        EdName->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (s.provNo.isEmpty()) {
        // A quote without its supplier could never be audited.
        MsgErrBox(QStringLiteral("请选择报价的供应商."));
        EdProvNo->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (s.fileName.isEmpty()) {
        MsgErrBox(QStringLiteral("需要导入的报价文件名为空,请重新设置."));
        EdFileName->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // A write failure leaves the dialog in its editing mode, so the entries can be corrected and
    // saved again.
    try {
        schemes_.write(s);
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("保存导入方案失败!\r") + e.message());
        return false;
    }
    // Browse mode is restored before the selection changes, because the list's handler loads
    // schemes only in Browse.
    setMode(Mode::Browse);
    // MatchFixedString matches the whole name without regard to case. A scheme saved under a name
    // that is already listed reuses that row, and only a new name adds a row.
    QList<QListWidgetItem *> found = LbSchemes->findItems(s.name, Qt::MatchFixedString);
    if (found.isEmpty()) {
        LbSchemes->addItem(s.name);
        found = LbSchemes->findItems(s.name, Qt::MatchFixedString);
    }
    LbSchemes->setCurrentItem(found.value(0));
    // Loaded explicitly because setCurrentItem emits no change when the row was already current,
    // as it is after editing the selected scheme.
    showScheme(s.name);
    // setMode ran while the list might still have been empty (the first scheme ever), which left
    // Edit disabled; now a row is current.
    BtnEdit->setEnabled(true);
    return true;
}

void TFmImportQuote::lookUpProvider()
{
    // The modified flag is cleared before anything else, so a failed lookup does not fire again on
    // the next focus change.
    const QString typed = EdProvNo->text().trimmed();
    EdProvNo->setModified(false);
    if (typed.isEmpty()) {
        EdProvName->clear();
        return;
    }
    try {
        const auto found = BillHeadLookups::find(db_, HeadCodeKind::Provider, typed);
        // An unknown code clears both fields and returns before the name is defaulted, so a scheme
        // name is never taken from a failed lookup.
        if (!found) {
            EdProvNo->clear();
            EdProvName->clear();
            MsgErrBox(QStringLiteral("没有找到供应商[") + typed + QStringLiteral("]!"));
            EdProvNo->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The typed text is replaced by the code as the lookup returns it.
        EdProvNo->setText(found->code.toString());
        EdProvName->setText(found->name);
    } catch (const StoreroomError &e) {
        MsgErrBox(e.message());
    }
    // A lookup error shows its message and still reaches this line. An empty scheme name takes the
    // supplier's name; for example, typing a code whose supplier is found fills both the supplier
    // name and the scheme name.
    if (EdName->text().trimmed().isEmpty()) EdName->setText(EdProvName->text());
}

void TFmImportQuote::pickProvider()
{
    QString code, name;
    // With no common-function object, or when the choice is cancelled, the fields stay unchanged.
    if (!function_ || !function_->SelectProvInfo(code, name)) return;
    EdProvNo->setText(code);
    EdProvName->setText(name);
    if (EdName->text().trimmed().isEmpty()) EdName->setText(name);
}

void TFmImportQuote::pickFile()
{
    // The file dialog opens at the file that QuoteImporter resolves from the current entry; an
    // empty result (cancel) keeps the old name.
    const QString chosen = IInteraction::instance().openFileName(
        QStringLiteral("选择报价文件"), QuoteImporter::resolvedFile(EdFileName->text()),
        QStringLiteral("报价文件 (*.xlsx *.xls *.csv);;Excel File (*.xls *.xlsx);;CSV (*.csv)"));
    if (!chosen.isEmpty()) EdFileName->setText(chosen);
}

// ---- import ------------------------------------------------------------------

bool TFmImportQuote::hasSchemes()
{
    // Shows an error when there is nothing to import, so both import commands stop early on an
    // empty list.
    if (LbSchemes->count() > 0) return true;
    MsgErrBox(QStringLiteral("请先配置要导入的文件参数!"));
    return false;
}

void TFmImportQuote::progress(const QString &text)
{
    // Every line is added, but scrolling and event processing happen at most once per 100 ms. For
    // example, lines at 0, 40, 90 and 130 ms are processed only at 0 (lastRepaint_ starts at 0)
    // and at 130.
    LbProgress->addItem(text);
    // Repaint a few times a second: a long price list must not spend its time drawing.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - lastRepaint_ < 100) return;
    lastRepaint_ = now;
    LbProgress->scrollToBottom();
    // User input is excluded, so clicks and keys are not handled halfway through an import; only
    // pending events such as repaints run.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QuoteImportResult TFmImportQuote::importOne(const QString &name)
{
    LbProgress->show();
    // Each import gets its own importer on the same database, user and scheme file.
    QuoteImporter importer(db_, userId_, schemes_);
    importer.setProgress([this](const QString &text) { progress(text); });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QuoteImportResult result = importer.importScheme(name);
    QApplication::restoreOverrideCursor();
    LbProgress->scrollToBottom();
    // Only a successful import changes the shared bill number; a failed one leaves the earlier
    // value.
    if (result.ok) lastImportedBill() = result.billNo;
    return result;
}

void TFmImportQuote::reportFailure(const QuoteImportResult &result)
{
    MsgErrBox(QStringLiteral("导入方案[%1]失败!\r%2").arg(result.scheme, result.message));
}

void TFmImportQuote::importSelected()
{
    if (mode_ != Mode::Browse || !hasSchemes()) return;
    const QListWidgetItem *item = LbSchemes->currentItem();
    if (!item) {
        MsgErrBox(QStringLiteral("请先选择要导入的方案!"));
        return;
    }
    const QuoteImportResult result = importOne(item->text());
    // A failure gets its own error box, and the closing info box then says only "导入结束!".
    if (!result.ok) reportFailure(result);
    MsginfoBox(result.ok ? QStringLiteral("导入结束!\r报价单[%1]共%2条报价.").arg(result.billNo).arg(result.lineCount)
                         : QStringLiteral("导入结束!"));
}

void TFmImportQuote::importAll()
{
    if (mode_ != Mode::Browse || !hasSchemes()) return;
    QStringList done;
    int failed = 0;
    for (int row = 0; row < LbSchemes->count(); ++row) {
        // Selecting each row in Browse mode loads that scheme into the fields as its import
        // starts, so the window shows which scheme is running.
        LbSchemes->setCurrentRow(row);
        const QuoteImportResult result = importOne(LbSchemes->item(row)->text());
        // Successes are gathered for the summary; each failure is reported at once and counted,
        // and the loop goes on to the next scheme.
        if (result.ok) done << QStringLiteral("%1: 报价单[%2]共%3条").arg(result.scheme, result.billNo).arg(result.lineCount);
        else {
            ++failed;
            reportFailure(result);
        }
    }
    QString summary = QStringLiteral("导入结束!");
    if (!done.isEmpty()) summary += u'\r' + done.join(u'\r');
    if (failed > 0) summary += QStringLiteral("\r%1个方案导入失败.").arg(failed);
    MsginfoBox(summary);
}

void TFmImportQuote::closeDialog()
{
    // Accepts whenever any quote was imported since the program started, even by an earlier
    // dialog; with none it goes through reject.
    if (lastImportedBill().isEmpty()) reject();
    else accept();
}

void TFmImportQuote::reject()
{
    // Any answer other than Yes keeps the dialog open in its editing mode.
    if (mode_ != Mode::Browse && MsgYesnoBox(QStringLiteral("导入方案还没有保存,是否放弃所做的修改?")) != MrYes) return;
    QDialog::reject();
}

bool TFmImportQuote::run(Database &db, const QString &userId, ICommonFunction *function, QWidget *parent)
{
    // The value before the dialog opens is kept, so that an import made in this dialog is detected
    // even if the dialog ends rejected.
    const QString before = lastImportedBill();
    TFmImportQuote dialog(db, userId, function, parent);
    const int result = IInteraction::instance().execDialog(&dialog, [&dialog] { return dialog.exec(); });
    // A quote imported in this dialog is shown however the dialog was closed.
    return result == QDialog::Accepted || lastImportedBill() != before;
}

} // namespace storeroom
