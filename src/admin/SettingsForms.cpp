/*
 * Three editing forms for the settings database. TFmSetting shows company details, stock rules and
 * a start date on three tabs. It loads them with SystemSettings::read when a connection exists and
 * writes them back with SystemSettings::save. Starting the system saves first and then locks
 * several fields, and its third tab clears chosen data groups after a password check and two
 * confirmations. TFmSetBillType lists BillSetting rows in a grid and opens one shared
 * TFmBillTypeEd for new and edited rows; that editor keeps the sequence-number length within the
 * limit of the chosen date format, both while editing and on save.
 */
#include "SettingsForms.h"

#include "AccountSets.h"
#include "AppHome.h"
#include "DataSet.h"
#include "FieldBinder.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "SystemSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace storeroom {

namespace {

// One company field: the settings key, the form label and the edit's maximum length. The column is
// both the key in edits and the key in the map that loadSettings and gather exchange.
struct CompanyField {
    const char *column, *label;
    int width;
};
// The order here is the row order of the company tab; the address box is inserted right after the
// AreaName row.
const CompanyField kCompanyFields[] = {
    {"CodeNo", "公司代码：", 10}, {"cCmpName", "中文名称：", 50}, {"eCmpName", "英文名称：", 60}, {"AreaName", "地区：", 30},
    {"PostCode", "邮编：", 8},    {"Tel", "电话：", 30},          {"Fax", "传真：", 30},          {"principal", "负责人：", 20},
    {"web", "公司主页：", 50},    {"LinkMan", "联系人：", 20},    {"Email", "Email：", 30}};

// QSpinBox clamps anything outside lo..hi, so these bounds are the only values the form can ever
// save.
QSpinBox *spin(QWidget *parent, const QString &name, int lo, int hi)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    return s;
}

} // namespace

// ---- TFmSetting ----------------------------------------------------------------

TFmSetting::TFmSetting(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmSetting"));
    setWindowTitle(QStringLiteral("系统设置"));
    FisDialog = true;
    auto *layout = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    layout->addWidget(pages, 1);

    auto *company = new QWidget(pages);
    auto *companyForm = new QFormLayout(company);
    // Each edit is named "Ed" plus its column and kept in edits under the column, so loadSettings
    // and gather handle all of them in one loop without naming them.
    for (const CompanyField &f : kCompanyFields) {
        auto *e = new QLineEdit(company);
        e->setObjectName(QStringLiteral("Ed") + QLatin1String(f.column));
        e->setMaxLength(f.width);
        edits.insert(QLatin1String(f.column), e);
        companyForm->addRow(QString::fromUtf8(f.label), e);
        // The address is multi-line and kept outside edits, so it is loaded and gathered
        // separately under the key "Address".
        if (QLatin1String(f.column) == QLatin1String("AreaName")) {
            EdAddress = new QPlainTextEdit(company);
            EdAddress->setObjectName(QStringLiteral("EdAddress"));
            EdAddress->setMaximumHeight(48);
            companyForm->addRow(QStringLiteral("公司地址："), EdAddress);
        }
    }
    pages->addTab(company, QStringLiteral("&1 公司信息"));

    auto *stock = new QWidget(pages);
    auto *stockLayout = new QVBoxLayout(stock);
    auto *dayRow = new QHBoxLayout;
    // The range 0..28 keeps the day one that every month has; 0 stands for month end, as the label
    // next to it says.
    SpChkoutDay = spin(stock, QStringLiteral("SpChkoutDay"), 0, 28);
    dayRow->addWidget(new QLabel(QStringLiteral("每月结帐日："), stock));
    dayRow->addWidget(SpChkoutDay);
    dayRow->addWidget(new QLabel(QStringLiteral("(0表示每月月底结帐)"), stock));
    dayRow->addStretch(1);
    stockLayout->addLayout(dayRow);
    CbOut = new QCheckBox(QStringLiteral("是否允许负库存出库"), stock);
    CbOut->setObjectName(QStringLiteral("CbOut"));
    stockLayout->addWidget(CbOut);
    auto *modes = new QGroupBox(QStringLiteral("库存计价方式"), stock);
    auto *modesLayout = new QVBoxLayout(modes);
    // Button ids 0..2 match the number in each caption. loadSettings checks a button by the stored
    // PriceMode id, and gather reads checkedId, which is -1 while no button is checked.
    RgPriceMode = new QButtonGroup(this);
    const QStringList modeNames{QStringLiteral("0.先进先出法"), QStringLiteral("1.后进先出法"), QStringLiteral("2.移动加权平均法")};
    for (int i = 0; i < modeNames.size(); ++i) {
        auto *r = new QRadioButton(modeNames[i], modes);
        r->setObjectName(QStringLiteral("RbPriceMode%1").arg(i));
        RgPriceMode->addButton(r, i);
        modesLayout->addWidget(r);
    }
    stockLayout->addWidget(modes);
    // Builds one row of label, spin box and the "decimals (zero means integer)" note, appended to
    // the stock tab in call order.
    auto placesRow = [stock, stockLayout](const QString &before, QSpinBox *box) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(before, stock));
        row->addWidget(box);
        row->addWidget(new QLabel(QStringLiteral("小数(零表示取整)"), stock));
        row->addStretch(1);
        stockLayout->addLayout(row);
    };
    // Both decimal counts are limited to 0..4 places.
    SpPointLen = spin(stock, QStringLiteral("SpPointLen"), 0, 4);
    SpPointLen2 = spin(stock, QStringLiteral("SpPointLen2"), 0, 4);
    placesRow(QStringLiteral("金额保留"), SpPointLen);
    placesRow(QStringLiteral("单价保留"), SpPointLen2);
    CbAlin = new QCheckBox(QStringLiteral("不足小数位补零"), stock);
    CbAlin->setObjectName(QStringLiteral("CbAlin"));
    stockLayout->addWidget(CbAlin);
    stockLayout->addStretch(1);
    pages->addTab(stock, QStringLiteral("&2 仓库"));

    auto *clear = new QWidget(pages);
    auto *clearLayout = new QVBoxLayout(clear);
    auto *pwRow = new QHBoxLayout;
    EdSuperPasswd = new QLineEdit(clear);
    EdSuperPasswd->setObjectName(QStringLiteral("EdSuperPasswd"));
    EdSuperPasswd->setEchoMode(QLineEdit::Password);
    pwRow->addWidget(new QLabel(QStringLiteral("超级密码(帐套管理密码):"), clear));
    pwRow->addWidget(EdSuperPasswd, 1);
    clearLayout->addLayout(pwRow);
    const QStringList boxNames{QStringLiteral("&1.仓库及部门资料"), QStringLiteral("&2.物品分类"), QStringLiteral("&3.物品资料"),
                               QStringLiteral("&4.库存数据")};
    // The boxes are named CbClear1..CbClear4, and their index order must match the bits array in
    // clearData and the indexes used in linkClearBoxes.
    for (int i = 0; i < boxNames.size(); ++i) {
        auto *b = new QCheckBox(boxNames[i], clear);
        b->setObjectName(QStringLiteral("CbClear%1").arg(i + 1));
        clearBoxes << b;
        clearLayout->addWidget(b);
    }
    auto *note = new QLabel(QStringLiteral("注意：如果清空物品资料或仓库及部门资料，那么进销存数据与库存数据也将被清空。\n"
                                           "清空之前系统会先把整个账套备份到程序目录的 Backup 文件夹。"), clear);
    note->setWordWrap(true);
    clearLayout->addWidget(note);
    auto *clearButton = new QPushButton(QStringLiteral("清空数据"), clear);
    clearButton->setObjectName(QStringLiteral("BtnClear"));
    clearLayout->addWidget(clearButton, 0, Qt::AlignLeft);
    MemoResult = new QPlainTextEdit(clear);
    MemoResult->setObjectName(QStringLiteral("MemoResult"));
    MemoResult->setReadOnly(true);
    clearLayout->addWidget(MemoResult, 1);
    pages->addTab(clear, QStringLiteral("&3 清空数据"));
    // Must run after the loop above, since it indexes clearBoxes 0..3 directly.
    linkClearBoxes();
    connect(clearButton, &QPushButton::clicked, this, [this] { guarded([this] { clearData(); }); });

    auto *bottom = new QHBoxLayout;
    DtStartDate = new QDateEdit(this);
    DtStartDate->setObjectName(QStringLiteral("DtStartDate"));
    DtStartDate->setCalendarPopup(true);
    DtStartDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    bottom->addWidget(new QLabel(QStringLiteral("启用日期："), this));
    bottom->addWidget(DtStartDate);
    bottom->addStretch(1);
    BtnOk = new QPushButton(QStringLiteral("&O.确定"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    auto *cancel = new QPushButton(QStringLiteral("&C.取消"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnStart = new QPushButton(QStringLiteral("&S.系统启用"), this);
    BtnStart->setObjectName(QStringLiteral("BtnStart"));
    bottom->addWidget(BtnOk);
    bottom->addWidget(cancel);
    bottom->addWidget(BtnStart);
    layout->addLayout(bottom);
    connect(BtnOk, &QPushButton::clicked, this, [this] { guarded([this] { saveSettings(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeWithResult(ModalCancel); });
    connect(BtnStart, &QPushButton::clicked, this, [this] { guarded([this] { startSystem(); }); });
    resize(560, 520);
    // Without a connection nothing is read, and the widgets keep their construction defaults.
    if (mainService() && mainService()->GetADOConnection()) loadSettings();
}

void TFmSetting::linkClearBoxes()
{
    // Store-rooms and goods take the stock data along, categories the goods.
    auto follow = [](QCheckBox *from, QCheckBox *to) { connect(from, &QCheckBox::toggled, to, &QCheckBox::setChecked); };
    // Links run one way and also carry unticking. Ticking categories ticks goods, whose own
    // toggled signal then ticks stock, while ticking stock alone ticks nothing else.
    follow(clearBoxes[0], clearBoxes[3]);
    follow(clearBoxes[1], clearBoxes[2]);
    follow(clearBoxes[2], clearBoxes[3]);
}

void TFmSetting::loadSettings()
{
    // An empty map is treated as having no saved values: money gets 2 places, unit price 4, and
    // zero padding is ticked.
    const QVariantMap v = SystemSettings::read(db());
    for (auto it = edits.cbegin(); it != edits.cend(); ++it) it.value()->setText(v.value(it.key()).toString());
    EdAddress->setPlainText(v.value(QStringLiteral("Address")).toString());
    SpChkoutDay->setValue(v.value(QStringLiteral("ChkoutDay")).toInt());
    CbOut->setChecked(v.value(QStringLiteral("bOut")).toInt() != 0);
    // A missing PriceMode reads as 0 and checks the first-in-first-out button; an id with no
    // button leaves the current choice unchanged.
    if (QAbstractButton *b = RgPriceMode->button(v.value(QStringLiteral("PriceMode")).toInt())) b->setChecked(true);
    SpPointLen->setValue(v.isEmpty() ? 2 : v.value(QStringLiteral("pointlen")).toInt());
    SpPointLen2->setValue(v.isEmpty() ? 4 : v.value(QStringLiteral("pointlen2")).toInt());
    CbAlin->setChecked(v.isEmpty() || v.value(QStringLiteral("bAlin")).toInt() != 0);
    // An invalid or missing start date falls back to today's date from IInteraction.
    const QDateTime start = variantToDateTime(v.value(QStringLiteral("StartDate")));
    DtStartDate->setDate(start.isValid() ? start.date() : IInteraction::instance().now().date());
    // Once started, only the start button, start date, closing day and both decimal counts are
    // disabled; the company fields, negative stock, price mode and padding stay editable.
    const bool started = v.value(QStringLiteral("bStart")).toBool();
    BtnStart->setEnabled(!started);
    DtStartDate->setEnabled(!started);
    SpChkoutDay->setEnabled(!started);
    SpPointLen->setEnabled(!started);
    SpPointLen2->setEnabled(!started);
}

QVariantMap TFmSetting::gather() const
{
    QVariantMap v;
    // Texts are trimmed before saving, so entries made only of blanks are saved as empty.
    for (auto it = edits.cbegin(); it != edits.cend(); ++it) v.insert(it.key(), it.value()->text().trimmed());
    v.insert(QStringLiteral("Address"), EdAddress->toPlainText().trimmed());
    v.insert(QStringLiteral("ChkoutDay"), SpChkoutDay->value());
    v.insert(QStringLiteral("bOut"), CbOut->isChecked() ? 1 : 0);
    // PriceMode is left out of the map entirely when no button is checked.
    if (RgPriceMode->checkedId() >= 0) v.insert(QStringLiteral("PriceMode"), RgPriceMode->checkedId());
    v.insert(QStringLiteral("pointlen"), SpPointLen->value());
    v.insert(QStringLiteral("pointlen2"), SpPointLen2->value());
    v.insert(QStringLiteral("bAlin"), CbAlin->isChecked() ? 1 : 0);
    // The date is stored as a date-time at the start of that day.
    v.insert(QStringLiteral("StartDate"), DtStartDate->date().startOfDay());
    return v;
}

void TFmSetting::saveSettings()
{
    try {
        // On a Refusal only the error box is shown, and the success message is skipped.
        SystemSettings::save(db(), gather(), logon().UserID);
    } catch (const Refusal &e) {
        MsgErrBox(e.message());
        return;
    }
    MsginfoBox(QStringLiteral("保存成功!"));
}

void TFmSetting::startSystem()
{
    // Both checks run before the confirmation, so the user is never asked to confirm a start that
    // would be rejected here.
    if (RgPriceMode->checkedId() < 0) {
        MsginfoBox(QStringLiteral("库存计价模式为空!"));
        return;
    }
    if (edits.value(QStringLiteral("cCmpName"))->text().trimmed().isEmpty()) {
        MsginfoBox(QStringLiteral("请输入公司名称!"));
        return;
    }
    if (MsgYesnoBox(QStringLiteral("系统启用后,系统参数将不能再修改,确定启用系统吗?")) != MrYes) return;
    try {
        // The form is saved first so the start acts on what is on screen; reloading afterwards
        // applies the started state to the widgets.
        SystemSettings::save(db(), gather(), logon().UserID);
        SystemSettings::startSystem(db(), logon().UserID);
    } catch (const Refusal &e) {
        MsginfoBox(e.message());
        return;
    }
    loadSettings();
    if (mainService()) mainService()->ShowUseCompany();
}

void TFmSetting::clearData()
{
    // Two separate checks: a manager password must exist at all, and then it must accept the typed
    // text.
    if (!AccountSets::ManagerPassword().isSet()) {
        MsgErrBox(QStringLiteral("还没有设置帐套管理密码,不能清空数据。请先在菜单\"系统/账套管理\"的\"输入帐套密码\"窗口中"
                                 "按\"更改密码\"设置帐套管理密码,再用它清空数据。"));
        return;
    }
    if (!AccountSets::ManagerPassword().accepts(EdSuperPasswd->text())) {
        MsgErrBox(QStringLiteral("超级密码不对,不能清空数据!"));
        return;
    }
    int groups = 0;
    // Maps box index to clear flag; for example, ticking only the fourth box gives groups equal to
    // ClearStock.
    const int bits[] = {SystemSettings::ClearStores, SystemSettings::ClearCategories, SystemSettings::ClearGoods,
                        SystemSettings::ClearStock};
    for (int i = 0; i < clearBoxes.size(); ++i)
        if (clearBoxes[i]->isChecked()) groups |= bits[i];
    // Zero means no box is ticked, so nothing is sent to clearData.
    if (groups == 0) {
        MsginfoBox(QStringLiteral("请选择要清空的数据!"));
        return;
    }
    // Two confirmations in a row; answering anything but Yes to either stops before any work is
    // done.
    if (MsgYesnoBox(QStringLiteral("是否清除数据,注意:数据清除后是不可恢复的!")) != MrYes) return;
    if (MsgYesnoBox(QStringLiteral("真的清空数据？")) != MrYes) return;
    SystemSettings::ClearResult result;
    {
        // The wait indicator lives only in this block. On failure it is ended before the error box
        // opens, and on success it is gone before the results are written.
        ScopedWait wait(QStringLiteral("正在备份并清空数据,请稍候..."));
        try {
            // The backup target is the Backup folder from AppHome; on a StoreroomError the memo is
            // left untouched.
            result = SystemSettings::clearData(db(), logon().connection, groups, logon().UserID,
                                               AppHome::file(QStringLiteral("Backup")));
        } catch (const StoreroomError &e) {
            wait.end();
            MsgErrBox(QStringLiteral("清空数据失败,没有清除任何数据,原因如下:\r") + e.message());
            return;
        }
    }
    // The memo is only ever appended to, so the results of earlier clears in the same session stay
    // above the new ones.
    MemoResult->appendPlainText(QStringLiteral("已备份到: ") + result.backupFile);
    for (const QString &line : std::as_const(result.lines)) MemoResult->appendPlainText(line);
    loadSettings();
}

// ---- TFmBillTypeEd ----------------------------------------------------------------

TFmBillTypeEd::TFmBillTypeEd(QWidget *parent) : TFmBillBaseEd(parent)
{
    setObjectName(QStringLiteral("FmBillTypeEd"));
    setWindowTitle(QStringLiteral("单据编码设置"));
    auto *form = new QFormLayout;
    // A width of 0 leaves QLineEdit's default maximum length in place.
    auto line = [this](const QString &name, int width) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        if (width > 0) e->setMaxLength(width);
        return e;
    };
    EdId = line(QStringLiteral("EdId"), 0);
    // Id and CreateTime are shown but disabled; CreateTime is filled by
    // TFmSetBillType::ActNewExecute for new rows.
    EdId->setEnabled(false);
    EdBillNo = line(QStringLiteral("EdBillNo"), 20);
    EdBillName = line(QStringLiteral("EdBillName"), 50);
    EdCreateTime = line(QStringLiteral("EdCreateTime"), 0);
    EdCreateTime->setEnabled(false);
    EdPreFix = line(QStringLiteral("EdPreFix"), 2);
    CbFormat = new QComboBox(this);
    CbFormat->setObjectName(QStringLiteral("CbFormat"));
    CbFormat->addItems(SystemSettings::billFormats());
    SpSeqNoLen = new QSpinBox(this);
    SpSeqNoLen->setObjectName(QStringLiteral("SpSeqNoLen"));
    // 1..6 is only the starting range; fitSeqNoLen lowers the maximum to the limit of the chosen
    // format.
    SpSeqNoLen->setRange(1, 6);
    CbTable = new QComboBox(this);
    CbTable->setObjectName(QStringLiteral("CbTable"));
    CbTable->setEditable(true);
    CbField = new QComboBox(this);
    CbField->setObjectName(QStringLiteral("CbField"));
    CbField->setEditable(true);
    // The filter lets the field list be refilled each time the mouse enters the box (see
    // eventFilter).
    CbField->installEventFilter(this);
    form->addRow(QStringLiteral("自动编号："), EdId);
    form->addRow(QStringLiteral("单据编号："), EdBillNo);
    form->addRow(QStringLiteral("单据名称："), EdBillName);
    form->addRow(QStringLiteral("创建时间："), EdCreateTime);
    form->addRow(QStringLiteral("编码前缀："), EdPreFix);
    form->addRow(QStringLiteral("编码格式："), CbFormat);
    form->addRow(QStringLiteral("顺序号长度："), SpSeqNoLen);
    form->addRow(QStringLiteral("表名："), CbTable);
    form->addRow(QStringLiteral("字段名："), CbField);
    clientLayout()->addLayout(form);
    auto *help = new QLabel(QStringLiteral(
        "编号由 前缀 + 日期 + 顺序号 组成。前缀{$$}表示由程序在运行时给出前缀。\n"
        "日期可取 YYYYMMDD、YYMMDD 或 YMD(年两位,月日不补零),也可不要日期。\n"
        "用 YYYYMMDD 时顺序号最多4位, 用 YYMMDD 与 YMD 时最多6位。\n"
        "例: 前缀 PR, 格式 YYMMDD, 顺序号长度 4: PR0406260001"), this);
    help->setObjectName(QStringLiteral("LabHelp"));
    help->setWordWrap(true);
    clientLayout()->addWidget(help);
    clientLayout()->addStretch(1);
    // Any change of format, length or table runs fitSeqNoLen again, so the box never keeps a
    // length beyond the current format's limit.
    connect(CbFormat, &QComboBox::currentIndexChanged, this, [this] { fitSeqNoLen(); });
    connect(SpSeqNoLen, &QSpinBox::valueChanged, this, [this] { fitSeqNoLen(); });
    connect(CbTable, &QComboBox::currentTextChanged, this, [this] { fitSeqNoLen(); });
    resize(460, 420);
}

void TFmBillTypeEd::bindControls()
{
    // With no binder nothing is bound. The column names are the ones selected in TFmSetBillType's
    // query.
    if (!binder()) return;
    binder()->bind(EdId, QStringLiteral("Id"));
    binder()->bind(EdBillNo, QStringLiteral("BillNo"));
    binder()->bind(EdBillName, QStringLiteral("BillName"));
    binder()->bind(EdCreateTime, QStringLiteral("CreateTime"));
    binder()->bind(EdPreFix, QStringLiteral("PreFix"));
    binder()->bind(CbFormat, QStringLiteral("BillFormat"));
    binder()->bind(SpSeqNoLen, QStringLiteral("SeqNoLen"));
    binder()->bind(CbTable, QStringLiteral("TableName"));
    binder()->bind(CbField, QStringLiteral("FieldName"));
}

void TFmBillTypeEd::fitSeqNoLen()
{
    // The combo is filled from billFormats, so its index is the style number that SystemSettings
    // expects.
    const int style = CbFormat->currentIndex();
    const int limit = SystemSettings::maxSeqNoLen(style);
    const int fitted = SystemSettings::fitSeqNoLen(style, SpSeqNoLen->value());
    // The value is fitted before the maximum is lowered, and the fitted length is also written
    // into the record being edited. Lowering the maximum alone would clamp only the box and leave
    // the record holding the old length.
    if (fitted != SpSeqNoLen->value()) {
        SpSeqNoLen->setValue(fitted);
        if (dataSet() && dataSet()->isEditing()) dataSet()->setValue(QStringLiteral("SeqNoLen"), fitted);
    }
    SpSeqNoLen->setMaximum(limit);
}

void TFmBillTypeEd::FormShow()
{
    // The base FormShow runs first, then the table list is refreshed; the blocker keeps clear()
    // and the refill from firing currentTextChanged, and the earlier text is put back.
    TFmBillBaseEd::FormShow();
    const QString current = CbTable->currentText();
    if (mainService() && mainService()->GetADOConnection()) {
        // Tables are sorted case-insensitively for display.
        QStringList tables = db().tables();
        tables.sort(Qt::CaseInsensitive);
        const QSignalBlocker block(CbTable);
        CbTable->clear();
        CbTable->addItems(tables);
        CbTable->setCurrentText(current);
    }
}

void TFmBillTypeEd::fillFieldNames()
{
    const QString table = CbTable->currentText().trimmed();
    // Returns early on an empty name, no connection or a table the database does not have, leaving
    // the old list in place.
    if (table.isEmpty() || !mainService() || !mainService()->GetADOConnection() || !db().hasTable(table)) return;
    const QString current = CbField->currentText();
    // Signals are blocked while the list is rebuilt, and the typed text is restored afterwards so
    // a hand-entered name survives.
    const QSignalBlocker block(CbField);
    CbField->clear();
    CbField->addItems(db().columns(table));
    CbField->setCurrentText(current);
}

bool TFmBillTypeEd::eventFilter(QObject *watched, QEvent *event)
{
    // Refreshed on every Enter, so the column list follows whatever table is chosen at that
    // moment; every event still goes on to the base filter.
    if (watched == CbField && event->type() == QEvent::Enter) fillFieldNames();
    return TFmBillBaseEd::eventFilter(watched, event);
}

bool TFmBillTypeEd::DoSave(QString &msg)
{
    // Commits the controls to the record, then derives BillStyle from where the BillFormat text
    // sits in billFormats (-1 if it is not one of them), and refits SeqNoLen for that style before
    // the base save.
    if (dataSet() && dataSet()->isEditing()) {
        binder()->commit();
        const int style = SystemSettings::billFormats().indexOf(dataSet()->text(QStringLiteral("BillFormat")));
        dataSet()->setValue(QStringLiteral("BillStyle"), style);
        dataSet()->setValue(QStringLiteral("SeqNoLen"),
                            SystemSettings::fitSeqNoLen(style, int(dataSet()->integer(QStringLiteral("SeqNoLen")))));
    }
    return TFmBillBaseEd::DoSave(msg);
}

// ---- TFmSetBillType ------------------------------------------------------------------

TFmSetBillType::TFmSetBillType(QWidget *parent) : TFmBillBaseFmEx(parent)
{
    setObjectName(QStringLiteral("FmSetBillType"));
    setWindowTitle(QStringLiteral("单据编码设置"));
    DBGrid = new TDBGridehEx(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    clientLayout()->addWidget(DBGrid);
    // The grid is loaded only when AdsMain exists; without it the grid stays empty.
    if (AdsMain) {
        ScopedWait wait(QStringLiteral("正在进入单据类别设置..."));
        AdsMain->setSql(QStringLiteral("select Id, BillNo, BillName, BillFormat, SeqNoLen, PreFix, BillStyle, TableName, "
                                       "FieldName, CreateTime from BillSetting order by Id, BillNo"));
        SetUniqueTable(QStringLiteral("BillSetting"));
        AdsMain->open();
        const QStringList captions{QStringLiteral("自动编号"), QStringLiteral("单据编号"), QStringLiteral("单据名称"),
                                   QStringLiteral("编码格式"), QStringLiteral("顺序号长度"), QStringLiteral("编码前缀"),
                                   QStringLiteral("编码样式"), QStringLiteral("表名"), QStringLiteral("字段名"),
                                   QStringLiteral("创建时间")};
        // Captions are assigned by position and match the order of the select list; the loop stops
        // at whichever is shorter, the captions or the fields.
        for (int i = 0; i < captions.size() && i < AdsMain->fieldCount(); ++i) AdsMain->field(i).caption = captions[i];
        // Marks BillNo as required; notifyFieldsChanged then passes the new captions and flag on
        // before the grid is attached.
        AdsMain->field(QStringLiteral("BillNo")).required = true;
        AdsMain->notifyFieldsChanged();
        DBGrid->setDataSet(AdsMain);
    }
    setDbgrid({DBGrid}, {QStringLiteral("单据设置")});
    SetGridFooter(DBGrid, {QStringLiteral("BillNo"), QStringLiteral("BillName")}, {5, 3});
    resize(820, 420);
}

TFmBillTypeEd *TFmSetBillType::editDialog()
{
    // Created on first use and reused for every later new or edit. It shares AdsMain and the
    // unique table, and bindControls runs only after setDataSet.
    if (!dialog_) {
        dialog_ = new TFmBillTypeEd;
        dialog_->setDataSet(AdsMain);
        dialog_->FsUniqueTable = FsUniqueTable;
        dialog_->bindControls();
    }
    return dialog_;
}

void TFmSetBillType::runEditDialog()
{
    // Opens only when the base action left AdsMain editing; if it did not, the dialog is not
    // shown.
    if (!AdsMain || !AdsMain->isEditing()) return;
    editDialog()->showModal();
    // An edit still open when the dialog closes is cancelled, so closing without saving discards
    // the changes; the footers are then recounted.
    if (AdsMain->isEditing()) AdsMain->cancel();
    DBGrid->recalculateFooters();
}

void TFmSetBillType::ActNewExecute()
{
    TFmBillBaseFmEx::ActNewExecute();
    if (AdsMain && AdsMain->isEditing()) {
        // Defaults for a new row: the current time, a length of 4 and the second bill format.
        // value(1) gives an empty string if billFormats has fewer than two entries.
        AdsMain->setValue(QStringLiteral("CreateTime"), IInteraction::instance().now(), DataSet::Notify::No);
        AdsMain->setValue(QStringLiteral("SeqNoLen"), 4, DataSet::Notify::No);
        AdsMain->setValue(QStringLiteral("BillFormat"), SystemSettings::billFormats().value(1), DataSet::Notify::No);
    }
    runEditDialog();
}

void TFmSetBillType::ActEditExecute()
{
    // Editing goes through the same shared dialog as a new row, after the base action has started
    // the edit.
    TFmBillBaseFmEx::ActEditExecute();
    runEditDialog();
}

} // namespace storeroom
