/*
 * Lists transferred purchase orders (bTrans = 1) that match the condition panel, optionally shows
 * the lines of the current order, and marks the chosen orders as paid through StockPurchase. query
 * rebuilds the SQL from the conditions, reopens the master set, sets footers and then refreshes
 * the detail. The detail follows the master's current row and the show-detail check box.
 * ActPayExecute pays the chosen orders one by one, collects those StockPurchase refuses, stops at
 * the first StoreroomError, and requeries in every path.
 */
#include "PurPaymentForm.h"

#include "StockPurchase.h"

#include "DataSet.h"
#include "DataSetServices.h"
#include "Database.h"
#include "DbGridEhEx.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace storeroom {
namespace {

// Codes are joined case-insensitively. Because the where clause already holds bTrans = 1, query
// can append "and" clauses and the ordering.
const QString kOrderSql = QStringLiteral(
    "select p.BillNo, p.ProvNo, p1.ProvCName ProvName, p.EmpNo, e.EmpCName EmpcName, p.FDate, p.Deptid, d.CName DeptName, "
    "p.bTrans, p.iState, p.GoodsQty, p.GoodsAmt, p.PurQty, p.purAmt, p.iPayState, p.Remark, p.Creater, p.CreateTime "
    "from PurChase p left join Employees e on lower(p.EmpNo) = lower(e.EmpNo) "
    "left join Depart d on lower(p.Deptid) = lower(d.Departid) "
    "left join Provider p1 on lower(p.ProvNo) = lower(p1.ProvNo) where p.bTrans = 1");

// Takes the bill number as its only parameter, matched case-insensitively, and lists the lines in
// ItemNo order.
const QString kLineSql = QStringLiteral(
    "select p.BillNo, p.ItemNo, p.Goodsid, g.CName GoodsName, g.Specs, g.PdcAddr, p.Unit, p.Qty, p.Price, p.Amount, p.Remark "
    "from purchaseDtl p left join Goods g on lower(p.Goodsid) = lower(g.Goodsid) where lower(p.BillNo) = lower(?) "
    "order by p.ItemNo");

} // namespace

TfmpurPayment::TfmpurPayment(QWidget *parent) : TBaseQueryFrm(parent)
{
    setObjectName(QStringLiteral("fmpurPayment"));
    setWindowTitle(QStringLiteral("采购付款"));
    // The detail set exists only when the main form supplies a connection; otherwise AdsDetail
    // stays null and refreshDetail returns at once.
    if (FIMainForm && FIMainForm->GetADOConnection()) {
        AdsDetail = new DataSet(*FIMainForm->GetADOConnection(), this);
        AdsDetail->setObjectName(QStringLiteral("AdsDetail"));
        AdsDetail->setReadOnly(true);
        AdsDetail->addTypeTable(QStringLiteral("purchaseDtl"));
    }
    if (AdsQueryData) AdsQueryData->addTypeTable(QStringLiteral("PurChase"));

    ActSelectAll = new QAction(QStringLiteral("&A.全选"), this);
    ActSelectAll->setObjectName(QStringLiteral("ActSelectAll"));
    // Paying needs Priv::Edit, while select-all is a plain QAction with no right.
    ActPay = new TxAction(QStringLiteral("&P.设为付款"), Priv::Edit, this);
    ActPay->setObjectName(QStringLiteral("ActPay"));
    addAction(ActSelectAll);
    addAction(ActPay);
    connect(ActSelectAll, &QAction::triggered, this, [this] { guarded([this] { DbgBill->selectAll(); }); });
    connect(ActPay, &QAction::triggered, this, [this] { guarded([this] { ActPayExecute(); }); });

    buildConditions();

    auto *splitter = new QSplitter(Qt::Vertical, this);
    DbgBill = new TDBGridehEx(splitter);
    DbgBill->setObjectName(QStringLiteral("DbgBill"));
    DbgBill->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DbgBill->setSelectionBehavior(QAbstractItemView::SelectRows);
    DbgBill->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DbgDetail = new TDBGridehEx(splitter);
    DbgDetail->setObjectName(QStringLiteral("DbgDetail"));
    DbgDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The detail grid stays hidden until ChkShowDetail is checked, and refreshDetail loads nothing
    // while it is unchecked.
    DbgDetail->setVisible(false);
    splitter->addWidget(DbgBill);
    splitter->addWidget(DbgDetail);
    resultLayout()->addWidget(splitter, 1);
    if (AdsQueryData) {
        DbgBill->setDataSet(AdsQueryData);
        // Moving in the master grid reloads the lines for the new current order.
        connect(AdsQueryData, &DataSet::currentRowChanged, this, [this] { guarded([this] { refreshDetail(); }); });
    }
    if (AdsDetail) DbgDetail->setDataSet(AdsDetail);
    setDbgrid({DbgBill, DbgDetail}, {QStringLiteral("采购单记录"), QStringLiteral("明细记录")});

    guarded([this] {
        ScopedWait wait(QStringLiteral("正在进入库单查询系统..."));
        query();
    });
}

void TfmpurPayment::buildConditions()
{
    auto *grid = new QGridLayout(PanelBDS);
    grid->setContentsMargins(2, 2, 2, 2);
    auto edit = [this](const QString &name) {
        auto *e = new QLineEdit(PanelBDS);
        e->setObjectName(name);
        return e;
    };
    auto dateEdit = [this](const QString &name, const QDate &date) {
        auto *e = new QDateEdit(date, PanelBDS);
        e->setObjectName(name);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        return e;
    };
    // The dates default to the first of the current month through today, taken from the
    // interaction service's clock.
    const QDate today = IInteraction::instance().now().date();
    EdBillNo = edit(QStringLiteral("EdBillNo"));
    CkDate1 = new QCheckBox(PanelBDS);
    CkDate1->setObjectName(QStringLiteral("CkDate1"));
    CkDate2 = new QCheckBox(PanelBDS);
    CkDate2->setObjectName(QStringLiteral("CkDate2"));
    EdDate1 = dateEdit(QStringLiteral("EdDate1"), QDate(today.year(), today.month(), 1));
    EdDate2 = dateEdit(QStringLiteral("EdDate2"), today);
    EdDeptid = edit(QStringLiteral("EdDeptid"));
    EdEmpNo = edit(QStringLiteral("EdEmpNo"));
    EdProvNo = edit(QStringLiteral("EdProvNo"));
    CbPayState = new QComboBox(PanelBDS);
    CbPayState->setObjectName(QStringLiteral("CbPayState"));
    // The empty first entry means no pay-state filter; query reads only the first character of the
    // others.
    CbPayState->addItems({QString(), QStringLiteral("0=未付"), QStringLiteral("1=已付")});
    ChkShowDetail = new QCheckBox(QStringLiteral("显示明细数据"), PanelBDS);
    ChkShowDetail->setObjectName(QStringLiteral("ChkShowDetail"));

    grid->addWidget(new QLabel(QStringLiteral("单号："), PanelBDS), 0, 0);
    grid->addWidget(EdBillNo, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("日    期："), PanelBDS), 0, 2);
    auto *dates = new QHBoxLayout;
    dates->addWidget(CkDate1);
    dates->addWidget(EdDate1);
    dates->addWidget(new QLabel(QStringLiteral("到"), PanelBDS));
    dates->addWidget(CkDate2);
    dates->addWidget(EdDate2);
    grid->addLayout(dates, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("入货仓库："), PanelBDS), 1, 0);
    grid->addWidget(EdDeptid, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("采购员："), PanelBDS), 1, 2);
    grid->addWidget(EdEmpNo, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("供应商："), PanelBDS), 2, 0);
    grid->addWidget(EdProvNo, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("付款状态："), PanelBDS), 2, 2);
    grid->addWidget(CbPayState, 2, 3);
    auto *commands = new QHBoxLayout;
    commands->addWidget(ChkShowDetail);
    // The cast gives the initializer list a single element type. Each button also follows its
    // action's enabled state.
    for (QAction *a : {ActSelectAll, static_cast<QAction *>(ActPay)}) {
        auto *b = new QPushButton(a->text(), PanelBDS);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::enabledChanged, b, &QPushButton::setEnabled);
        commands->addWidget(b);
    }
    commands->addStretch(1);
    grid->addLayout(commands, 3, 0, 1, 4);
    // Toggling shows or hides the grid and reloads the detail, which closes it when switched off.
    connect(ChkShowDetail, &QCheckBox::toggled, this, [this](bool on) {
        DbgDetail->setVisible(on);
        guarded([this] { refreshDetail(); });
    });
}

void TfmpurPayment::ActQueryDataExecute()
{
    query();
}

void TfmpurPayment::query()
{
    if (!AdsQueryData) return;
    QString where;
    QVariantList params;
    // Adds a case-insensitive equality on the column only when the field is non-empty. The column
    // name is formatted into the SQL while the value is bound.
    auto exact = [&](QLineEdit *edit, const char *column) {
        const QString v = edit->text().trimmed();
        if (v.isEmpty()) return;
        where += QStringLiteral(" and lower(%1) = lower(?)").arg(QString::fromLatin1(column));
        params << v;
    };
    exact(EdBillNo, "p.BillNo");
    // The date range applies only when both boxes are checked. It filters CreateTime with an
    // exclusive upper bound at the start of the day after EdDate2, so every time on the end date
    // is included.
    if (CkDate1->isChecked() && CkDate2->isChecked()) {
        where += QStringLiteral(" and p.CreateTime >= ? and p.CreateTime < ?");
        params << EdDate1->date().startOfDay() << EdDate2->date().addDays(1).startOfDay();
    }
    exact(EdDeptid, "p.Deptid");
    exact(EdEmpNo, "p.EmpNo");
    exact(EdProvNo, "p.ProvNo");
    // For example, "1=已付" gives "1". coalesce counts a null pay state as 0, so such orders appear
    // under unpaid.
    const QString pay = CbPayState->currentText().left(1);
    if (pay == QStringLiteral("0") || pay == QStringLiteral("1")) {
        where += QStringLiteral(" and coalesce(p.iPayState, 0) = ?");
        params << pay.toInt();
    }
    AdsQueryData->close();
    AdsQueryData->setSql(kOrderSql + where + QStringLiteral(" order by p.CreateTime desc, p.BillNo desc"), params);
    AdsQueryData->open();
    DataSetServices::loadFieldProperty({QStringLiteral("PurChase")}, {AdsQueryData});
    AdsQueryData->notifyFieldsChanged();
    // Footer kinds are passed in the same order as the six fields.
    SetGridFooter(DbgBill, {QStringLiteral("BillNo"), QStringLiteral("ProvNo"), QStringLiteral("GoodsQty"), QStringLiteral("GoodsAmt"),
                            QStringLiteral("PurQty"), QStringLiteral("purAmt")},
                  {5, 3, 1, 1, 1, 1});
    DbgBill->recalculateFooters();
    // The detail is refreshed explicitly so it matches the current row of the reopened master.
    refreshDetail();
}

void TfmpurPayment::refreshDetail()
{
    if (!AdsDetail) return;
    AdsDetail->close();
    // The detail is closed first, so it stays empty when hidden, or when the master is missing,
    // closed or empty.
    if (!ChkShowDetail->isChecked() || !AdsQueryData || !AdsQueryData->isOpen() || AdsQueryData->isEmpty()) return;
    AdsDetail->setSql(kLineSql, {AdsQueryData->text(QStringLiteral("BillNo"))});
    AdsDetail->open();
    DataSetServices::loadFieldProperty({QStringLiteral("purchaseDtl")}, {AdsDetail});
    AdsDetail->notifyFieldsChanged();
    SetGridFooter(DbgDetail, {QStringLiteral("GoodsName"), QStringLiteral("Qty"), QStringLiteral("Amount")}, {5, 1, 1});
    DbgDetail->recalculateFooters();
}

// Replaces the grid selection with the given rows, selecting each as a whole row through its
// column-0 index.
void TfmpurPayment::markRows(const QList<int> &rows)
{
    QItemSelectionModel *selection = DbgBill->selectionModel();
    selection->clearSelection();
    for (int row : rows)
        selection->select(DbgBill->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Selected rows are sorted into grid order; without a selection the current row is used. Rows
// outside the data, such as a current row of -1, are skipped, so the list can be empty.
QStringList TfmpurPayment::chosenOrders() const
{
    QStringList orders;
    if (!AdsQueryData || !AdsQueryData->isOpen() || AdsQueryData->isEmpty()) return orders;
    const int billField = AdsQueryData->fieldIndex(QStringLiteral("BillNo"));
    QList<int> rows;
    for (const QModelIndex &index : DbgBill->selectionModel()->selectedRows()) rows << index.row();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty()) rows << AdsQueryData->currentRow();
    for (int row : rows)
        if (row >= 0 && row < AdsQueryData->rowCount()) orders << AdsQueryData->valueAt(row, billField).toString();
    return orders;
}

// Returns false when StockPurchase refuses the order, which ActPayExecute reports as already paid.
bool TfmpurPayment::payOrder(Database &d, const QString &billNo, const QDateTime &now)
{
    return StockPurchase(d).payOrder(billNo, now);
}

void TfmpurPayment::ActPayExecute()
{
    const QStringList orders = chosenOrders();
    if (orders.isEmpty()) {
        MsgErrBox(QStringLiteral("没有可付款的采购单!"));
        return;
    }
    QStringList refused;
    {
        // The inner block ends the wait indicator before the final message boxes are shown.
        ScopedWait wait(QStringLiteral("正在设置付款数据,请稍候..."));
        Database &d = db();
        for (const QString &billNo : orders) {
            try {
                // The time is read again for each order, so orders paid in one run can carry
                // different timestamps.
                if (!payOrder(d, billNo, IInteraction::instance().now())) refused << billNo;
            } catch (const StoreroomError &e) {
                // The wait ends before the error box. Orders paid before the failure stay paid,
                // and the requery shows them.
                wait.end();
                MsgErrBox(QStringLiteral("采购单[%1]付款出错!\r").arg(billNo) + e.message());
                query();
                return;
            }
        }
        query();
    }
    // Refused bill numbers are listed in one box, comma-separated; the completion box follows even
    // when every order was refused.
    if (!refused.isEmpty())
        MsginfoBox(QStringLiteral("采购单[%1]已经付款,不能重复付款!").arg(refused.join(QStringLiteral(","))));
    MsginfoBox(QStringLiteral("操作完成!"));
}

} // namespace storeroom
