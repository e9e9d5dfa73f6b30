#include "StockInForm.h"

#include "FieldBinder.h"
#include "FormRegistry.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "NumberRules.h"
#include "StockEngine.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QToolBar>
#include <QToolButton>

namespace storeroom {
namespace {

const QString kMasterSql = QStringLiteral(
    "select s.BillNo, s.FDate, s.InoutId, s.Deptid, d.CName DeptName, s.ProvNo, p.ProvCName, s.OriginNo, s.InvoiceNo, "
    "s.Accepter, e.EmpCName EmpcName, s.bTrans, s.Transfer, s.GoodsQty, s.GoodsAmt, s.Creater, c.EmpCName CreateName, "
    "s.CreateTime, t.EmpCName TransName, s.Remark, s.pBillNo from StockIn s "
    "left join Depart d on lower(s.Deptid) = lower(d.Departid) "
    "left join Provider p on lower(s.ProvNo) = lower(p.ProvNo) "
    "left join Employees e on lower(s.Accepter) = lower(e.EmpNo) "
    "left join Employees c on lower(s.Creater) = lower(c.EmpNo) "
    "left join Employees t on lower(s.Transfer) = lower(t.EmpNo) "
    "order by s.FDate desc, s.BillNo desc");

const QString kDetailSql = QStringLiteral(
    "select d.BillNo, d.ItemNo, d.Goodsid, g.CName GoodsName, g.Specs, g.PdcAddr, d.Unit, d.Qty, d.Price, d.Amount, "
    "d.Remark, d.bchange from StockInDtl d left join Goods g on lower(d.Goodsid) = lower(g.Goodsid) "
    "where lower(d.BillNo) = lower(:BillNo) order by d.ItemNo");

// Code look-ups of the head: the exact code first, then a code prefix or a name.
struct CodeLookup {
    const char *table, *code, *name, *nameField, *otherName;
    bool inUseFlag; // the table marks rows no longer in use
};
const CodeLookup kDepart{"Depart", "Departid", "CName", "DeptName", nullptr, false};
const CodeLookup kProvider{"Provider", "ProvNo", "ProvCName", "ProvCName", nullptr, true};
const CodeLookup kEmployee{"Employees", "EmpNo", "EmpCName", "EmpcName", "EmpEName", false};

std::optional<Row> lookUp(Database &d, const CodeLookup &l, const QString &typed)
{
    const QString code = QString::fromLatin1(l.code);
    const QString name = QString::fromLatin1(l.name);
    QString where = QStringLiteral("lower(%1) like lower(?) escape '\\' or lower(%2) like lower(?) escape '\\'").arg(code, name);
    const QString pattern = SqlDialect::escapeLike(typed) + u'%';
    QVariantList params{pattern, pattern};
    if (l.otherName) {
        where += QStringLiteral(" or lower(%1) like lower(?) escape '\\'").arg(QString::fromLatin1(l.otherName));
        params << pattern;
    }
    params << typed;
    return d.selectOne(QStringLiteral("select %1, %2 from %3 where (%4)%5 "
                                      "order by case when lower(%1) = lower(?) then 0 else 1 end, %1 limit 1")
                           .arg(code, name, QString::fromLatin1(l.table), where,
                                l.inUseFlag ? QStringLiteral(" and bUse = 1") : QString()),
                       params);
}

QLineEdit *lineEdit(QWidget *parent, const QString &name, bool readOnly = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}

QToolButton *pickButton(QWidget *parent, const QString &name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("..."));
    return b;
}

} // namespace

StockLineFigures StockLineFigures::of(Decimal qty, Decimal price, int pointlen, int pointlenprc)
{
    StockLineFigures f;
    f.qty = NumberRules::quantity(qty);
    f.price = NumberRules::unitPrice(price, pointlenprc);
    f.amount = NumberRules::amount(f.qty * f.price, pointlen);
    return f;
}

TFmStockIn::TFmStockIn(QWidget *parent) : TMdFmBaseBill(parent)
{
    setObjectName(QStringLiteral("FmStockIn"));
    setWindowTitle(QStringLiteral("物品入库"));
    ScopedWait wait(QStringLiteral("正在进入入库系统..."));
    ActSearch->setModuleFile(QStringLiteral("StockMgr.bpl;TFmQryStockIn"));

    // The head.
    auto *grid = new QGridLayout;
    EdBillNo = lineEdit(PanelMaster, QStringLiteral("EdBillNo"), true);
    EdFDate = new QDateTimeEdit(PanelMaster);
    EdFDate->setObjectName(QStringLiteral("EdFDate"));
    EdFDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm"));
    EdFDate->setCalendarPopup(true);
    EdDeptid = lineEdit(PanelMaster, QStringLiteral("EdDeptid"));
    EdDeptName = lineEdit(PanelMaster, QStringLiteral("EdDeptName"), true);
    EdProvNo = lineEdit(PanelMaster, QStringLiteral("EdProvNo"));
    EdProvName = lineEdit(PanelMaster, QStringLiteral("EdProvName"), true);
    EdOriginNo = lineEdit(PanelMaster, QStringLiteral("EdOriginNo"));
    EdInvoiceNo = lineEdit(PanelMaster, QStringLiteral("EdInvoiceNo"));
    EdAccepter = lineEdit(PanelMaster, QStringLiteral("EdAccepter"));
    EdAccepterName = lineEdit(PanelMaster, QStringLiteral("EdAccepterName"), true);
    EdRemark = lineEdit(PanelMaster, QStringLiteral("EdRemark"));
    EdpBillNo = lineEdit(PanelMaster, QStringLiteral("EdpBillNo"), true);
    EdGoodsAmt = lineEdit(PanelMaster, QStringLiteral("EdGoodsAmt"), true);
    EdCreateName = lineEdit(PanelMaster, QStringLiteral("EdCreateName"), true);
    BtnDept = pickButton(PanelMaster, QStringLiteral("BtnDept"));
    BtnProv = pickButton(PanelMaster, QStringLiteral("BtnProv"));
    BtnAccepter = pickButton(PanelMaster, QStringLiteral("BtnAccepter"));
    auto codeBox = [this](QLineEdit *code, QToolButton *button, QLineEdit *name) {
        auto *box = new QHBoxLayout;
        box->setSpacing(1);
        code->setMaximumWidth(90);
        box->addWidget(code);
        box->addWidget(button);
        box->addWidget(name, 1);
        (void)this;
        return box;
    };
    auto label = [this](const QString &text) { return new QLabel(text, PanelMaster); };
    grid->addWidget(label(QStringLiteral("单号：")), 0, 0);
    grid->addWidget(EdBillNo, 0, 1);
    grid->addWidget(label(QStringLiteral("日期：")), 0, 2);
    grid->addWidget(EdFDate, 0, 3);
    grid->addWidget(label(QStringLiteral("采购单号：")), 0, 4);
    grid->addWidget(EdpBillNo, 0, 5);
    grid->addWidget(label(QStringLiteral("仓库：")), 1, 0);
    grid->addLayout(codeBox(EdDeptid, BtnDept, EdDeptName), 1, 1);
    grid->addWidget(label(QStringLiteral("供应商：")), 1, 2);
    grid->addLayout(codeBox(EdProvNo, BtnProv, EdProvName), 1, 3);
    grid->addWidget(label(QStringLiteral("验收人：")), 1, 4);
    grid->addLayout(codeBox(EdAccepter, BtnAccepter, EdAccepterName), 1, 5);
    grid->addWidget(label(QStringLiteral("原始单号：")), 2, 0);
    grid->addWidget(EdOriginNo, 2, 1);
    grid->addWidget(label(QStringLiteral("发票号：")), 2, 2);
    grid->addWidget(EdInvoiceNo, 2, 3);
    grid->addWidget(label(QStringLiteral("总额：")), 2, 4);
    grid->addWidget(EdGoodsAmt, 2, 5);
    grid->addWidget(label(QStringLiteral("摘要：")), 3, 0);
    grid->addWidget(EdRemark, 3, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("制单：")), 3, 4);
    grid->addWidget(EdCreateName, 3, 5);
    masterLayout()->addLayout(grid);
    DBGridDetail = new TDBGridehEx(PanelDetail);
    DBGridDetail->setObjectName(QStringLiteral("DBGridDetail"));
    detailLayout()->addWidget(DBGridDetail);
    ActImport = new QAction(QStringLiteral("&R导入"), this);
    ActImport->setObjectName(QStringLiteral("ActImport"));
    ActImport->setToolTip(QStringLiteral("导入采购单"));
    ActImport->setEnabled(false);
    addAction(ActImport);
    MdToolBar->insertAction(ActInsertSub, ActImport);
    connect(ActImport, &QAction::triggered, this, [this] { guarded([this] { ActImportExecute(); }); });
    // A line's goods: its movements in the bill's store-room.
    connect(DBGridDetail, &QAbstractItemView::doubleClicked, this, [this] {
        guarded([this] {
            const QString goods = AdsDetail ? AdsDetail->text(QStringLiteral("Goodsid")) : QString();
            if (!goods.isEmpty() && function()) function()->QryGoodsinout(goods, AdsMaster->text(QStringLiteral("Deptid")));
        });
    });
    connect(BtnDept, &QToolButton::clicked, this, [this] { guarded([this] { pickDepart(); }); });
    connect(BtnProv, &QToolButton::clicked, this, [this] { guarded([this] { pickProvider(); }); });
    connect(BtnAccepter, &QToolButton::clicked, this, [this] { guarded([this] { pickAccepter(); }); });

    if (!AdsMaster) return;
    AdsMaster->setSql(kMasterSql);
    AdsDetail->setSql(kDetailSql);
    AdsMaster->addTypeTable(QStringLiteral("Provider"));
    AdsDetail->addTypeTable(QStringLiteral("Goods"));
    LinkMainField = QStringLiteral("BillNo");
    MasterTableName = QStringLiteral("StockIn");
    MasterDesc = QStringLiteral("入库单主表");
    DetailTableName = {QStringLiteral("StockInDtl")};
    DetailDesc = {QStringLiteral("入库单明细记录")};
    AdsDetailTable = {AdsDetail};
    Dbgrids = {DBGridDetail};
    FsUniqueTable = QStringLiteral("StockIn");
    DetailUniqueTable = QStringLiteral("StockInDtl");
    FSDeptid = QStringLiteral("Deptid");
    FSDeptidSql = QStringLiteral("s.Deptid");


    // New bill: number, date and kind.
    AdsMaster->addOnNewRecord([this](DataSet &ds) {
        ICommonFunction *f = function();
        if (f) ds.setValue(QStringLiteral("BillNo"), f->GetBillNo(QStringLiteral("StockIn"), QString()), DataSet::Notify::No);
        ds.setValue(QStringLiteral("FDate"), IInteraction::instance().now(), DataSet::Notify::No);
        ds.setValue(QStringLiteral("InoutId"), 4, DataSet::Notify::No);
    });
    for (const QString &field : {QStringLiteral("Deptid"), QStringLiteral("ProvNo"), QStringLiteral("Accepter")})
        AdsMaster->onFieldChange(field, [this](DataSet &, const QString &f) { masterCodeChanged(f); });

    // Lines.
    AdsDetail->addBeforeInsert([this](DataSet &) {
        if (AdsMaster->text(QStringLiteral("ProvNo")).trimmed().isEmpty()) {
            MsgErrBox(QStringLiteral("请输入供应商..."));
            EdProvNo->setFocus();
            return false;
        }
        return true;
    });
    AdsDetail->addOnNewRecord([](DataSet &ds) {
        ds.setValue(QStringLiteral("ItemNo"), ds.maxInteger(QStringLiteral("ItemNo")) + 1, DataSet::Notify::No);
        ds.setValue(QStringLiteral("Qty"), 0, DataSet::Notify::No);
        ds.setValue(QStringLiteral("bchange"), true, DataSet::Notify::No);
    });
    AdsDetail->addBeforePost([](DataSet &ds) {
        if (!ds.decimal(QStringLiteral("Amount")).isZero() && !ds.decimal(QStringLiteral("Price")).isZero()
            && ds.decimal(QStringLiteral("Qty")).isZero()) {
            MsgErrBox(QStringLiteral("数量不能为零!"));
            return false;
        }
        return true;
    });
    AdsDetail->onFieldChange(QStringLiteral("Goodsid"), [this](DataSet &, const QString &) { goodsChanged(); });
    AdsDetail->onFieldChange(QStringLiteral("Qty"), [this](DataSet &, const QString &f) { qtyPriceChanged(f); });
    AdsDetail->onFieldChange(QStringLiteral("Price"), [this](DataSet &, const QString &f) { qtyPriceChanged(f); });
    AdsDetail->onFieldChange(QStringLiteral("Amount"), [this](DataSet &, const QString &) { amountChanged(); });
    connect(AdsDetail, &DataSet::currentRowChanged, this, [this] { applyPriceAccess(); });
    connect(AdsDetail, &DataSet::reset, this, [this] { applyPriceAccess(); });

    registerBill();
    AdsMaster->field(QStringLiteral("BillNo")).readOnly = true;
    // Values keep the table's places, so that the cutting rules see what was typed;
    // amounts show the company's places, quantities 2, prices the price places.
    const int pointlen = logon().pointlen;
    AdsMaster->field(QStringLiteral("GoodsAmt")).displayDecimals = pointlen;
    AdsMaster->field(QStringLiteral("GoodsQty")).displayDecimals = 2;
    AdsDetail->field(QStringLiteral("Amount")).displayDecimals = pointlen;
    AdsDetail->field(QStringLiteral("Qty")).displayDecimals = 2;
    AdsDetail->field(QStringLiteral("Price")).displayDecimals = logon().pointlenprc;

    DBGridDetail->setDataSet(AdsDetail);
    for (const QString &f : {QStringLiteral("BillNo"), QStringLiteral("bchange")})
        if (const int c = DBGridDetail->columnOfField(f); c >= 0) DBGridDetail->setColumnHidden(c, true);
    for (const QString &f : {QStringLiteral("ItemNo"), QStringLiteral("GoodsName"), QStringLiteral("Specs"),
                             QStringLiteral("PdcAddr"), QStringLiteral("Unit")})
        DBGridDetail->setColumnReadOnly(f, true);
    SetGridFooter(DBGridDetail, {QStringLiteral("GoodsName"), QStringLiteral("Qty"), QStringLiteral("Amount")}, {5, 1, 1});

    binder_ = new FieldBinder(AdsMaster, this);
    const QList<QPair<QWidget *, QString>> bindings{
        {EdBillNo, QStringLiteral("BillNo")},       {EdFDate, QStringLiteral("FDate")},
        {EdDeptid, QStringLiteral("Deptid")},       {EdDeptName, QStringLiteral("DeptName")},
        {EdProvNo, QStringLiteral("ProvNo")},       {EdProvName, QStringLiteral("ProvCName")},
        {EdOriginNo, QStringLiteral("OriginNo")},   {EdInvoiceNo, QStringLiteral("InvoiceNo")},
        {EdAccepter, QStringLiteral("Accepter")},   {EdAccepterName, QStringLiteral("EmpcName")},
        {EdRemark, QStringLiteral("Remark")},       {EdpBillNo, QStringLiteral("pBillNo")},
        {EdGoodsAmt, QStringLiteral("GoodsAmt")},   {EdCreateName, QStringLiteral("CreateName")}};
    for (const auto &[control, field] : bindings) binder_->bind(control, field);
    applyPriceAccess();
}

void TFmStockIn::FormShow()
{
    TMdFmBaseBill::FormShow();
    FbCheck = true; // closed periods are honoured
}

void TFmStockIn::MasterScrolled()
{
    MdStatuePanel2->clear();
    applyPriceAccess();
}

void TFmStockIn::Displayinfo()
{
    const bool edit = FEditModes == EmModify || FEditModes == EmInsert;
    EdFDate->setEnabled(edit);
    for (QToolButton *b : {BtnDept, BtnProv, BtnAccepter}) b->setEnabled(edit);
    if (ActImport) ActImport->setEnabled(edit && OldNew);
    if (DBGridDetail) DBGridDetail->recalculateFooters();
}

void TFmStockIn::applyPriceAccess()
{
    if (!DBGridDetail || !AdsDetail) return;
    const bool editable = AdsDetail->isEmpty() || AdsDetail->isNull(QStringLiteral("bchange")) || AdsDetail->flag(QStringLiteral("bchange"));
    DBGridDetail->setColumnReadOnly(QStringLiteral("Price"), !editable);
}

// ---- head --------------------------------------------------------------------

void TFmStockIn::masterCodeChanged(const QString &field)
{
    if (FEditModes == EmBrowse || masterLookup_) return;
    masterLookup_ = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{masterLookup_};
    const CodeLookup &l = field.compare(QStringLiteral("Deptid"), Qt::CaseInsensitive) == 0 ? kDepart
        : field.compare(QStringLiteral("ProvNo"), Qt::CaseInsensitive) == 0                 ? kProvider
                                                                                             : kEmployee;
    const QString nameField = QString::fromLatin1(l.nameField);
    const QString typed = AdsMaster->text(field).trimmed();
    if (typed.isEmpty()) {
        AdsMaster->setValue(nameField, QVariant(), DataSet::Notify::No);
        return;
    }
    const auto row = lookUp(db(), l, typed);
    if (!row) {
        AdsMaster->setValue(nameField, QStringLiteral("没有找到"), DataSet::Notify::No);
        return;
    }
    const QString code = row->text(QString::fromLatin1(l.code));
    if (&l == &kDepart && !logon().bckAcc && !(function() && function()->CheckckPriv(code, logon().sCkAcclst))) {
        MsgErrBox(QStringLiteral("请确定您对[") + code + QStringLiteral("-仓库]有访问权限!"));
        throw Refusal(QStringLiteral("请确定您对[") + code + QStringLiteral("-仓库]有访问权限!"));
    }
    AdsMaster->setValue(field, code, DataSet::Notify::No);
    AdsMaster->setValue(nameField, row->text(QString::fromLatin1(l.name)), DataSet::Notify::No);
}

void TFmStockIn::pickDepart()
{
    if (FEditModes == EmBrowse || !function()) return;
    QString code, name;
    if (!function()->SelectDepartInfo(code, name)) return;
    if (!logon().bckAcc && !function()->CheckckPriv(code, logon().sCkAcclst)) {
        MsgErrBox(QStringLiteral("请确定您对[") + code + QStringLiteral("-仓库]有访问权限!"));
        return;
    }
    if (AdsMaster->setValue(QStringLiteral("Deptid"), code, DataSet::Notify::No))
        AdsMaster->setValue(QStringLiteral("DeptName"), name, DataSet::Notify::No);
}

void TFmStockIn::pickProvider()
{
    if (FEditModes == EmBrowse || !function()) return;
    QString code, name;
    if (!function()->SelectProvInfo(code, name)) return;
    if (AdsMaster->setValue(QStringLiteral("ProvNo"), code, DataSet::Notify::No))
        AdsMaster->setValue(QStringLiteral("ProvCName"), name, DataSet::Notify::No);
}

void TFmStockIn::pickAccepter()
{
    if (FEditModes == EmBrowse || !function()) return;
    QString code, name;
    if (!function()->SelectEmpInfo(code, name)) return;
    if (AdsMaster->setValue(QStringLiteral("Accepter"), code, DataSet::Notify::No))
        AdsMaster->setValue(QStringLiteral("EmpcName"), name, DataSet::Notify::No);
}

void TFmStockIn::ActImportExecute()
{
    if ((FEditModes != EmInsert && FEditModes != EmModify) || !function()) return;
    QVariantList args;
    if (!function()->OpenDialog(DtlSelectProvBill, args).toBool() || args.value(0).toString().isEmpty()) return;
    const QString deptId = args.value(1).toString();
    if (!logon().bckAcc && !function()->CheckckPriv(deptId, logon().sCkAcclst)) {
        MsgErrBox(QStringLiteral("请确定您对[") + deptId + QStringLiteral("-仓库]有访问权限!"));
        return;
    }
    const std::pair<const char *, int> head[] = {{"pBillNo", 0}, {"Deptid", 1}, {"DeptName", 2}, {"ProvNo", 3}, {"ProvCName", 4}};
    for (const auto &[field, index] : head)
        AdsMaster->setValue(QString::fromLatin1(field), args.value(index), DataSet::Notify::No);
    if (AdsDetail->isEditing()) AdsDetail->cancel();
    while (!AdsDetail->isEmpty()) {
        AdsDetail->last();
        if (!AdsDetail->deleteRow()) break;
    }
    ScopedWait wait(QStringLiteral("正在导入明细,请稍候..."));
    const bool takeAll = args.value(8).toBool();
    QSet<qlonglong> marked;
    for (const QVariant &item : args.value(7).toList()) marked.insert(item.toLongLong());
    for (const QVariant &lineValue : args.value(6).toList()) {
        const QVariantMap line = lineValue.toMap();
        if (!takeAll && !marked.contains(line.value(QStringLiteral("ItemNo")).toLongLong())) continue;
        if (!AdsDetail->append()) break;
        // The same handlers as typing: goods looked up, amount from quantity and price,
        // and the order's amount deriving the price.
        for (const char *field : {"Goodsid", "GoodsName", "Specs", "PdcAddr", "Unit", "Qty", "Price", "Amount", "Remark"}) {
            const QString name = QString::fromLatin1(field);
            if (line.contains(name)) AdsDetail->setValue(name, line.value(name));
        }
        AdsDetail->post();
    }
    DBGridDetail->recalculateFooters();
}

// ---- lines -------------------------------------------------------------------

QString TFmStockIn::lastReceipt(const QString &goodsId, const QString &deptId, Decimal *lastPrice)
{
    const auto row = db().selectOne(
        QStringLiteral("select g.Fdate, g.Goodsid, g1.CName GoodsName, d.CName DeptName, g.Price, g.Qty, g.Amount "
                       "from GoodsInout g join Depart d on lower(g.Deptid) = lower(d.Departid) "
                       "join Goods g1 on lower(g.Goodsid) = lower(g1.Goodsid) "
                       "where lower(g.Goodsid) = lower(?) and g.inoutid = 4 and lower(g.Deptid) like lower(?) escape '\\' "
                       "order by g.Fdate desc, g.gdsinno desc limit 1"),
        {goodsId, SqlDialect::escapeLike(deptId) + u'%'});
    if (lastPrice) *lastPrice = row ? row->decimal(QStringLiteral("Price")) : Decimal();
    if (!row) return {};
    return QStringLiteral("上次入库:%1][数量:%2][单价:%3][金额:%4][日期:%5]")
        .arg(row->text(QStringLiteral("GoodsName")), row->decimal(QStringLiteral("Qty")).toString(2),
             row->decimal(QStringLiteral("Price")).toString(2), row->decimal(QStringLiteral("Amount")).toString(2),
             row->dateTime(QStringLiteral("Fdate")).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void TFmStockIn::goodsChanged()
{
    if (FEditModes == EmBrowse || recomputing_ || resolving_) return;
    const QString typed = AdsDetail->text(QStringLiteral("Goodsid")).trimmed();
    if (typed.isEmpty()) return;
    resolving_ = true;
    struct Reset {
        bool &a, &b;
        ~Reset() { a = b = false; }
    } reset{resolving_, recomputing_};
    Database &d = db();
    // An exact code wins; otherwise code prefix, names, bar codes and pinyin.
    QString code;
    if (d.selectOne(QStringLiteral("select 1 from Goods where lower(Goodsid) = lower(?)"), {typed})) code = typed;
    else SearchGoods(typed, code);
    if (code.isEmpty()) code = typed;
    const auto row = d.selectOne(QStringLiteral("select Goodsid, CName, Unit, Specs, PdcAddr, bPasuePur from Goods "
                                                "where lower(Goodsid) = lower(?) and bUse = 1"),
                                 {code});
    if (!row) {
        if (MsgYesnoBox(QStringLiteral("没有找到[") + typed + QStringLiteral("]资料,是否输入该物品资料")) != MrYes) {
            AdsDetail->setValue(QStringLiteral("Goodsid"), QVariant(), DataSet::Notify::No);
            return;
        }
        QString picked, name, unit, specs, addr;
        ICommonFunction *f = function();
        if (f && f->SelectGoodsinfo(picked, name, unit, specs, addr, AdsMaster->text(QStringLiteral("Deptid")))
            && !picked.isEmpty()) {
            resolving_ = false;
            AdsDetail->setValue(QStringLiteral("Goodsid"), picked);
        } else {
            AdsDetail->setValue(QStringLiteral("Goodsid"), QVariant(), DataSet::Notify::No);
        }
        return;
    }
    if (row->integer(QStringLiteral("bPasuePur")) != 0) {
        MsginfoBox(QStringLiteral("物品暂停采购!"));
        return;
    }
    const QString goodsId = row->text(QStringLiteral("Goodsid"));
    AdsDetail->setValue(QStringLiteral("Goodsid"), goodsId, DataSet::Notify::No);
    AdsDetail->setValue(QStringLiteral("GoodsName"), row->text(QStringLiteral("CName")), DataSet::Notify::No);
    AdsDetail->setValue(QStringLiteral("Unit"), row->text(QStringLiteral("Unit")), DataSet::Notify::No);
    AdsDetail->setValue(QStringLiteral("Specs"), row->text(QStringLiteral("Specs")), DataSet::Notify::No);
    AdsDetail->setValue(QStringLiteral("PdcAddr"), row->text(QStringLiteral("PdcAddr")), DataSet::Notify::No);
    const Decimal quote = GetQuotePrice(goodsId, AdsMaster->text(QStringLiteral("ProvNo")));
    AdsDetail->setValue(QStringLiteral("Price"), quote.toVariant(), DataSet::Notify::No);
    qtyPriceChanged(QStringLiteral("Price"));
    // A quoted price cannot be overwritten; an unquoted one must be typed.
    AdsDetail->setValue(QStringLiteral("bchange"), quote.isZero(), DataSet::Notify::No);
    applyPriceAccess();
    MdStatuePanel2->setText(lastReceipt(goodsId, AdsMaster->text(QStringLiteral("Deptid"))));
}

void TFmStockIn::qtyPriceChanged(const QString &field)
{
    (void)field;
    if (recomputing_) return;
    recomputing_ = true;
    struct Reset {
        bool &a, &b;
        ~Reset() { a = b = false; }
    } reset{recomputing_, resolving_};
    const LogonInfo &l = logon();
    const StockLineFigures figures = StockLineFigures::of(AdsDetail->decimal(QStringLiteral("Qty")),
                                                          AdsDetail->decimal(QStringLiteral("Price")), l.pointlen, l.pointlenprc);
    if (figures.qty < Decimal()) {
        MsgErrBox(QStringLiteral("数量不能小于零!!!!!"));
        throw Refusal(QStringLiteral("数量不能小于零!!!!!"));
    }
    AdsDetail->setValue(QStringLiteral("Qty"), figures.qty.toVariant(), DataSet::Notify::No);
    AdsDetail->setValue(QStringLiteral("Price"), figures.price.toVariant(), DataSet::Notify::No);
    AdsDetail->setValue(QStringLiteral("Amount"), figures.amount.toVariant(), DataSet::Notify::No);
    const QString goodsId = AdsDetail->text(QStringLiteral("Goodsid"));
    if (goodsId.isEmpty()) return;
    Decimal lastPrice;
    lastReceipt(goodsId, AdsMaster->text(QStringLiteral("Deptid")), &lastPrice);
    if (lastPrice > Decimal() && (lastPrice - figures.price).abs() > Decimal(1))
        MsginfoBox(QStringLiteral("注意:\r\n本次入库单价与上次入库单价相差太多\r\n请检查是否入错?\r\n上次单价:")
                   + lastPrice.toString(l.pointlenprc) + QStringLiteral("\r\n本次单价:") + figures.price.toString(l.pointlenprc));
}

void TFmStockIn::amountChanged()
{
    if (recomputing_) return;
    recomputing_ = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{recomputing_};
    const LogonInfo &l = logon();
    const Decimal amount = NumberRules::amount(AdsDetail->decimal(QStringLiteral("Amount")), l.pointlen);
    const Decimal qty = AdsDetail->decimal(QStringLiteral("Qty"));
    const Decimal price = AdsDetail->decimal(QStringLiteral("Price"));
    AdsDetail->setValue(QStringLiteral("Amount"), amount.toVariant(), DataSet::Notify::No);
    if (!qty.isZero())
        AdsDetail->setValue(QStringLiteral("Price"), Decimal::divide(amount, qty, l.pointlenprc).toVariant(), DataSet::Notify::No);
    else if (!price.isZero())
        AdsDetail->setValue(QStringLiteral("Qty"), NumberRules::quantity(Decimal::divide(amount, price, l.pointlenprc)).toVariant(),
                            DataSet::Notify::No);
}

bool TFmStockIn::BeforeSaveBill(QString &msg)
{
    if (FEditModes != EmBrowse && AdsDetail->isOpen()) {
        for (int row = 0; row < AdsDetail->rowCount(); ++row) {
            const int qtyField = AdsDetail->fieldIndex(QStringLiteral("Qty"));
            if (Decimal::fromVariant(AdsDetail->valueAt(row, qtyField)) < Decimal()) {
                msg = QStringLiteral("第%1项数量小于零!!!")
                          .arg(AdsDetail->valueAt(row, AdsDetail->fieldIndex(QStringLiteral("ItemNo"))).toLongLong());
                return false;
            }
        }
    }
    return TMdFmBaseBill::BeforeSaveBill(msg);
}

// ---- audit -------------------------------------------------------------------

void TFmStockIn::updatePurchase(Database &d, const QString &orderNo, int state)
{
    // What the order received is the sum of all its audited receipts.
    const auto totals = d.selectOne(QStringLiteral("select coalesce(sum(GoodsQty), 0) qty, coalesce(sum(GoodsAmt), 0) amt "
                                                   "from StockIn where lower(pBillNo) = lower(?) and bTrans = 1"),
                                    {orderNo});
    const Decimal qty = totals ? totals->decimal(QStringLiteral("qty")) : Decimal();
    const Decimal amt = totals ? totals->decimal(QStringLiteral("amt")) : Decimal();
    if (state >= 0)
        d.exec(QStringLiteral("update PurChase set PurQty = ?, purAmt = ?, iState = ? where lower(BillNo) = lower(?)"),
               {qty.toVariant(), amt.toVariant(), state, orderNo});
    else
        d.exec(QStringLiteral("update PurChase set PurQty = ?, purAmt = ? where lower(BillNo) = lower(?)"),
               {qty.toVariant(), amt.toVariant(), orderNo});
}

bool TFmStockIn::Audit(QString &sMsg)
{
    const QString billNo = AdsMaster->text(QStringLiteral("BillNo"));
    const QString order = AdsMaster->text(QStringLiteral("pBillNo")).trimmed();
    const QString user = logon().UserID;
    int state = -1;
    if (!order.isEmpty()) {
        Database &d = db();
        const auto ordered = d.selectOne(QStringLiteral("select GoodsQty from PurChase where lower(BillNo) = lower(?)"), {order});
        if (ordered) {
            const Decimal before = Decimal::fromVariant(
                d.scalar(QStringLiteral("select coalesce(sum(GoodsQty), 0) from StockIn where lower(pBillNo) = lower(?) "
                                        "and bTrans = 1 and lower(BillNo) <> lower(?)"),
                         {order, billNo}));
            const Decimal received = before + AdsMaster->decimal(QStringLiteral("GoodsQty"));
            if (received >= ordered->decimal(QStringLiteral("GoodsQty"))) {
                if (MsgYesnoBox(QStringLiteral("入库数量大于等于采购数量,是否标志采购单[") + order
                                + QStringLiteral("]为完成状态?"))
                    == MrYes)
                    state = 1;
            } else if (received > Decimal()) {
                state = 2;
            }
        }
    }
    return runAudit(
        [&](Database &d) {
            StockEngine(d).auditInStockBill(billNo, user);
            if (!order.isEmpty()) updatePurchase(d, order, state);
        },
        sMsg);
}

bool TFmStockIn::UnAudit(QString &sMsg)
{
    const QString billNo = AdsMaster->text(QStringLiteral("BillNo"));
    const QString order = AdsMaster->text(QStringLiteral("pBillNo")).trimmed();
    const QString user = logon().UserID;
    return runUnAudit(
        [&](Database &d) {
            StockEngine(d).unAuditInStockBill(billNo, user);
            if (!order.isEmpty()) updatePurchase(d, order, -1);
        },
        sMsg);
}

} // namespace storeroom
