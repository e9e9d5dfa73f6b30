/*
 * Builds three supplier windows: an edit dialog whose controls are bound by object name to the
 * supplier data set, a supplier list that can also act as a picker with a search box, and a tree
 * picker over table Area. The list reads Provider left-joined with Area, so each row carries its
 * area name, and a change of AreaNo fetches that name again. Deleting is refused when
 * MasterDataRules::providerInUse gives a reason. The two Select methods turn off delete-on-close
 * before showing the window modally, so the chosen row can still be read after the window closes.
 */
#include "ProviderForm.h"

#include "CodeTree.h"
#include "DataSet.h"
#include "DataSetServices.h"
#include "FieldBinder.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "MasterDataRules.h"
#include "MessageBoxes.h"
#include "TreeListForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace storeroom {

namespace {
// The "where 1=1" lets openWith append conditions that each start with " and " without checking
// for an existing where clause; the order by is appended after them.
const QString kProviderSql =
    QStringLiteral("select p.*, a.Name AreaName from Provider p left join Area a on p.AreaNo = a.AreaNo where 1=1");
} // namespace

// ---- supplier dialog --------------------------------------------------------

TFmProviderEd::TFmProviderEd(QWidget *parent) : TFmBillBaseEd(parent)
{
    setObjectName(QStringLiteral("FmProviderEd"));
    setWindowTitle(QStringLiteral("供应商资料编辑"));
    auto *form = new QFormLayout;
    // Each control gets the object name that bindControls later finds it by; a max of 0 leaves
    // Qt's default length limit in place.
    auto line = [this](const char *name, int max = 0) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        if (max > 0) e->setMaxLength(max);
        return e;
    };
    form->addRow(QStringLiteral("供应商编号:"), line("EdProvNo", 20));
    form->addRow(QStringLiteral("供应商名："), line("EdProvCName", 200));
    form->addRow(QStringLiteral("英文名称:"), line("EdProvEName", 200));
    auto *areaRow = new QHBoxLayout;
    areaRow->addWidget(line("EdAreaNo"));
    auto *areaButton = new QToolButton(this);
    areaButton->setObjectName(QStringLiteral("BtnArea"));
    areaButton->setText(QStringLiteral("..."));
    areaRow->addWidget(areaButton);
    auto *areaName = line("EdAreaName");
    areaName->setReadOnly(true);
    areaRow->addWidget(areaName, 1);
    form->addRow(QStringLiteral("地区："), areaRow);
    form->addRow(QStringLiteral("开户银行:"), line("EdBank", 30));
    form->addRow(QStringLiteral("银行帐号:"), line("EdAccountNo", 40));
    form->addRow(QStringLiteral("地址:"), line("EdAddress", 50));
    form->addRow(QStringLiteral("联系人:"), line("EdLinkMan", 20));
    form->addRow(QStringLiteral("电话:"), line("Edtelno", 50));
    form->addRow(QStringLiteral("手机:"), line("Edmobile", 50));
    form->addRow(QStringLiteral("结帐方式:"), line("Edpayway", 30));
    // EdAccept and EdPay are kept as members because DisplayInfo switches their read-only state on
    // each row change.
    EdAccept = line("EdAccept");
    EdPay = line("EdPay");
    form->addRow(QStringLiteral("期初应收款：                       元"), EdAccept);
    form->addRow(QStringLiteral("期初应付款：                        元"), EdPay);
    form->addRow(QStringLiteral("备注:"), line("EdRemark", 50));
    auto *use = new QCheckBox(QStringLiteral("资料有效"), this);
    use->setObjectName(QStringLiteral("CkbUse"));
    form->addRow(QString(), use);
    form->addRow(QStringLiteral("创建时间:"), line("EdCreateTime"));
    form->addRow(QStringLiteral("资料创建:"), line("EdCreater"));
    clientLayout()->addLayout(form);
    clientLayout()->addStretch(1);
    connect(areaButton, &QToolButton::clicked, this, [this] { guarded([this] { edAreaNoButtonClick(); }); });
    resize(480, 560);
}

// Pairs each control's object name with a data-set field; a control that is not found is skipped,
// and nothing is bound when there is no binder. The currentRowChanged connection makes DisplayInfo
// run again on every row move.
void TFmProviderEd::bindControls()
{
    if (!binder()) return;
    static const QList<QPair<const char *, const char *>> pairs{
        {"EdProvNo", "ProvNo"},   {"EdProvCName", "ProvCName"}, {"EdProvEName", "ProvEName"}, {"EdAreaNo", "AreaNo"},
        {"EdAreaName", "AreaName"}, {"EdBank", "Bank"},         {"EdAccountNo", "AccountNo"}, {"EdAddress", "Address"},
        {"EdLinkMan", "LinkMan"}, {"Edtelno", "telno"},         {"Edmobile", "mobile"},       {"Edpayway", "payway"},
        {"EdAccept", "Accept"},   {"EdPay", "Pay"},             {"EdRemark", "Remark"},       {"CkbUse", "bUse"},
        {"EdCreateTime", "CreateTime"}, {"EdCreater", "Creater"},
    };
    for (const auto &[control, field] : pairs)
        if (auto *w = findChild<QWidget *>(QString::fromLatin1(control))) binder()->bind(w, QString::fromLatin1(field));
    if (DataSet *ds = dataSet()) connect(ds, &DataSet::currentRowChanged, this, [this] { DisplayInfo(); });
}

void TFmProviderEd::DisplayInfo()
{
    // Opening balances are fixed once flagged (the binder follows the fields' read-only flags).
    const bool fixed = dataSet() && dataSet()->flag(QStringLiteral("bFlag"));
    // The widgets and the data-set fields are switched together: with bFlag set, Accept and Pay
    // are locked both for typing and in the data set, and with it clear both are unlocked again.
    EdAccept->setReadOnly(fixed);
    EdPay->setReadOnly(fixed);
    // New rows get bFlag 0 from the list's new-record handler, so their opening balances stay
    // editable.
    if (DataSet *ds = dataSet(); ds && fixed) {
        ds->field(QStringLiteral("Accept")).readOnly = true;
        ds->field(QStringLiteral("Pay")).readOnly = true;
    } else if (ds) {
        ds->field(QStringLiteral("Accept")).readOnly = false;
        ds->field(QStringLiteral("Pay")).readOnly = false;
    }
    // Refreshing after the flags change lets the bound controls show the new read-only state at
    // once.
    if (binder()) binder()->refresh();
}

void TFmProviderEd::edAreaNoButtonClick()
{
    DataSet *ds = dataSet();
    ICommonFunction *f = function();
    if (!ds || !f) return;
    // Editing is started first; when the data set still is not editing afterwards, the method
    // returns before opening the area picker.
    EnsureEditing();
    if (!ds->isEditing()) return;
    int area = 0;
    QString name;
    if (!f->SelectAreaInfo(area, name)) return;
    // AreaNo is written with the default notification, while AreaName is written with Notify::No,
    // so storing the name does not run field-change handlers again.
    ds->setValue(QStringLiteral("AreaNo"), area);
    ds->setValue(QStringLiteral("AreaName"), name, DataSet::Notify::No);
}

// ---- supplier list ----------------------------------------------------------

TFmProvider::TFmProvider(QWidget *parent) : TFmBillBaseFmEx(parent)
{
    setObjectName(QStringLiteral("FmProvider"));
    setWindowTitle(QStringLiteral("供应商资料管理"));
    ActSearch->setModuleFile(QStringLiteral("Baseinfo.bpl;TFmQueryProvider"));
    FQuerySql = kProviderSql;
    auto *searchRow = new QHBoxLayout;
    labSearch = new QLabel(QStringLiteral("输入过滤条件:"), this);
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setToolTip(QStringLiteral("请输入供应编号、名称、联系人、电话后回车！"));
    edSearch->installEventFilter(this);
    searchRow->addWidget(labSearch);
    searchRow->addWidget(edSearch, 1);
    clientLayout()->addLayout(searchRow);
    DbgProvider = new TDBGridehEx(this);
    DbgProvider->setObjectName(QStringLiteral("DbgProvider"));
    DbgProvider->installEventFilter(this);
    clientLayout()->addWidget(DbgProvider);
    // The search row stays hidden until setPicking runs or FormShow sees bSelect.
    labSearch->hide();
    edSearch->hide();
    connect(edSearch, &QLineEdit::textEdited, this, [this] { guarded([this] { edSearchChange(); }); });
    // In picking mode a double-click accepts the current row; otherwise it opens the edit action,
    // but only when that action is enabled.
    connect(DbgProvider, &QAbstractItemView::doubleClicked, this, [this] {
        if (bSelect) closeWithResult(ModalOk);
        else if (ActEdit->isEnabled()) ActEdit->trigger();
    });
    if (AdsMain) {
        ScopedWait wait(QStringLiteral("正在进入供应商资料管理系统..."));
        AdsMain->setSql(kProviderSql + QStringLiteral(" order by p.ProvNo"));
        SetUniqueTable(QStringLiteral("Provider"));
        AdsMain->open();
        // AreaName comes from the joined Area table and the other two are record bookkeeping, so
        // none of the three is typed into.
        for (const char *f : {"AreaName", "Creater", "CreateTime"}) AdsMain->field(QString::fromLatin1(f)).readOnly = true;
        // New rows start with bFlag 0, which keeps their opening balances editable in DisplayInfo.
        AdsMain->addOnNewRecord([](DataSet &ds) { ds.setValue(QStringLiteral("bFlag"), 0, DataSet::Notify::No); });
        // A cleared AreaNo is left alone; for any other value the area name is looked up, and an
        // unknown number shows an error and keeps the previous AreaName.
        AdsMain->onFieldChange(QStringLiteral("AreaNo"), [this](DataSet &ds, const QString &) {
            if (ds.isNull(QStringLiteral("AreaNo"))) return;
            const auto row = db().selectOne(QStringLiteral("select Name from Area where AreaNo = ?"), {ds.integer(QStringLiteral("AreaNo"))});
            if (row) ds.setValue(QStringLiteral("AreaName"), row->text(QStringLiteral("Name")), DataSet::Notify::No);
            else MsgErrBox(QStringLiteral("没有找到相应的地区资料"));
        });
        DbgProvider->setDataSet(AdsMain);
    }
    setDbgrid({DbgProvider}, {QStringLiteral("供应商资料")});
    SetGridFooter(DbgProvider, {QStringLiteral("ProvNo"), QStringLiteral("ProvCName")}, {5, 3});
    resize(900, 520);
}

void TFmProvider::FormShow()
{
    TFmBillBaseFmEx::FormShow();
    if (AdsMain && AdsMain->isOpen()) {
        try {
            // A StoreroomError while loading the Provider field properties is ignored, so the list
            // still shows with its default field settings.
            DataSetServices::loadFieldProperty({QStringLiteral("Provider")}, {AdsMain});
        } catch (const StoreroomError &) {
        }
        AdsMain->notifyFieldsChanged();
    }
    // The search row is shown only in picking mode, and focus goes there so the user can type at
    // once.
    labSearch->setVisible(bSelect);
    edSearch->setVisible(bSelect);
    if (bSelect) edSearch->setFocus();
}

void TFmProvider::setPicking()
{
    // Must run before the window is shown: FormShow, the double-click handler and eventFilter all
    // read bSelect.
    bSelect = true;
    FisDialog = true;
    setWindowTitle(QStringLiteral("选择供应商..."));
    labSearch->show();
    edSearch->show();
}

// Reloads the list from the database. An empty filter gives all suppliers; otherwise the escaped
// text is wrapped in % and bound five times, once per column, using the dialect's case-insensitive
// like. For example, the filter abc binds the pattern %abc% against ProvNo, ProvCName, ProvEName,
// LinkMan and telno.
void TFmProvider::openWith(const QString &filter)
{
    if (!AdsMain) return;
    QString sql = kProviderSql;
    QVariantList params;
    if (!filter.isEmpty()) {
        const QString like = db().dialect().likeNoCase();
        const QString pattern = u'%' + SqlDialect::escapeLike(filter) + u'%';
        sql += QStringLiteral(" and (p.ProvNo %1 ? escape '\\' or p.ProvCName %1 ? escape '\\' or p.ProvEName %1 ? escape '\\' "
                              "or p.LinkMan %1 ? escape '\\' or p.telno %1 ? escape '\\')").arg(like);
        params = {pattern, pattern, pattern, pattern, pattern};
    }
    // The data set is closed before its SQL is replaced and then reopened; footers are
    // recalculated because the row count may have changed.
    AdsMain->close();
    AdsMain->setSql(sql + QStringLiteral(" order by p.ProvNo"), params);
    AdsMain->open();
    DbgProvider->recalculateFooters();
}

// Type-ahead over the rows already loaded, with no new query. Columns are scanned in turn, so all
// ProvNo values are checked before any ProvCName value: typing ab lands on a row whose ProvNo is
// AB01 even if an earlier row has a name starting with ab. When nothing matches, the current row
// stays where it was. An empty box reloads the full list, which undoes a narrowing done with
// Enter.
void TFmProvider::edSearchChange()
{
    if (!AdsMain) return;
    const QString text = edSearch->text().trimmed();
    if (text.isEmpty()) {
        openWith(QString());
        return;
    }
    for (const char *column : {"ProvNo", "ProvCName", "LinkMan"}) {
        const int f = AdsMain->fieldIndex(QString::fromLatin1(column));
        for (int r = 0; f >= 0 && r < AdsMain->rowCount(); ++r)
            if (AdsMain->valueAt(r, f).toString().startsWith(text, Qt::CaseInsensitive)) {
                AdsMain->moveTo(r);
                return;
            }
    }
}

// When exactly one row is left, Enter accepts it; otherwise the list is narrowed to the typed text
// and focus returns to the box, so a second Enter can accept once a single row remains.
void TFmProvider::edSearchReturn()
{
    if (!AdsMain) return;
    if (AdsMain->rowCount() == 1) {
        closeWithResult(ModalOk);
        return;
    }
    openWith(edSearch->text().trimmed());
    edSearch->setFocus();
}

bool TFmProvider::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && AdsMain) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == edSearch) {
            if (enter) {
                guarded([this] { edSearchReturn(); });
                return true;
            }
            // The "|| true" makes Down and Up count as handled even when the row cannot move past
            // the end of the data.
            if (key == Qt::Key_Down) return AdsMain->next() || true;
            if (key == Qt::Key_Up) return AdsMain->prior() || true;
        } else if (watched == DbgProvider && bSelect && enter) {
            closeWithResult(ModalOk);
            return true;
        }
    }
    return TFmBillBaseFmEx::eventFilter(watched, event);
}

void TFmProvider::ActNewExecute()
{
    TFmBillBaseFmEx::ActNewExecute();
    // After the base action, the edit dialog is run on AdsMain for the Provider table; footers are
    // recalculated afterwards because a row may have been added.
    runEditDialog(dialog_, AdsMain, FsUniqueTable);
    DbgProvider->recalculateFooters();
}

void TFmProvider::ActEditExecute()
{
    TFmBillBaseFmEx::ActEditExecute();
    runEditDialog(dialog_, AdsMain, FsUniqueTable);
}

void TFmProvider::ActDeleteExecute()
{
    // The in-use check runs only when there is a current row; any non-empty reason is shown and
    // the deletion is abandoned before the base delete runs.
    if (AdsMain && !AdsMain->isEmpty()) {
        const QString reason = MasterDataRules::providerInUse(db(), AdsMain->text(QStringLiteral("ProvNo")));
        if (!reason.isEmpty()) {
            MsgErrBox(reason);
            return;
        }
    }
    TFmBillBaseFmEx::ActDeleteExecute();
    DbgProvider->recalculateFooters();
}

bool TFmProvider::SelectProvInfo(QString &provNo, QString &provName)
{
    // Delete-on-close is turned off so the window and AdsMain still exist after showModal returns.
    // Returns false on cancel or when the list is empty.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setPicking();
    if (showModal() != ModalOk || !AdsMain || AdsMain->isEmpty()) return false;
    provNo = AdsMain->text(QStringLiteral("ProvNo"));
    provName = AdsMain->text(QStringLiteral("ProvCName"));
    return true;
}

// ---- area picker -------------------------------------------------------------

TFmSelectAreaInfo::TFmSelectAreaInfo(QWidget *parent) : TSelectFmBillBaseFm(parent)
{
    setObjectName(QStringLiteral("FmSelectAreaInfo"));
    setWindowTitle(QStringLiteral("选择地区"));
    tvAreaNo = new QTreeWidget(this);
    tvAreaNo->setObjectName(QStringLiteral("tvAreaNo"));
    tvAreaNo->setHeaderHidden(true);
    clientLayout()->addWidget(tvAreaNo);
    // The search and layout actions are hidden because the tree has no grid to search or lay out.
    ActSearch->setVisible(false);
    ActLayout->setVisible(false);
    connect(tvAreaNo, &QTreeWidget::itemDoubleClicked, this, [this] { ActExit->trigger(); });
    ScopedWait wait(QStringLiteral("正在进入选择地区资料..."));
    // The tree is filled once in the constructor; SelectAreaInfo shows whatever was loaded then.
    FillTreeInfo();
    resize(360, 480);
}

void TFmSelectAreaInfo::FillTreeInfo()
{
    // Clearing first keeps a second call from adding duplicate nodes; without a main form or
    // connection, the tree stays empty.
    tvAreaNo->clear();
    if (!FIMainForm || !FIMainForm->GetADOConnection()) return;
    CodeTree::fillAreas(tvAreaNo, db().select(QStringLiteral("select AreaNo, Parentid, Name from Area order by Parentid, AreaNo")));
}

// Accepts only a tree item that carries data. The code goes through QString::toInt, so a code that
// is not a number yields 0.
bool TFmSelectAreaInfo::SelectAreaInfo(int &areaNo, QString &name)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    FisDialog = true;
    if (showModal() != ModalOk) return false;
    QTreeWidgetItem *item = tvAreaNo->currentItem();
    if (!CodeTree::hasData(item)) return false;
    areaNo = CodeTree::code(item).toInt();
    name = CodeTree::name(item);
    return true;
}

} // namespace storeroom
