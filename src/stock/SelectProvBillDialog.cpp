/*
 * Builds a modal dialog that lists purchase orders filtered by a supplier tree, an optional
 * creation-date range and the audit check box, with the lines of the current order in a second
 * grid. Any change to the tree, the check boxes or the dates reruns queryBills, which reopens the
 * order set and then the line set. A move of the order set's current row reruns queryDetail, which
 * also clears the line marks. Choosing by button, double click or Enter closes with ModalOk only
 * while an order is listed. SelectProvBill then copies the current order's head values, all its
 * lines and the ItemNos of the marked lines into the caller's list.
 */
#include "SelectProvBillDialog.h"

#include "DataSet.h"
#include "DataSetServices.h"
#include "DbGridEhEx.h"
#include "Interaction.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace storeroom {

namespace {

// The where clause takes one parameter, the bTrans value. queryBills appends more "and" conditions
// and the order by after it, so the text must end with the where clause. Only orders whose
// iPayState is null, 0 or 2 and whose iState is 0 or 2 are listed.
const QString kBillSql = QStringLiteral(
    "select p.BillNo, p.ProvNo, p1.ProvCName ProvName, p.EmpNo, e.EmpCName, p.FDate, p.Deptid, d.CName DeptName, "
    "p.bTrans, p.iState, p.GoodsQty, p.GoodsAmt, p.PurQty, p.purAmt, p.iPayState, p.Remark, p.Creater, p.CreateTime, "
    "p.Transfer from PurChase p "
    "left join Employees e on p.EmpNo = e.EmpNo "
    "left join Depart d on p.Deptid = d.Departid "
    "left join Provider p1 on p.ProvNo = p1.ProvNo "
    "where p.bTrans = ? and coalesce(p.iPayState, 0) in (0, 2) and p.iState in (0, 2)");

// Takes one parameter, the order number. Rows follow ItemNo, so the row numbers given to markLines
// and read back in SelectProvBill count in that order.
const QString kDetailSql = QStringLiteral(
    "select p.BillNo, p.ItemNo, p.Goodsid, g.CName GoodsName, g.Specs, g.PdcAddr, p.Unit, p.Qty, p.Price, p.Amount, p.Remark "
    "from purchaseDtl p left join Goods g on p.Goodsid = g.Goodsid where p.BillNo = ? order by p.ItemNo");

} // namespace

TFmSelectProvBill::TFmSelectProvBill(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmSelectProvBill"));
    setWindowTitle(QStringLiteral("选择采购单"));
    setWindowFlag(Qt::Dialog);
    FisDialog = true;

    TvProvider = new QTreeWidget(this);
    TvProvider->setObjectName(QStringLiteral("TvProvider"));
    TvProvider->setHeaderHidden(true);

    // The range starts at the first day of the current month by the interaction's clock and ends
    // today; on the 17th of a month it covers the 1st to the 17th.
    const QDate today = IInteraction::instance().now().date();
    CkFrom = new QCheckBox(QStringLiteral("日期："), this);
    CkFrom->setChecked(true);
    EdFrom = new QDateEdit(QDate(today.year(), today.month(), 1), this);
    CkTo = new QCheckBox(QStringLiteral(" 到 "), this);
    CkTo->setChecked(true);
    EdTo = new QDateEdit(today, this);
    for (QDateEdit *e : {EdFrom, EdTo}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    LbProvider = new QLabel(QStringLiteral("所有供应商"), this);
    LbProvider->setObjectName(QStringLiteral("LbProvider"));
    CkAudited = new QCheckBox(QStringLiteral("已审核采购单"), this);
    CkAudited->setChecked(true);
    auto *chooseButton = new QPushButton(QStringLiteral("&X选择"), this);
    chooseButton->setObjectName(QStringLiteral("BtnChoose"));
    auto *cancel = new QPushButton(QStringLiteral("&C取消"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));

    auto *bar = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(CkFrom), static_cast<QWidget *>(EdFrom), static_cast<QWidget *>(CkTo),
                       static_cast<QWidget *>(EdTo), static_cast<QWidget *>(LbProvider), static_cast<QWidget *>(CkAudited)})
        bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(chooseButton);
    bar->addWidget(cancel);

    AdsBill = new DataSet(db(), this);
    AdsBill->setReadOnly(true);
    AdsDetail = new DataSet(db(), this);
    AdsDetail->setReadOnly(true);
    DbgBill = new TDBGridehEx(this);
    DbgBill->setObjectName(QStringLiteral("DbgBill"));
    DbgBill->setDataSet(AdsBill);
    DbgDetail = new TDBGridehEx(this);
    DbgDetail->setObjectName(QStringLiteral("DbgDetail"));
    DbgDetail->setDataSet(AdsDetail);
    DbgDetail->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DbgDetail->setSelectionBehavior(QAbstractItemView::SelectRows);
    setDbgrid({DbgBill, DbgDetail}, {QStringLiteral("采购单主表"), QStringLiteral("采购单明细")});
    SetGridFooter(DbgBill, {QStringLiteral("BillNo"), QStringLiteral("GoodsQty"), QStringLiteral("GoodsAmt")}, {5, 1, 1});
    SetGridFooter(DbgDetail, {QStringLiteral("Goodsid"), QStringLiteral("Qty"), QStringLiteral("Amount")}, {5, 1, 1});

    auto *grids = new QSplitter(Qt::Vertical, this);
    grids->addWidget(DbgBill);
    grids->addWidget(DbgDetail);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(TvProvider);
    split->addWidget(grids);
    split->setStretchFactor(1, 4);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(split, 1);
    resize(960, 600);

    // The root row carries no UserRole data, so choosing it, or a null item when the tree is
    // cleared, leaves provNo_ empty. An empty provNo_ means all suppliers, and the label falls
    // back to the all-suppliers text.
    connect(TvProvider, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        guarded([this, item] {
            provNo_ = item ? item->data(0, Qt::UserRole).toString() : QString();
            LbProvider->setText(provNo_.isEmpty() ? QStringLiteral("所有供应商") : item->data(0, Qt::UserRole + 1).toString());
            queryBills();
        });
    });
    // The check boxes are ticked before these connections exist, so building the form runs no
    // query until the explicit calls below.
    for (QCheckBox *c : {CkFrom, CkTo, CkAudited})
        connect(c, &QCheckBox::toggled, this, [this] { guarded([this] { queryBills(); }); });
    for (QDateEdit *e : {EdFrom, EdTo})
        connect(e, &QDateEdit::dateChanged, this, [this] { guarded([this] { queryBills(); }); });
    // Each move to another order reloads its lines, which drops any marks made on the previous
    // order's lines.
    connect(AdsBill, &DataSet::currentRowChanged, this, [this] { guarded([this] { queryDetail(); }); });
    connect(DbgBill, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { choose(); }); });
    connect(chooseButton, &QPushButton::clicked, this, [this] { guarded([this] { choose(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeWithResult(ModalCancel); });
    // Lets Enter and Return in the order grid confirm the choice; see eventFilter.
    DbgBill->installEventFilter(this);

    fillProviders();
    queryBills();
    DataSetServices::loadFieldProperty({QStringLiteral("PurChase"), QStringLiteral("purchaseDtl")}, {AdsBill, AdsDetail});
}

void TFmSelectProvBill::fillProviders()
{
    TvProvider->clear();
    // The root row stands for all suppliers. Each supplier row shows "code-name", keeps the code
    // under UserRole and the bare name under UserRole + 1 for the label.
    auto *root = new QTreeWidgetItem(TvProvider, {QStringLiteral("所有供应商")});
    for (const Row &r : db().select(QStringLiteral("select ProvNo, ProvCName from Provider order by ProvNo"))) {
        const QString code = r.text(QStringLiteral("ProvNo"));
        auto *item = new QTreeWidgetItem(root, {code + u'-' + r.text(QStringLiteral("ProvCName"))});
        item->setData(0, Qt::UserRole, code);
        item->setData(0, Qt::UserRole + 1, r.text(QStringLiteral("ProvCName")));
    }
    root->setExpanded(true);
}

void TFmSelectProvBill::queryBills()
{
    QString sql = kBillSql;
    // The first parameter fills the bTrans placeholder of kBillSql: 1 when audited orders are
    // wanted, 0 otherwise.
    QVariantList params{CkAudited->isChecked() ? 1 : 0};
    // The date range counts only when both ends are ticked; the end day is whole.
    if (CkFrom->isChecked() && CkTo->isChecked()) {
        sql += QStringLiteral(" and p.CreateTime >= ? and p.CreateTime < ?");
        // The upper bound is midnight after the end date and is exclusive. An end date of the 10th
        // gives "< the 11th 00:00", so every time during the 10th is included.
        params << QDateTime(EdFrom->date(), QTime(0, 0)) << QDateTime(EdTo->date().addDays(1), QTime(0, 0));
    }
    if (!provNo_.isEmpty()) {
        // Supplier codes are compared case-insensitively.
        sql += QStringLiteral(" and lower(p.ProvNo) = lower(?)");
        params << provNo_;
    }
    AdsBill->close();
    AdsBill->setSql(sql + QStringLiteral(" order by p.CreateTime desc"), params);
    AdsBill->open();
    // Reloads the lines for whatever order is current after the reopen, and so also clears the
    // marks.
    queryDetail();
    DbgBill->recalculateFooters();
}

void TFmSelectProvBill::queryDetail()
{
    AdsDetail->close();
    // With no order listed, an empty text is bound so the detail query still opens with its single
    // parameter.
    AdsDetail->setSql(kDetailSql, {AdsBill->isEmpty() ? QVariant(QString()) : AdsBill->value(QStringLiteral("BillNo"))});
    AdsDetail->open();
    // Nothing is marked until the operator marks lines (none marked: all are taken).
    DbgDetail->selectionModel()->clearSelection();
    DbgDetail->recalculateFooters();
}

// Replaces any earlier marks. Each row is selected as a whole row, which selectedRows in
// SelectProvBill needs in order to count it.
void TFmSelectProvBill::markLines(const QList<int> &rows)
{
    QItemSelectionModel *selection = DbgDetail->selectionModel();
    selection->clearSelection();
    for (int row : rows)
        selection->select(DbgDetail->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TFmSelectProvBill::choose()
{
    // With no order listed the dialog stays open.
    if (AdsBill->isEmpty()) return;
    closeWithResult(ModalOk);
}

bool TFmSelectProvBill::SelectProvBill(QVariantList &args)
{
    // Returns false on cancel or when no order is listed, and leaves args untouched in both cases.
    if (showModal() != ModalOk || AdsBill->isEmpty()) return false;
    while (args.size() < 9) args << QVariant();
    const std::pair<int, const char *> head[] = {{0, "BillNo"}, {1, "Deptid"}, {2, "DeptName"}, {3, "ProvNo"}, {4, "ProvName"}, {5, "GoodsQty"}};
    for (const auto &[index, field] : head) args[index] = AdsBill->value(QString::fromLatin1(field));
    QVariantList lines;
    // Every line of the current order is copied, whatever is marked, as a map from field name to
    // value.
    for (int r = 0; r < AdsDetail->rowCount(); ++r) {
        QVariantMap line;
        for (int f = 0; f < AdsDetail->fieldCount(); ++f) line.insert(AdsDetail->field(f).name, AdsDetail->valueAt(r, f));
        lines << line;
    }
    args[6] = lines;
    QVariantList marked;
    const int itemNo = AdsDetail->fieldIndex(QStringLiteral("ItemNo"));
    // Slot 8 tells the caller that nothing was marked. The queryDetail comment reads that as
    // taking all lines.
    for (const QModelIndex &index : DbgDetail->selectionModel()->selectedRows())
        marked << AdsDetail->valueAt(index.row(), itemNo);
    args[7] = marked;
    args[8] = marked.isEmpty();
    return true;
}

bool TFmSelectProvBill::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the order grid is consumed, so the grid does not handle the key as well. Other keys
    // and other watched objects pass to the base filter.
    if (watched == DbgBill && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded([this] { choose(); });
            return true;
        }
    }
    return TBaseFm::eventFilter(watched, event);
}

} // namespace storeroom
