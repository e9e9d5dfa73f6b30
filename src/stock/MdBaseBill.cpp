#include "MdBaseBill.h"

#include "AccountingPeriod.h"
#include "DataSetServices.h"
#include "GoodsDropDown.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace storeroom {
namespace {

const QString kTrans = QStringLiteral("bTrans");

QVBoxLayout *panelLayout(QWidget *panel)
{
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    return layout;
}

} // namespace

TMdFmBaseBill::TMdFmBaseBill(QWidget *parent) : TfmBillBasefm(parent)
{
    setObjectName(QStringLiteral("MdFmBaseBill"));
    setWindowTitle(QStringLiteral("主从表单据基类"));
    if (FIMainForm && FIMainForm->GetADOConnection()) {
        Database &d = *FIMainForm->GetADOConnection();
        AdsMaster = new DataSet(d, this);
        AdsMaster->setObjectName(QStringLiteral("AdsMaster"));
        AdsDetail = new DataSet(d, this);
        AdsDetail->setObjectName(QStringLiteral("AdsDetail"));
        AdsMaster->setGate(EditModeGate::billMaster([this] { return FEditModes; }));
        AdsDetail->setGate(EditModeGate::billDetail([this] { return FEditModes; }));
        AdsMaster->addOnNewRecord([this](DataSet &ds) {
            if (ds.hasField(QStringLiteral("Creater"))) ds.setValue(QStringLiteral("Creater"), logon().UserID, DataSet::Notify::No);
            if (ds.hasField(QStringLiteral("CreateTime")))
                ds.setValue(QStringLiteral("CreateTime"), IInteraction::instance().now(), DataSet::Notify::No);
            if (ds.hasField(kTrans)) ds.setValue(kTrans, false, DataSet::Notify::No);
        });
        AdsDetail->addOnNewRecord([this](DataSet &ds) {
            if (LinkMainField.isEmpty()) return;
            const QVariant link = AdsMaster->value(LinkMainField);
            if (link.toString().trimmed().isEmpty()) {
                MsgErrBox(QStringLiteral("请先录入主表信息!"));
                throw Refusal(QStringLiteral("请先录入主表信息!"));
            }
            ds.setValue(LinkMainField, link, DataSet::Notify::No);
        });
        AdsDetail->addBeforePost([this](DataSet &ds) {
            if (FEditModes == EmPost) return true; // the save checks the head and lines itself
            QString msg;
            if (DataSetServices::CheckField(ds, msg)) MsginfoBox(msg);
            return true;
        });
        connect(AdsMaster, &DataSet::currentRowChanged, this, [this] {
            if (FEditModes == EmPost) return;
            reloadDetail();
            UpdateActions();
            MasterScrolled();
        });
        connect(AdsMaster, &DataSet::stateChanged, this, [this] { UpdateActions(); });
    }
    createBillActions();

    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    MdToolBar = new QToolBar(QStringLiteral("工具条"), this);
    MdToolBar->setObjectName(QStringLiteral("MdToolBar"));
    MdToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    MdToolBar->setMovable(false);
    for (QAction *a : {static_cast<QAction *>(ActNew), static_cast<QAction *>(ActEdit), static_cast<QAction *>(ActDelete),
                       ActSave, ActCancel, static_cast<QAction *>(ActAudit), static_cast<QAction *>(ActUnAudit)})
        MdToolBar->addAction(a);
    MdToolBar->addSeparator();
    for (QAction *a : {ActInsertSub, ActDeleteSub}) MdToolBar->addAction(a);
    MdToolBar->addSeparator();
    for (QAction *a : {ActFirst, ActPri, ActNext, ActLast}) MdToolBar->addAction(a);
    MdToolBar->addSeparator();
    for (QAction *a : {static_cast<QAction *>(ActSearch), static_cast<QAction *>(ActPrintFromFile), ActOther, ActExit})
        MdToolBar->addAction(a);
    frame->addWidget(MdToolBar);
    PanelMaster = new QWidget(this);
    PanelMaster->setObjectName(QStringLiteral("PanelMaster"));
    masterLayout_ = panelLayout(PanelMaster);
    PanelDetail = new QWidget(this);
    PanelDetail->setObjectName(QStringLiteral("PanelDetail"));
    detailLayout_ = panelLayout(PanelDetail);
    PanelFoot = new QWidget(this);
    PanelFoot->setObjectName(QStringLiteral("PanelFoot"));
    footLayout_ = panelLayout(PanelFoot);
    frame->addWidget(PanelMaster);
    frame->addWidget(PanelDetail, 1);
    frame->addWidget(PanelFoot);
    StatusBar = new QStatusBar(this);
    MdStatuePanel1 = new QLabel(this);
    MdStatuePanel1->setObjectName(QStringLiteral("MdStatuePanel1"));
    MdStatuePanel2 = new QLabel(this);
    MdStatuePanel2->setObjectName(QStringLiteral("MdStatuePanel2"));
    lblstatus = new QLabel(this);
    lblstatus->setObjectName(QStringLiteral("lblstatus"));
    StatusBar->addWidget(MdStatuePanel1);
    StatusBar->addWidget(MdStatuePanel2, 1);
    StatusBar->addPermanentWidget(lblstatus);
    frame->addWidget(StatusBar);

    MdPopMenuOther = new QMenu(this);
    MdPopMenuOther->addAction(ActRefresh);
    MdPopMenuOther->addAction(ActExportData);
    MdPopMenuOther->addAction(ActLayout);
    MdPopMenuPrint = new QMenu(this);
    MdPopMenuPrint->addAction(ActPrintFromFile);
    MdPopMenuPrint->addAction(ActReportDesign);
    resize(900, 600);
}

void TMdFmBaseBill::createBillActions()
{
    auto plain = [this](const QString &name, const QString &caption, const QString &hint) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        a->setToolTip(hint);
        addAction(a);
        return a;
    };
    auto guardedConnect = [this](QAction *a, const std::function<void()> &work) {
        connect(a, &QAction::triggered, this, [this, work] { guarded(work); });
    };
    ActNew->setText(QStringLiteral("&A新增"));
    ActNew->setToolTip(QStringLiteral("新增单据"));
    ActEdit->setToolTip(QStringLiteral("修改单据"));
    ActDelete->setToolTip(QStringLiteral("删除单据"));
    ActSearch->setToolTip(QStringLiteral("查找单据"));
    ActPrintFromFile->setToolTip(QStringLiteral("打印报表"));
    ActReportDesign->setToolTip(QStringLiteral("报表设计"));
    ActExportData->setToolTip(QStringLiteral("导出当前数据"));
    ActLayout->setToolTip(QStringLiteral("字段排列"));
    ActRefresh->setToolTip(QStringLiteral("刷新记录"));
    ActOther->setToolTip(QStringLiteral("数据导出\r\n字段排列\r\n刷新记录"));
    ActExit->setToolTip(QStringLiteral("退出"));
    ActSave = plain(QStringLiteral("ActSave"), QStringLiteral("&S保存"), QStringLiteral("保存当前数据"));
    ActCancel = plain(QStringLiteral("ActCancel"), QStringLiteral("&C取消"), QStringLiteral("取消"));
    ActFirst = plain(QStringLiteral("ActFirst"), QStringLiteral("&F首条"), QStringLiteral("第一条单据"));
    ActPri = plain(QStringLiteral("ActPri"), QStringLiteral("&U上条"), QStringLiteral("移到上一条单据"));
    ActNext = plain(QStringLiteral("ActNext"), QStringLiteral("&N下条"), QStringLiteral("移到下一条单据"));
    ActLast = plain(QStringLiteral("ActLast"), QStringLiteral("&L末条"), QStringLiteral("最后一条单据"));
    ActInsertSub = plain(QStringLiteral("ActInsertSub"), QStringLiteral("&I增行"), QStringLiteral("插入明细项目"));
    ActDeleteSub = plain(QStringLiteral("ActDeleteSub"), QStringLiteral("&M删行"), QStringLiteral("删除明细项目"));
    ActAudit = new TxAction(QStringLiteral("审核"), Priv::Audit, this);
    ActAudit->setObjectName(QStringLiteral("ActAudit"));
    ActAudit->setToolTip(QStringLiteral("审核当前单据"));
    addAction(ActAudit);
    ActUnAudit = new TxAction(QStringLiteral("反审核"), Priv::UnAuditAll, this);
    ActUnAudit->setObjectName(QStringLiteral("ActUnAudit"));
    ActUnAudit->setToolTip(QStringLiteral("反审核当前单据"));
    addAction(ActUnAudit);
    ActAudit->setEnabled(false);
    ActUnAudit->setEnabled(false);

    guardedConnect(ActSave, [this] { ActSaveExecute(); });
    guardedConnect(ActCancel, [this] { ActCancelExecute(); });
    guardedConnect(ActFirst, [this] { navigate(0); });
    guardedConnect(ActPri, [this] { navigate(1); });
    guardedConnect(ActNext, [this] { navigate(2); });
    guardedConnect(ActLast, [this] { navigate(3); });
    guardedConnect(ActInsertSub, [this] { ActInsertSubExecute(); });
    guardedConnect(ActDeleteSub, [this] { ActDeleteSubExecute(); });
    guardedConnect(ActAudit, [this] { ActAuditExecute(); });
    guardedConnect(ActUnAudit, [this] { ActUnAuditExecute(); });
}

void TMdFmBaseBill::setEditModes(TEditModes mode)
{
    FEditModes = mode;
    if (FIMainForm) FIMainForm->SetEditModes(mode);
}

// ---- registration and showing ------------------------------------------------

void TMdFmBaseBill::registerBill()
{
    if (!AdsMaster || !AdsDetail) return;
    if (!FsUniqueTable.isEmpty()) AdsMaster->setUpdateTable(FsUniqueTable);
    if (!DetailUniqueTable.isEmpty()) AdsDetail->setUpdateTable(DetailUniqueTable);
    if (FBStock && !FSDeptid.isEmpty() && !logon().bckAcc) {
        const QueryClause filter = BuildStoreFilter(FSDeptidSql.isEmpty() ? FSDeptid : FSDeptidSql);
        AdsMaster->setCondition(filter.condition, filter.params);
    }
    if (AdsDetailTable.isEmpty()) AdsDetailTable << AdsDetail;
    AdsMaster->open();
    if (!LinkMainField.isEmpty()) AdsMaster->setKeyFields({LinkMainField});
    reloadDetail();
    setDbgrid(Dbgrids, DetailDesc);
    installGoodsDropDown();
    UpdateActions();
}

void TMdFmBaseBill::installGoodsDropDown()
{
    for (TDBGridehEx *grid : std::as_const(Dbgrids))
        if (grid && grid->dataSet() == AdsDetail && AdsDetail->hasField(QStringLiteral("Goodsid")))
            grid->setDropDown(QStringLiteral("Goodsid"), [this, grid](const QModelIndex &index) {
                guarded([this, grid, index] { openGoodsDropDown(grid, index); });
            });
}

bool TMdFmBaseBill::GoodsDropDownAllowed()
{
    return FEditModes != EmBrowse;
}

bool TMdFmBaseBill::openGoodsDropDown(TDBGridehEx *grid, const QModelIndex &index)
{
    if (!GoodsDropDownAllowed()) return false;
    if (AdsDetail->isEmpty() && !AdsDetail->append()) return false;
    const QRect cell(grid->viewport()->mapToGlobal(grid->visualRect(index).topLeft()), grid->visualRect(index).size());
    QPointer<TFmGoodsInfo> list = new TFmGoodsInfo;
    QString goodsId, goodsName;
    const bool chosen = list->DropDown(cell, AdsDetail->text(QStringLiteral("Goodsid")), goodsId, goodsName);
    delete list;
    if (!chosen) return false;
    // The name first, then the code, whose change runs the bill's own goods handling.
    if (AdsDetail->hasField(QStringLiteral("GoodsName")))
        AdsDetail->setValue(QStringLiteral("GoodsName"), goodsName, DataSet::Notify::No);
    AdsDetail->setValue(QStringLiteral("Goodsid"), goodsId);
    return true;
}

void TMdFmBaseBill::reloadDetail()
{
    if (!AdsDetail || LinkMainField.isEmpty() || detailLoading_) return;
    detailLoading_ = true;
    try {
        AdsDetail->close();
        const QVariant link = AdsMaster && !AdsMaster->isEmpty() ? AdsMaster->value(LinkMainField) : QVariant();
        AdsDetail->setParam(LinkMainField, link.isNull() ? QVariant(QString()) : link);
        AdsDetail->open();
        rememberLoadedBill();
        for (TDBGridehEx *g : std::as_const(Dbgrids))
            if (g) g->recalculateFooters();
    } catch (...) {
        detailLoading_ = false;
        throw;
    }
    detailLoading_ = false;
}

void TMdFmBaseBill::FormShow()
{
    TfmBillBasefm::FormShow();
    // Captions first: a layout takes the captions the grid shows.
    LoadDbgridProperty();
    LoadGridLayout();
    installGoodsDropDown();
    UpdateActions();
}

void TMdFmBaseBill::LoadDbgridProperty()
{
    setDbgrid(Dbgrids, DetailDesc);
    if (!AdsMaster) return;
    if (!MasterTableName.isEmpty()) DataSetServices::loadFieldProperty({MasterTableName}, {AdsMaster});
    if (!DetailTableName.isEmpty()) DataSetServices::loadFieldProperty(DetailTableName, AdsDetailTable);
    AdsMaster->notifyFieldsChanged();
    for (DataSet *d : std::as_const(AdsDetailTable)) d->notifyFieldsChanged();
}

void TMdFmBaseBill::AfterRightsApplied()
{
    SaveActionRights();
    UpdateActions();
}

void TMdFmBaseBill::SaveActionRights()
{
    OldNew = ActNew->isEnabled();
    OldDelete = ActDelete->isEnabled();
    oldEdit = ActEdit->isEnabled();
    OldExportData = ActExportData->isEnabled();
    OldLayout = ActLayout->isEnabled();
    OldSearch = ActSearch->isEnabled();
    OldAudit = ActAudit->isEnabled();
    OldUnAudit = ActUnAudit->isEnabled();
    OldPrintDgrid = ActPrintDgrid->isEnabled();
    OldPrintDataSet = ActPrintDataSet->isEnabled();
    OldReportDesign = ActReportDesign->isEnabled();
    OldPrintFromFile = ActPrintFromFile->isEnabled();
}

// ---- state -------------------------------------------------------------------

bool TMdFmBaseBill::CheckStatus() const
{
    return AdsMaster && AdsMaster->isOpen() && !AdsMaster->isEmpty() && AdsMaster->hasField(kTrans) && AdsMaster->flag(kTrans);
}

QString TMdFmBaseBill::editStateText() const
{
    switch (FEditModes) {
    case EmInsert: return QStringLiteral("状态:新增");
    case EmModify: return QStringLiteral("状态:修改");
    case EmPost: return QStringLiteral("状态:提交记录");
    case EmBrowse: break;
    }
    return QStringLiteral("状态:浏览");
}

void TMdFmBaseBill::UpdateActions()
{
    if (!AdsMaster) return;
    const bool open = AdsMaster->isOpen();
    const int count = open ? AdsMaster->rowCount() : 0;
    const bool browse = FEditModes == EmBrowse;
    const bool isEditing = editing();
    MdToolBar->setEnabled(open);
    ActFirst->setEnabled(count > 0 && !AdsMaster->atFirst() && browse);
    ActLast->setEnabled(count > 0 && !AdsMaster->atLast() && browse);
    ActNext->setEnabled(count >= 2 && !AdsMaster->atLast() && browse);
    ActPri->setEnabled(count >= 2 && !AdsMaster->atFirst() && browse);
    ActNew->setEnabled(OldNew && !isEditing);
    ActSearch->setEnabled(OldSearch && !isEditing);
    ActPrintFromFile->setEnabled(OldPrintFromFile && !isEditing);
    ActExportData->setEnabled(OldExportData && !isEditing);
    ActEdit->setEnabled(oldEdit && open && AdsMaster->state() == DataSet::State::Browse && browse && count > 0);
    ActDelete->setEnabled(OldDelete && !isEditing && count > 0);
    ActRefresh->setEnabled(!isEditing);
    ActSave->setEnabled(isEditing);
    ActCancel->setEnabled(isEditing);
    const bool lines = FEditModes == EmModify || FEditModes == EmInsert;
    ActInsertSub->setEnabled(lines);
    ActDeleteSub->setEnabled(lines);
    const bool hasTrans = open && AdsMaster->hasField(kTrans);
    const bool audited = CheckStatus();
    if (hasTrans && count > 0) {
        ActAudit->setEnabled(!audited && browse && OldAudit && count > 0);
        ActUnAudit->setEnabled(audited && browse && OldUnAudit && count > 0);
        lblstatus->setVisible(true);
        lblstatus->setText(audited ? QStringLiteral("单据状态：已审核") : QStringLiteral("单据状态：未审核"));
        lblstatus->setStyleSheet(audited ? QStringLiteral("color: blue") : QStringLiteral("color: red"));
    } else {
        ActAudit->setEnabled(false);
        ActUnAudit->setEnabled(false);
        lblstatus->setVisible(false);
    }
    MdStatuePanel1->setText(editStateText());
    MdStatuePanel1->setStyleSheet(FEditModes == EmInsert || FEditModes == EmModify ? QStringLiteral("color: red") : QString());
    Displayinfo();
}

// ---- checks ------------------------------------------------------------------

bool TMdFmBaseBill::FCanDo() { return canDo(); }

bool TMdFmBaseBill::canDo()
{
    const auto row = db().selectOne(QStringLiteral("select YearMth, ChkoutDay from sysSetting where YearMth is not null "
                                                   "and YearMth <> '' order by SysId limit 1"));
    if (!row) return true;
    const QString closedMonth = row->text(QStringLiteral("YearMth")).trimmed();
    if (!AccountingPeriod::isValidYearMonth(closedMonth)) return true;
    // Everything before the end of the last closed period is frozen.
    const QDateTime closedEnd = AccountingPeriod::of(closedMonth, int(row->integer(QStringLiteral("ChkoutDay")))).end;
    bool result = IInteraction::instance().now() >= closedEnd;
    if (bCheck && AdsMaster && AdsMaster->isOpen() && AdsMaster->hasField(QStringLiteral("FDate"))) {
        const QDateTime billDate = AdsMaster->dateTime(QStringLiteral("FDate"));
        result = result && billDate.isValid() && billDate >= closedEnd;
    }
    return result;
}

bool TMdFmBaseBill::CheckCkPriv()
{
    if (!FBStock || logon().bckAcc) return true;
    if (FSDeptid.isEmpty() || !AdsMaster) return false;
    ICommonFunction *f = function();
    return f && f->CheckckPriv(AdsMaster->text(FSDeptid), logon().sCkAcclst);
}

// ---- commands ----------------------------------------------------------------

void TMdFmBaseBill::ActNewExecute()
{
    TBaseFm::ActNewExecute();
    if (!logon().bStart) {
        MsgErrBox(QStringLiteral("请在系统设置里设好相应系统参数并启用系统!"));
        return;
    }
    if (FbCheck && !FCanDo()) {
        MsgErrBox(QStringLiteral("当前月份已作月结或单据日期已过月结日期!不能新增单据!"));
        return;
    }
    setEditModes(EmInsert);
    if (AdsMaster && AdsMaster->isOpen() && !AdsMaster->append()) setEditModes(EmBrowse);
    UpdateActions();
}

void TMdFmBaseBill::ActEditExecute()
{
    TBaseFm::ActEditExecute();
    const QScopedValueRollback<bool> reset(bCheck, true);
    if (CheckStatus()) {
        MsgErrBox(QStringLiteral("当前记录已审核,不能修改当前记录!"));
        return;
    }
    setEditModes(EmModify);
    if (AdsMaster && !AdsMaster->isEmpty()) AdsMaster->edit();
    UpdateActions();
}

void TMdFmBaseBill::lockUnaudited(Database &d)
{
    if (LinkMainField.isEmpty() || FsUniqueTable.isEmpty() || !AdsMaster->hasField(kTrans)) return;
    const QVariant key = AdsMaster->oldValue(LinkMainField).isNull() ? AdsMaster->value(LinkMainField)
                                                                      : AdsMaster->oldValue(LinkMainField);
    const auto row = d.selectOne(QStringLiteral("select bTrans from %1 where lower(%2) = lower(?)%3")
                                     .arg(FsUniqueTable, LinkMainField, d.dialect().forUpdate()),
                                 {key});
    if (row && row->integer(kTrans) != 0)
        throw Refusal(QStringLiteral("单据[%1]已被其他用户审核,不能保存或删除!").arg(key.toString()));
    // Under the head's row lock: what is stored must still be what this window loaded.
    if (row && !loadedBill_.isNull() && storedBill(d, key) != loadedBill_)
        throw Refusal(QStringLiteral("单据[%1]已被其他用户修改,请刷新后再修改!").arg(key.toString()));
}

QString TMdFmBaseBill::storedBill(Database &d, const QVariant &key) const
{
    QString text;
    auto add = [&text](const RowSet &rows) {
        for (const Row &r : rows) {
            for (const QVariant &v : r.values()) text += (v.isNull() ? QStringLiteral("\\N") : v.toString()) + QChar(0x1f);
            text += QChar(0x1e);
        }
        text += QChar(0x1d);
    };
    add(d.select(QStringLiteral("select * from %1 where lower(%2) = lower(?)").arg(FsUniqueTable, LinkMainField), {key}));
    if (!DetailUniqueTable.isEmpty())
        add(d.select(QStringLiteral("select * from %1 where lower(%2) = lower(?) order by ItemNo").arg(DetailUniqueTable, LinkMainField),
                     {key}));
    return text;
}

void TMdFmBaseBill::rememberLoadedBill()
{
    loadedBill_.clear();
    if (LinkMainField.isEmpty() || FsUniqueTable.isEmpty() || !AdsMaster || AdsMaster->isEmpty()) return;
    const QVariant key = AdsMaster->value(LinkMainField);
    if (!key.isNull()) loadedBill_ = storedBill(db(), key);
}

void TMdFmBaseBill::ActDeleteExecute()
{
    if (!AdsMaster || AdsMaster->isEmpty()) return;
    const QScopedValueRollback<bool> reset(bCheck, true);
    if (CheckStatus()) {
        MsgErrBox(QStringLiteral("当前记录已审核,不能删除当前记录!"));
        return;
    }
    if (MsgYesnoBox(QStringLiteral("确定要删除当前记录吗?")) != MrYes) return;
    const TEditModes remembered = FEditModes;
    setEditModes(EmModify);
    try {
        Database &d = db();
        const QVariant key = LinkMainField.isEmpty() ? QVariant() : AdsMaster->value(LinkMainField);
        {
            Transaction tx(d);
            lockUnaudited(d);
            // The lines go with their head.
            if (!DetailUniqueTable.isEmpty() && !LinkMainField.isEmpty())
                d.exec(QStringLiteral("delete from %1 where lower(%2) = lower(?)").arg(DetailUniqueTable, LinkMainField), {key});
            if (!AdsMaster->deleteRow()) throw Refusal(AdsMaster->lastRefusal());
            AdsMaster->writeUpdates(FsUniqueTable);
            tx.commit();
        }
        AdsMaster->commitUpdates();
        setEditModes(EmBrowse);
        try {
            writeLog(QStringLiteral("模块名：[") + windowTitle() + QStringLiteral("]删除单据"), 4);
        } catch (const StoreroomError &) {
        }
        reloadDetail();
    } catch (const StoreroomError &e) {
        AdsMaster->cancelUpdates();
        setEditModes(remembered);
        MsgErrBox(QStringLiteral("删除记录出错!,错误信息如下\r") + e.message());
        bCancelTip = true;
        ActCancelExecute();
        bCancelTip = false;
        ActRefreshExecute();
    }
    UpdateActions();
}

void TMdFmBaseBill::ActSaveExecute()
{
    if (!AdsMaster || !editing()) return;
    if (!CheckCkPriv()) {
        MsgErrBox(QStringLiteral("请确认您是否有当前仓库的访问权限!"));
        return;
    }
    ScopedWait wait(QStringLiteral("正在保存数据,请稍候..."));
    // A pending edit of the focused control is taken over first.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) focus->clearFocus();
    if (AdsDetail && AdsDetail->isEditing() && !AdsDetail->post()) {
        wait.end();
        MsgErrBox(QStringLiteral("明细单据出错\r") + AdsDetail->lastRefusal());
        return;
    }
    QString msg;
    if (!SaveBill(msg)) {
        wait.end();
        UpdateActions(); // the bill stays in its edit mode, its commands with it
        MsgErrBox(msg);
        return;
    }
    UpdateActions();
}

bool TMdFmBaseBill::BeforeSaveBill(QString &msg)
{
    // The head's totals come from its lines.
    if (!AdsDetail || !AdsDetail->isOpen()) return true;
    const bool qty = AdsMaster->hasField(QStringLiteral("GoodsQty")) && AdsDetail->hasField(QStringLiteral("Qty"));
    const bool amt = AdsMaster->hasField(QStringLiteral("GoodsAmt")) && AdsDetail->hasField(QStringLiteral("Amount"));
    if (qty && !AdsMaster->setValue(QStringLiteral("GoodsQty"), AdsDetail->sum(QStringLiteral("Qty")).toVariant(), DataSet::Notify::No)) {
        msg = AdsMaster->lastRefusal();
        return false;
    }
    if (amt && !AdsMaster->setValue(QStringLiteral("GoodsAmt"), AdsDetail->sum(QStringLiteral("Amount")).toVariant(), DataSet::Notify::No)) {
        msg = AdsMaster->lastRefusal();
        return false;
    }
    return true;
}

bool TMdFmBaseBill::SaveBill(QString &msg)
{
    msg.clear();
    if (!AdsMaster || !AdsMaster->isOpen()) return false;
    if (DataSetServices::CheckField(*AdsMaster, msg)) return false;
    if (AdsDetail && AdsDetail->isEditing() && !AdsDetail->post()) {
        msg = QStringLiteral("明细单据出错\r") + AdsDetail->lastRefusal();
        return false;
    }
    if (!BeforeSaveBill(msg)) return false;
    const TEditModes remembered = FEditModes;
    setEditModes(EmPost);
    try {
        SaveTransaction tx(db());
        if (remembered == EmModify) lockUnaudited(db());
        if (!DoSave(msg, tx, AdsMaster, FsUniqueTable)) {
            msg = QStringLiteral("主单据出错\r") + msg;
            setEditModes(remembered);
            return false;
        }
        if (AdsDetail && !DoSave(msg, tx, AdsDetail, DetailUniqueTable)) {
            msg = QStringLiteral("明细单据出错\r") + msg;
            setEditModes(remembered);
            return false;
        }
        if (!DoSaveOther(msg, tx)) {
            setEditModes(remembered);
            return false;
        }
        tx.commit();
    } catch (const StoreroomError &e) {
        msg = e.message();
        setEditModes(remembered);
        return false;
    }
    rememberLoadedBill();
    setEditModes(EmBrowse);
    for (TDBGridehEx *g : std::as_const(Dbgrids))
        if (g) g->recalculateFooters();
    return true;
}

bool TMdFmBaseBill::DoSave(QString &msg, SaveTransaction &tx, DataSet *dataSet, const QString &table)
{
    if (!dataSet) return true;
    try {
        if (dataSet->isEditing() && !dataSet->post()) {
            msg = dataSet->lastRefusal();
            return false;
        }
        tx.write(*dataSet, table);
        return true;
    } catch (const DataSetApplyError &e) {
        msg = e.row() > 0 ? QStringLiteral("\r出错行号%1\r保存数据失败,原因如下:\r%2").arg(e.row()).arg(e.message())
                          : e.message();
        return false;
    } catch (const StoreroomError &e) {
        msg = e.message();
        return false;
    }
}

bool TMdFmBaseBill::DoSaveOther(QString &msg, SaveTransaction &tx)
{
    if (!OtherDataSet || !OtherDataSet->isOpen()) return true;
    return DoSave(msg, tx, OtherDataSet, OtherUniqueName);
}

void TMdFmBaseBill::ActCancelExecute()
{
    if (!bCancelTip && MsgYesnoBox(QStringLiteral("正在编辑中,确定取消吗?")) != MrYes) return;
    if (AdsDetail) {
        AdsDetail->cancel();
        AdsDetail->cancelUpdates();
    }
    if (AdsMaster) {
        AdsMaster->cancel();
        AdsMaster->cancelUpdates();
    }
    setEditModes(EmBrowse);
    reloadDetail();
    UpdateActions();
}

void TMdFmBaseBill::ActInsertSubExecute()
{
    if (!AdsDetail || (FEditModes != EmModify && FEditModes != EmInsert)) return;
    if (AdsDetail->isEmpty()) AdsDetail->insert();
    else AdsDetail->append();
}

void TMdFmBaseBill::ActDeleteSubExecute()
{
    if (!AdsDetail || (FEditModes != EmModify && FEditModes != EmInsert) || AdsDetail->isEmpty()) return;
    AdsDetail->deleteRow();
    for (TDBGridehEx *g : std::as_const(Dbgrids))
        if (g) g->recalculateFooters();
}

void TMdFmBaseBill::navigate(int where)
{
    if (!AdsMaster || FEditModes != EmBrowse) return;
    switch (where) {
    case 0: AdsMaster->first(); break;
    case 1: AdsMaster->prior(); break;
    case 2: AdsMaster->next(); break;
    default: AdsMaster->last(); break;
    }
    UpdateActions();
}

void TMdFmBaseBill::ActExitExecute()
{
    if (FEditModes != EmBrowse && MsgYesnoBox(QStringLiteral("正在编辑资料中,是否要退出?")) != MrYes) return;
    TBaseFm::ActExitExecute();
}

void TMdFmBaseBill::refreshMaster()
{
    AdsMaster->close();
    AdsMaster->open();
    reloadDetail();
}

void TMdFmBaseBill::ActRefreshExecute()
{
    TBaseFm::ActRefreshExecute();
    if (!AdsMaster) return;
    ScopedWait wait(QStringLiteral("正在刷新数据..."));
    const QVariant key = LinkMainField.isEmpty() || AdsMaster->isEmpty() ? QVariant() : AdsMaster->value(LinkMainField);
    refreshMaster();
    LoadGridLayout();
    setDbgrid(Dbgrids, DetailDesc);
    if (key.isValid() && !AdsMaster->isEmpty() && AdsMaster->locate(LinkMainField, key)) reloadDetail();
    UpdateActions();
}

void TMdFmBaseBill::ActPrintFromFileExecute()
{
    TBaseFm::ActPrintFromFileExecute();
    FormServices::PrintDataSetReportPrint({AdsMaster, AdsDetail}, windowTitle(), windowTitle(), QString(), GetVarList());
}

void TMdFmBaseBill::ActReportDesignExecute()
{
    TBaseFm::ActReportDesignExecute();
    FormServices::PrintDataSetReportDesign({AdsMaster, AdsDetail}, objectName(), windowTitle(), QString(), GetVarList());
}

void TMdFmBaseBill::ActExportDataExecute()
{
    TBaseFm::ActExportDataExecute();
    FormServices::ExportData(AdsDetailTable, DetailDesc);
}

void TMdFmBaseBill::ActLayoutExecute()
{
    TBaseFm::ActLayoutExecute();
}

void TMdFmBaseBill::ActOtherExecute()
{
    MdPopMenuOther->popup(MdToolBar->mapToGlobal(QPoint(0, MdToolBar->height())));
}

// ---- audit -------------------------------------------------------------------

void TMdFmBaseBill::RememberKey()
{
    KeyFields = AdsMaster->keyFields();
    sLocateFld = KeyFields.join(u';');
    LocateVals.clear();
    for (const QString &k : std::as_const(KeyFields)) LocateVals << AdsMaster->value(k);
    LocateVal = LocateVals.isEmpty() ? QVariant() : LocateVals.last();
}

void TMdFmBaseBill::ReloadAndLocate()
{
    refreshMaster();
    if (!KeyFields.isEmpty() && AdsMaster->locate(KeyFields, LocateVals)) reloadDetail();
    UpdateActions();
}

bool TMdFmBaseBill::runProcedure(const std::function<void(Database &)> &work, const QString &prefix, QString &sMsg)
{
    try {
        Database &d = db();
        Transaction tx(d);
        work(d);
        tx.commit();
        return true;
    } catch (const StoreroomError &e) {
        sMsg = prefix + e.message();
        return false;
    }
}

void TMdFmBaseBill::ActAuditExecute()
{
    if (!AdsMaster || AdsMaster->isEmpty() || FEditModes != EmBrowse) return;
    BeforeAudit();
    if (AdsMaster->isEmpty()) return;
    const QScopedValueRollback<bool> reset(bCheck, true);
    if (AdsMaster->hasField(QStringLiteral("FDate")))
        FMasterDate = AdsMaster->dateTime(QStringLiteral("FDate"));
    const LogonInfo &l = logon();
    if (l.startDate.isValid() && l.startDate.date() > FMasterDate.date()) {
        MsgErrBox(QStringLiteral("当前单据日期小于系统启用日期,不能审核当前单据."));
        return;
    }
    if (outsideCurrentPeriod()
        && MsgYesnoBox(QStringLiteral("现在审核的单据不在当前帐期内\r\n帐单日期[") + FMasterDate.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                       + QStringLiteral("\r\n]=====>是否继续?"))
               != MrYes)
        return;
    if (MsgYesnoBox(QStringLiteral("审核后当前单据不能删除修改,是否审核当前单据?")) != MrYes) return;
    runAuditCommand(&TMdFmBaseBill::Audit, QStringLiteral("当前月份已作月结或单据日期已过月结日期!不能审核单据!"),
                    QStringLiteral("审核成功!"));
}

void TMdFmBaseBill::showMovementsOnDoubleClick(TDBGridehEx *grid, const QString &storeField)
{
    showMovementsOnDoubleClick(grid, [this, storeField] { return AdsMaster->text(storeField); });
}

void TMdFmBaseBill::showMovementsOnDoubleClick(TDBGridehEx *grid, const std::function<QString()> &storeRoom)
{
    connect(grid, &QAbstractItemView::doubleClicked, this, [this, storeRoom] {
        guarded([this, storeRoom] {
            const QString goods = AdsDetail ? AdsDetail->text(QStringLiteral("Goodsid")) : QString();
            if (!goods.isEmpty() && function()) function()->QryGoodsinout(goods, storeRoom());
        });
    });
}

bool TMdFmBaseBill::outsideCurrentPeriod() const
{
    const QDateTime &current = logon().ckDate;
    return current.isValid()
           && (current.date().year() != FMasterDate.date().year() || current.date().month() != FMasterDate.date().month());
}

void TMdFmBaseBill::runAuditCommand(bool (TMdFmBaseBill::*work)(QString &), const QString &closedMessage,
                                    const QString &doneMessage)
{
    sAuditMsg.clear();
    if (FbCheck && !FCanDo()) {
        MsgErrBox(closedMessage);
        return;
    }
    RememberKey();
    if (!(this->*work)(sAuditMsg)) {
        MsgErrBox(sAuditMsg);
        return;
    }
    ReloadAndLocate();
    MsginfoBox(doneMessage);
}

void TMdFmBaseBill::ActUnAuditExecute()
{
    if (!AdsMaster || AdsMaster->isEmpty() || FEditModes != EmBrowse) return;
    const QScopedValueRollback<bool> reset(bCheck, true);
    if (AdsMaster->hasField(QStringLiteral("FDate")))
        FMasterDate = AdsMaster->dateTime(QStringLiteral("FDate"));
    if (outsideCurrentPeriod() && MsgYesnoBox(QStringLiteral("现在反审核的单据不在当前帐期内,是否继续?")) != MrYes) return;
    if (MsgYesnoBox(QStringLiteral("是否反审核当前单据?")) != MrYes) return;
    runAuditCommand(&TMdFmBaseBill::UnAudit, QStringLiteral("当前月份已作月结或单据日期已过月结日期!不能反审核单据!"),
                    QStringLiteral("反审核成功!"));
}

// ---- showing a requested bill --------------------------------------------------

void TMdFmBaseBill::ViewDetailData(const QString &, const QString &primaryKey, const QString &primaryVal,
                                   const QString &goodsId)
{
    if (primaryKey.isEmpty() || !AdsMaster) return;
    const QScopedValueRollback<bool> reset(bCancelTip, true);
    if (!AdsMaster->isOpen()) refreshMaster();
    const bool shown = AdsMaster->hasField(primaryKey) && !AdsMaster->isEmpty()
        && AdsMaster->text(primaryKey).compare(primaryVal, Qt::CaseInsensitive) == 0;
    if (!shown) {
        if (editing() && FEditModes != EmBrowse) {
            const int answer = MsgYesnoCancelBox(
                QStringLiteral("当前单据正在编辑中,按[Y]保存当前数据,[N]不保存当前数据,按[取消] 系统将取消并且不定位查询的数据."));
            if (answer == MrYes) ActSaveExecute();
            else if (answer == MrNo) ActCancelExecute();
            else return;
            if (editing()) return; // the save failed: the edited bill stays
        }
        // A bill newer than this list is found after reading the list again.
        if (!AdsMaster->locate(primaryKey, primaryVal)) refreshMaster();
        if (AdsMaster->locate(primaryKey, primaryVal)) reloadDetail();
    }
    if (!goodsId.isEmpty() && AdsDetail && AdsDetail->isOpen() && AdsDetail->rowCount() > 1
        && AdsDetail->hasField(QStringLiteral("Goodsid")))
        AdsDetail->locate(QStringLiteral("Goodsid"), goodsId);
    UpdateActions();
}

} // namespace storeroom
