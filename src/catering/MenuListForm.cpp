/*
 * Shows a cost card for dishes. The head names the dish, its unit, a food-cost rate and sale
 * prices for the 例, 中 and 大 portions; each line is an ingredient with a quantity and a cost per
 * portion plus a purchase price. Entering goods fills a line's name, unit and purchase price.
 * Quantity or purchase-price edits recompute the line's three costs through
 * MenuRules::portionCosts. Any cost, rate or deleted line recomputes the head prices from the cost
 * column sums through MenuRules::salePrices. busy_ keeps these handlers from running inside one
 * another while they write fields.
 */
#include "MenuListForm.h"

#include "BillHeadLookups.h"
#include "FieldBinder.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MenuRules.h"
#include "MessageBoxes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QToolBar>
#include <QToolButton>

namespace storeroom {
namespace {

// Lists the newest cards first; BillNo breaks ties between cards with the same CreateDate.
const QString kMasterSql = QStringLiteral(
    "select BillNo, FName, fMenuId, FUnit, scrate, sprice, sprice2, sprice3, std, metd, yq, gx, Remark, CreateDate, "
    "Price, CostPrice from FMenu order by CreateDate desc, BillNo desc");

// Selects the lines of the current card, matched on :BillNo without regard to case and kept in
// item order.
const QString kDetailSql = QStringLiteral(
    "select BillNo, ItemNo, Goodsid, GoodsName, Unit, Qty, qty2, qty3, Price, price2, price3, purprice, Remark, itype, icalc "
    "from FMenuDtl where lower(BillNo) = lower(:BillNo) order by ItemNo");

// The three lists run in parallel by portion: indexes 0, 1 and 2 feed the small, medium and large
// members of Portions. So kCostFields[1] is the cost of kQuantityFields[1] and sums into
// kSaleFields[1]; keep this order in all three lists.
const QStringList kQuantityFields = {QStringLiteral("Qty"), QStringLiteral("qty2"), QStringLiteral("qty3")};
const QStringList kCostFields = {QStringLiteral("Price"), QStringLiteral("price2"), QStringLiteral("price3")};
const QStringList kSaleFields = {QStringLiteral("sprice"), QStringLiteral("sprice2"), QStringLiteral("sprice3")};

// Each pair is the text shown in the itype or icalc drop-down and the value stored in the line.
const QList<QPair<QString, int>> kItemKinds = {
    {QStringLiteral("0.主料"), MenuRules::MainIngredient},
    {QStringLiteral("1.辅料"), MenuRules::Auxiliary},
    {QStringLiteral("2.调料"), MenuRules::Seasoning}};
const QList<QPair<QString, int>> kCostMethods = {
    {QStringLiteral("0.按数量与单价"), MenuRules::QuantityTimesPrice},
    {QStringLiteral("1.直接折算金额(用于辅料)"), MenuRules::DirectAmount}};

// Reads the first three of fields, in order, as the small, medium and large portions; fields needs
// at least three entries.
MenuRules::Portions portionsOf(const DataSet &ds, const QStringList &fields)
{
    return {ds.decimal(fields[0]), ds.decimal(fields[1]), ds.decimal(fields[2])};
}

} // namespace

TFmMenuList::TFmMenuList(QWidget *parent) : TMdFmBaseBill(parent)
{
    setObjectName(QStringLiteral("FmMenuList"));
    setWindowTitle(QStringLiteral("菜单--成本卡"));
    // The wait lasts through the whole construction, including the bill set-up and the unit query
    // at the end.
    ScopedWait wait(QStringLiteral("正在进入菜单成本卡系统..."));
    ActSearch->setModuleFile(QStringLiteral("baseinfo.bpl;TFmQueryMenuList"));
    FBStock = false;

    // The head.
    auto *grid = new QGridLayout;
    EdBillNo = headLineEdit(PanelMaster, QStringLiteral("EdBillNo"), true);
    EdFName = headLineEdit(PanelMaster, QStringLiteral("EdFName"));
    EdFName->setMaxLength(50);
    EdfMenuId = headLineEdit(PanelMaster, QStringLiteral("EdfMenuId"), true);
    CbFUnit = new QComboBox(PanelMaster);
    CbFUnit->setObjectName(QStringLiteral("CbFUnit"));
    CbFUnit->setEditable(true);
    EdScrate = headLineEdit(PanelMaster, QStringLiteral("EdScrate"));
    EdSprice = headLineEdit(PanelMaster, QStringLiteral("EdSprice"));
    EdSprice2 = headLineEdit(PanelMaster, QStringLiteral("EdSprice2"));
    EdSprice3 = headLineEdit(PanelMaster, QStringLiteral("EdSprice3"));
    EdStd = headLineEdit(PanelMaster, QStringLiteral("EdStd"));
    EdMetd = headLineEdit(PanelMaster, QStringLiteral("EdMetd"));
    EdYq = headLineEdit(PanelMaster, QStringLiteral("EdYq"));
    EdGx = headLineEdit(PanelMaster, QStringLiteral("EdGx"));
    EdRemark = headLineEdit(PanelMaster, QStringLiteral("EdRemark"));
    for (QLineEdit *e : {EdStd, EdMetd, EdYq, EdRemark}) e->setMaxLength(200);
    EdGx->setMaxLength(50);
    EdRefDept = headLineEdit(PanelMaster, QStringLiteral("EdRefDept"));
    BtnFName = headPickButton(PanelMaster, QStringLiteral("BtnFName"));
    BtnFName->setToolTip(QStringLiteral("选择餐饮系统菜式"));
    BtnRefDept = headPickButton(PanelMaster, QStringLiteral("BtnRefDept"));
    BtnRefDept->setToolTip(QStringLiteral("选择参考仓库"));
    // label parents each caption to PanelMaster; withButton puts a pick button to the right of its
    // edit, and the edit takes the spare width.
    auto label = [this](const QString &text) { return new QLabel(text, PanelMaster); };
    auto withButton = [](QLineEdit *edit, QToolButton *button) {
        auto *box = new QHBoxLayout;
        box->setSpacing(2);
        box->addWidget(edit, 1);
        box->addWidget(button);
        return box;
    };
    grid->addWidget(label(QStringLiteral("单号：")), 0, 0);
    grid->addWidget(EdBillNo, 0, 1);
    grid->addWidget(label(QStringLiteral("菜单名称：")), 0, 2);
    grid->addLayout(withButton(EdFName, BtnFName), 0, 3);
    grid->addWidget(label(QStringLiteral("菜式编码：")), 0, 4);
    grid->addWidget(EdfMenuId, 0, 5);
    grid->addWidget(label(QStringLiteral("单位：")), 1, 0);
    grid->addWidget(CbFUnit, 1, 1);
    grid->addWidget(label(QStringLiteral("食材率%：")), 1, 2);
    grid->addWidget(EdScrate, 1, 3);
    // These are narrowed so that the three sale prices fit side by side in column 5.
    for (QLineEdit *e : {EdSprice, EdSprice2, EdSprice3}) e->setMaximumWidth(90);
    auto *prices = new QHBoxLayout;
    prices->addWidget(label(QStringLiteral("例:")));
    prices->addWidget(EdSprice);
    prices->addWidget(label(QStringLiteral("中:")));
    prices->addWidget(EdSprice2);
    prices->addWidget(label(QStringLiteral("大:")));
    prices->addWidget(EdSprice3);
    grid->addWidget(label(QStringLiteral("售价(元)：")), 1, 4);
    grid->addLayout(prices, 1, 5);
    grid->addWidget(label(QStringLiteral("出品标准：")), 2, 0);
    grid->addWidget(EdStd, 2, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("烹饪方法：")), 2, 3);
    grid->addWidget(EdMetd, 2, 4, 1, 2);
    grid->addWidget(label(QStringLiteral("食材选择标准及要求：")), 3, 0);
    grid->addWidget(EdYq, 3, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("健康功效：")), 3, 3);
    grid->addWidget(EdGx, 3, 4, 1, 2);
    grid->addWidget(label(QStringLiteral("备注：")), 4, 0);
    grid->addWidget(EdRemark, 4, 1, 1, 5);
    grid->addWidget(label(QStringLiteral("材料单价参考仓库:")), 5, 0);
    grid->addLayout(withButton(EdRefDept, BtnRefDept), 5, 1);
    auto *note = label(QStringLiteral("注意:如果材料单价参考仓库为空,则材料不会自动取得单价."));
    note->setStyleSheet(QStringLiteral("color: red"));
    grid->addWidget(note, 5, 2, 1, 4);
    // Only the field columns stretch; the caption columns keep their width.
    for (int c : {1, 3, 5}) grid->setColumnStretch(c, 1);
    masterLayout()->addLayout(grid);
    DBGridDetail = new TDBGridehEx(PanelDetail);
    DBGridDetail->setObjectName(QStringLiteral("DBGridDetail"));
    detailLayout()->addWidget(DBGridDetail);
    PanelFoot->hide();

    // The cost card shows neither audit action. The batch action sits before Search on the toolbar
    // and also in the other menu.
    ActAudit->setVisible(false);
    ActUnAudit->setVisible(false);
    ActBatchMenu = new QAction(QStringLiteral("&B批量生成菜单"), this);
    ActBatchMenu->setObjectName(QStringLiteral("ActBatchMenu"));
    ActBatchMenu->setToolTip(QStringLiteral("根据餐饮菜单生成菜单明细表"));
    addAction(ActBatchMenu);
    MdToolBar->insertAction(ActSearch, ActBatchMenu);
    MdPopMenuOther->addAction(ActBatchMenu);
    connect(ActBatchMenu, &QAction::triggered, this, [this] { guarded([this] { ActBatchMenuExecute(); }); });
    connect(BtnFName, &QToolButton::clicked, this, [this] { guarded([this] { pickDish(); }); });
    connect(BtnRefDept, &QToolButton::clicked, this, [this] { guarded([this] { pickReferenceStore(); }); });
    // The lookup runs only after typing, because isModified stays false when focus leaves with no
    // edit. Resetting the flag stops the next focus loss from looking up again.
    connect(EdRefDept, &QLineEdit::editingFinished, this, [this] {
        if (EdRefDept->isModified()) guarded([this] { setReferenceStore(EdRefDept->text()); });
        EdRefDept->setModified(false);
    });
    // A line's goods: its movements in every store-room.
    showMovementsOnDoubleClick(DBGridDetail, [] { return QString(); });

    // Without a master data set the window stops here, laid out but with nothing bound.
    if (!AdsMaster) return;
    BillRegistration bill;
    bill.masterSql = kMasterSql;
    bill.detailSql = kDetailSql;
    bill.detailTypeTables = {};
    bill.masterTable = QStringLiteral("fMenu");
    bill.masterDesc = QStringLiteral("菜单主表");
    bill.detailTable = QStringLiteral("fMenuDtl");
    bill.detailDesc = QStringLiteral("菜单明细记录");
    bill.masterSaveTable = QStringLiteral("FMenu");
    bill.detailSaveTable = QStringLiteral("FMenuDtl");
    bill.grid = DBGridDetail;
    // Each head control is bound to its master field. EdRefDept is bound to no field, so the
    // reference store lives only in the window.
    bill.headControls = {{EdBillNo, QStringLiteral("BillNo")}, {EdFName, QStringLiteral("FName")},
                         {EdfMenuId, QStringLiteral("fMenuId")}, {CbFUnit, QStringLiteral("FUnit")},
                         {EdScrate, QStringLiteral("scrate")},  {EdSprice, QStringLiteral("sprice")},
                         {EdSprice2, QStringLiteral("sprice2")}, {EdSprice3, QStringLiteral("sprice3")},
                         {EdStd, QStringLiteral("std")},        {EdMetd, QStringLiteral("metd")},
                         {EdYq, QStringLiteral("yq")},          {EdGx, QStringLiteral("gx")},
                         {EdRemark, QStringLiteral("Remark")}};
    declareBill(bill);

    // A new card gets a bill number from the function service when there is one, the current time,
    // and MenuRules' default food-cost rate. All are written with Notify::No.
    AdsMaster->addOnNewRecord([this](DataSet &ds) {
        if (ICommonFunction *f = function())
            ds.setValue(QStringLiteral("BillNo"), f->GetBillNo(QStringLiteral("FMenu"), QString()), DataSet::Notify::No);
        ds.setValue(QStringLiteral("CreateDate"), IInteraction::instance().now(), DataSet::Notify::No);
        ds.setValue(QStringLiteral("scrate"), MenuRules::kDefaultFoodCostRate, DataSet::Notify::No);
    });
    AdsMaster->onFieldChange(QStringLiteral("scrate"), [this](DataSet &, const QString &) { recomputeSalePrices(); });
    AdsDetail->addOnNewRecord([](DataSet &ds) {
        ds.setValue(QStringLiteral("ItemNo"), ds.maxInteger(QStringLiteral("ItemNo")) + 1, DataSet::Notify::No);
        ds.setValue(QStringLiteral("itype"), MenuRules::MainIngredient, DataSet::Notify::No);
        ds.setValue(QStringLiteral("icalc"), MenuRules::QuantityTimesPrice, DataSet::Notify::No);
        ds.setValue(QStringLiteral("Unit"), MenuRules::kMoneyUnit, DataSet::Notify::No);
        for (const QString &f : kQuantityFields + kCostFields) ds.setValue(f, 0, DataSet::Notify::No);
        ds.setValue(QStringLiteral("purprice"), 0, DataSet::Notify::No);
    });
    AdsDetail->onFieldChange(QStringLiteral("Goodsid"), [this](DataSet &, const QString &) { goodsEntered(); });
    // Quantity and purchase-price edits recompute the line's costs first and the head prices
    // second, so the sums already hold the new costs.
    for (const QString &f : kQuantityFields + QStringList{QStringLiteral("purprice")})
        AdsDetail->onFieldChange(f, [this](DataSet &, const QString &) {
            recomputeCosts();
            recomputeSalePrices();
        });
    // A cost typed straight in changes only the head prices; the quantities stay as they are.
    for (const QString &f : kCostFields)
        AdsDetail->onFieldChange(f, [this](DataSet &, const QString &) { recomputeSalePrices(); });
    AdsDetail->onFieldChange(QStringLiteral("itype"), [this](DataSet &, const QString &) { itemKindChanged(); });
    AdsDetail->onFieldChange(QStringLiteral("icalc"), [this](DataSet &, const QString &) { costMethodChanged(); });
    // Removing a line lowers the cost sums, so the head prices are worked out again.
    AdsDetail->addAfterDelete([this](DataSet &) { recomputeSalePrices(); });
    registerBill();

    // Quantities show 2 places, costs and prices the price places, sale prices whole yuan.
    for (const QString &f : kQuantityFields) AdsDetail->field(f).displayDecimals = 2;
    for (const QString &f : kCostFields + QStringList{QStringLiteral("purprice")}) AdsDetail->field(f).displayDecimals = logon().pointlenprc;
    for (const QString &f : kSaleFields + QStringList{QStringLiteral("scrate")}) AdsMaster->field(f).displayDecimals = 2;
    // The lines' grid.
    DBGridDetail->setDataSet(AdsDetail);
    // BillNo links a line to its head, so its column is hidden. ItemNo is numbered by the
    // new-record handler, so it is read-only.
    DBGridDetail->setColumnHidden(DBGridDetail->columnOfField(QStringLiteral("BillNo")), true);
    DBGridDetail->setColumnReadOnly(QStringLiteral("ItemNo"), true);
    const QList<QPair<QString, QString>> captions = {
        {QStringLiteral("BillNo"), QStringLiteral("单号")},          {QStringLiteral("ItemNo"), QStringLiteral("项次")},
        {QStringLiteral("Goodsid"), QStringLiteral("编码")},         {QStringLiteral("GoodsName"), QStringLiteral("名称")},
        {QStringLiteral("Unit"), QStringLiteral("单位")},            {QStringLiteral("Qty"), QStringLiteral("用量|例")},
        {QStringLiteral("qty2"), QStringLiteral("用量|中")},         {QStringLiteral("qty3"), QStringLiteral("用量|大")},
        {QStringLiteral("Price"), QStringLiteral("折成本价(元)|例")}, {QStringLiteral("price2"), QStringLiteral("折成本价(元)|中")},
        {QStringLiteral("price3"), QStringLiteral("折成本价(元)|大")}, {QStringLiteral("purprice"), QStringLiteral("采购价(元)")},
        {QStringLiteral("Remark"), QStringLiteral("备注")},          {QStringLiteral("itype"), QStringLiteral("项目类别")},
        {QStringLiteral("icalc"), QStringLiteral("核算方式")}};
    for (const auto &[field, caption] : captions) DBGridDetail->setColumnCaption(field, caption);
    // The kinds and methods are picked from their lists (F4 on the cell); the name offers the seasonings.
    auto choiceDropDown = [this](const QString &field, const QList<QPair<QString, QVariant>> &choices) {
        DBGridDetail->setDropDown(field, [this, field, choices](const QModelIndex &index) {
            if (!editing()) return;
            QMenu menu(DBGridDetail);
            for (const auto &[text, value] : choices) menu.addAction(text)->setData(value);
            const QRect cell = DBGridDetail->visualRect(index);
            if (QAction *chosen = menu.exec(DBGridDetail->viewport()->mapToGlobal(cell.bottomLeft())))
                guarded([this, field, chosen] { AdsDetail->setValue(field, chosen->data()); });
        });
    };
    QList<QPair<QString, QVariant>> kinds, methods;
    for (const auto &[text, value] : kItemKinds) kinds << qMakePair(text, QVariant(value));
    for (const auto &[text, value] : kCostMethods) methods << qMakePair(text, QVariant(value));
    choiceDropDown(QStringLiteral("itype"), kinds);
    choiceDropDown(QStringLiteral("icalc"), methods);
    // The name offers one seasoning entry, whose stored text equals its caption.
    choiceDropDown(QStringLiteral("GoodsName"), {{QStringLiteral("油盐酱醋糖"), QStringLiteral("油盐酱醋糖")}});
    SetGridFooter(DBGridDetail, {QStringLiteral("GoodsName"), QStringLiteral("Qty"), QStringLiteral("qty2"), QStringLiteral("qty3"),
                                 QStringLiteral("Price"), QStringLiteral("price2"), QStringLiteral("price3")},
                  {5, 1, 1, 1, 1, 1, 1});
    // The units are filled last, after the bill is registered, so the binder refresh in fillUnits
    // can show the current card's unit.
    fillUnits();
}

// Offers every unit used by goods or by existing cards. The union drops duplicates across both
// sources, "order by 1" sorts on the single column, and units that are blank after trimming are
// skipped. Because clear empties the combo, the binder, when present, is refreshed to show the
// current card's unit again.
void TFmMenuList::fillUnits()
{
    CbFUnit->clear();
    const RowSet units = db().select(
        QStringLiteral("select distinct Unit u from Goods where Unit is not null union select distinct FUnit from FMenu "
                       "where FUnit is not null order by 1"));
    for (const Row &r : units)
        if (!r.text(QStringLiteral("u")).trimmed().isEmpty()) CbFUnit->addItem(r.text(QStringLiteral("u")));
    if (binder()) binder()->refresh();
}

void TFmMenuList::Displayinfo()
{
    // The dish picker works only while editing; the batch action works only outside editing and
    // only when OldNew is set.
    const bool edit = editing();
    BtnFName->setEnabled(edit);
    if (ActBatchMenu) ActBatchMenu->setEnabled(!edit && OldNew);
    if (DBGridDetail) DBGridDetail->recalculateFooters();
}

// ---- head --------------------------------------------------------------------

void TFmMenuList::setReferenceStore(const QString &typed)
{
    // Blank input clears the store and its tooltip, and an unknown code shows an error and clears
    // them too. A found store is written back as the code the lookup returns, with its name as the
    // tooltip.
    const QString code = typed.trimmed();
    if (code.isEmpty()) {
        EdRefDept->clear();
        EdRefDept->setToolTip(QString());
        return;
    }
    const auto found = BillHeadLookups::find(db(), HeadCodeKind::Depart, code);
    if (!found) {
        MsgErrBox(QStringLiteral("没有找到仓库[") + code + QStringLiteral("]!"));
        EdRefDept->clear();
        EdRefDept->setToolTip(QString());
        return;
    }
    EdRefDept->setText(found->code.toString());
    EdRefDept->setToolTip(found->name);
}

void TFmMenuList::pickReferenceStore()
{
    // The picker starts from the current code; cancelling it leaves the edit unchanged.
    ICommonFunction *f = function();
    if (!f) return;
    QString code = EdRefDept->text().trimmed(), name;
    if (!f->SelectDepartInfo(code, name)) return;
    EdRefDept->setText(code);
    EdRefDept->setToolTip(name);
}

void TFmMenuList::pickDish()
{
    // Only the dish's name, code and unit are used; the price and cost price the picker returns
    // are dropped.
    ICommonFunction *f = function();
    if (!editing() || !f) return;
    QString code, name, unit;
    Decimal price, costPrice;
    if (!f->SelectRsParam(code, name, unit, price, costPrice)) return;
    AdsMaster->setValue(QStringLiteral("FName"), name);
    AdsMaster->setValue(QStringLiteral("fMenuId"), code);
    AdsMaster->setValue(QStringLiteral("FUnit"), unit);
}

void TFmMenuList::ActBatchMenuExecute()
{
    // Skipped while a card is being edited. After the batch window, the units and cards are
    // reloaded so that anything it wrote shows.
    if (editing()) return;
    if (IMainForm *main = mainService()) main->runbpl(QStringLiteral("Catering.bpl;TFmDoBatchMenu"), false);
    fillUnits();
    ActRefreshExecute();
}

// ---- lines -------------------------------------------------------------------

void TFmMenuList::goodsEntered()
{
    // busy_ blocks re-entry while Goodsid and the other line fields are rewritten; the rollback
    // restores it on every return and on the throw below.
    if (!editing() || busy_) return;
    QScopedValueRollback guard(busy_, true);
    DataSet &lines = *AdsDetail;
    const QString typed = lines.text(QStringLiteral("Goodsid")).trimmed();
    if (typed.isEmpty()) return;
    Database &d = db();
    QString code;
    // An exact code, matched without regard to case, is taken as typed; otherwise SearchGoods
    // searches on the text.
    if (d.selectOne(QStringLiteral("select 1 from Goods where lower(Goodsid) = lower(?)"), {typed})) code = typed;
    else if (!SearchGoods(typed, code) && goodsSearchResult() && goodsSearchResult()->rowCount() > 1)
        throw ShownRefusal(QString()); // the picker was cancelled: the cell keeps what it had
    if (code.isEmpty()) code = typed; // nothing found: asked about below rather than left in the cell
    // The row is read again by code, so Goodsid takes the stored spelling rather than the typed
    // one.
    auto row = d.selectOne(QStringLiteral("select Goodsid, CName, Unit from Goods where lower(Goodsid) = lower(?)"), {code});
    if (!row) {
        // Declining, or cancelling the goods picker, empties Goodsid; a picked code that is
        // missing from Goods leaves the line untouched.
        if (MsgYesnoBox(QStringLiteral("没有找到[") + typed + QStringLiteral("]资料,是否调出选择资料框?")) != MrYes) {
            lines.setValue(QStringLiteral("Goodsid"), QVariant(), DataSet::Notify::No);
            return;
        }
        QString picked, name, unit, specs, pdcAddr;
        ICommonFunction *f = function();
        if (!f || !f->SelectGoodsinfo(picked, name, unit, specs, pdcAddr, QString())) {
            lines.setValue(QStringLiteral("Goodsid"), QVariant(), DataSet::Notify::No);
            return;
        }
        row = d.selectOne(QStringLiteral("select Goodsid, CName, Unit from Goods where lower(Goodsid) = lower(?)"), {picked});
        if (!row) return;
    }
    const QString goodsId = row->text(QStringLiteral("Goodsid"));
    lines.setValue(QStringLiteral("Goodsid"), goodsId, DataSet::Notify::No);
    lines.setValue(QStringLiteral("GoodsName"), row->value(QStringLiteral("CName")), DataSet::Notify::No);
    lines.setValue(QStringLiteral("Unit"), row->value(QStringLiteral("Unit")), DataSet::Notify::No);
    // The purchase price is looked up for the store in EdRefDept, with the logon's price places
    // passed along.
    const Decimal price = MenuRules::referencePrice(d, goodsId, EdRefDept->text(), logon().pointlenprc);
    lines.setValue(QStringLiteral("purprice"), price.toVariant(), DataSet::Notify::No);
    // busy_ is cleared by hand because both recomputes return at once while it is set; at scope
    // exit the rollback writes back false, the value it saved.
    busy_ = false;
    recomputeCosts();
    recomputeSalePrices();
}

void TFmMenuList::recomputeCosts()
{
    // portionCosts turns each portion's quantity and the purchase price into that portion's cost,
    // written to Price, price2 and price3 in that order. busy_ stays set during the writes, so
    // goodsEntered, recomputeCosts or recomputeSalePrices reached from them returns at once.
    if (!editing() || busy_) return;
    QScopedValueRollback guard(busy_, true);
    const MenuRules::Portions costs =
        MenuRules::portionCosts(portionsOf(*AdsDetail, kQuantityFields), AdsDetail->decimal(QStringLiteral("purprice")));
    AdsDetail->setValue(kCostFields[0], costs.small.toVariant(), DataSet::Notify::No);
    AdsDetail->setValue(kCostFields[1], costs.medium.toVariant(), DataSet::Notify::No);
    AdsDetail->setValue(kCostFields[2], costs.large.toVariant(), DataSet::Notify::No);
}

void TFmMenuList::recomputeSalePrices()
{
    if (!editing() || busy_) return;
    QScopedValueRollback guard(busy_, true);
    // Each portion's total is its cost column summed over all lines. When salePrices gives nothing
    // back, the head prices keep their values; the footers are recalculated either way.
    const MenuRules::Portions sums{AdsDetail->sum(kCostFields[0]), AdsDetail->sum(kCostFields[1]), AdsDetail->sum(kCostFields[2])};
    const auto prices = MenuRules::salePrices(sums, AdsMaster->decimal(QStringLiteral("scrate")));
    if (prices) {
        AdsMaster->setValue(kSaleFields[0], prices->small.toVariant(), DataSet::Notify::No);
        AdsMaster->setValue(kSaleFields[1], prices->medium.toVariant(), DataSet::Notify::No);
        AdsMaster->setValue(kSaleFields[2], prices->large.toVariant(), DataSet::Notify::No);
    }
    DBGridDetail->recalculateFooters();
}

void TFmMenuList::itemKindChanged()
{
    if (!editing()) return;
    // A new kind resets the line's cost method to the one MenuRules gives for that kind; unlike
    // the other writes here, this one passes no Notify::No.
    AdsDetail->setValue(QStringLiteral("icalc"), MenuRules::costMethodFor(int(AdsDetail->integer(QStringLiteral("itype")))));
}

void TFmMenuList::costMethodChanged()
{
    if (!editing()) return;
    // MenuRules works out the unit from the new method, the goods id and the unit already in the
    // line.
    AdsDetail->setValue(QStringLiteral("Unit"),
                        MenuRules::unitAfterMethodChange(int(AdsDetail->integer(QStringLiteral("icalc"))),
                                                         AdsDetail->text(QStringLiteral("Goodsid")),
                                                         AdsDetail->text(QStringLiteral("Unit"))),
                        DataSet::Notify::No);
}

} // namespace storeroom
