/*
 * Configures the shared server-priced bill for transfers between store-rooms. The setup names the
 * outgoing and incoming store-rooms and the receiver as head codes, and sets the line rules to
 * price at cost with a warning-only stock check. The constructor adds a title label, and the price
 * column stays editable only for holders of the special right. That right is reapplied after the
 * base applies rights and each time the cursor enters the price column. Saving refuses identical
 * store-rooms, and audit and unaudit go through StockEngine.
 */
#include "StockMoveForm.h"

#include "StockEngine.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QVBoxLayout>

namespace storeroom {
namespace {

ServerPricedBillSetup stockMoveSetup()
{
    ServerPricedBillSetup s;
    s.objectName = QStringLiteral("FmStockMove");
    s.caption = QStringLiteral("物品调拨单");
    s.waitText = QStringLiteral("正在进入调拨系统...");
    s.billType = QStringLiteral("StockMove");
    s.masterTable = QStringLiteral("StockMove");
    s.masterDesc = QStringLiteral("调拨单主表");
    s.detailTable = QStringLiteral("StockMoveDtl");
    s.detailDesc = QStringLiteral("调拨单明细记录");
    // The outgoing store-room is the bill's store-room field, so store-room rights and stock
    // figures are taken from OutDeptId.
    s.storeField = QStringLiteral("OutDeptId");
    s.storeFieldSql = QStringLiteral("s.OutDeptId");
    s.searchModule = QStringLiteral("StockMgr.bpl;TFmQryStockMove");
    s.noStoreMessage = QStringLiteral("请选择调出仓库!");
    s.codes = {{QStringLiteral("OutDeptId"), QStringLiteral("OutDeptName"), QStringLiteral("调出仓库："), HeadCode::Depart},
               {QStringLiteral("InDeptid"), QStringLiteral("InDeptName"), QStringLiteral("调入仓库："), HeadCode::Depart},
               {QStringLiteral("EmpNo"), QStringLiteral("EmpcName"), QStringLiteral("领物人："), HeadCode::Employee}};
    s.texts = {{QStringLiteral("原始单号："), QStringLiteral("OriginNo")}, {QStringLiteral("摘要："), QStringLiteral("Remark")}};
    s.qtyLabel = QStringLiteral("商品总数：");
    s.amountLabel = QStringLiteral("商品总额：");
    s.printNeedsAudit = true;
    s.lines.priceKind = 1;
    s.lines.stockPane = true;
    // A shortage of stock only warns on a transfer; the stock-out bill resets the quantity
    // instead.
    s.lines.stockCheck = ServerPricedLineRules::StockCheck::WarnOnly;
    s.lines.auditAtCost = true;
    s.lines.negativeQtyMessage = QStringLiteral("数量不能小于零!!!!!");
    return s;
}

} // namespace

TFmStockMove::TFmStockMove(QWidget *parent) : TServerPricedBill(stockMoveSetup(), parent)
{
    auto *heading = new QLabel(QStringLiteral(" 调拨单 "), PanelMaster);
    heading->setObjectName(QStringLiteral("LblTitle"));
    heading->setAlignment(Qt::AlignCenter);
    QFont font = heading->font();
    font.setPointSize(font.pointSize() + 6);
    font.setBold(true);
    heading->setFont(font);
    masterLayout()->insertWidget(0, heading);
    // Entering the price column asks the right again.
    if (QItemSelectionModel *selection = DBGridDetail->selectionModel())
        connect(selection, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
            // The column of the new current cell is compared with the Price field's column, so
            // each entry into that column re-reads the special right.
            if (current.column() == DBGridDetail->columnOfField(QStringLiteral("Price"))) guarded([this] { applyPriceAccess(); });
        });
}

void TFmStockMove::applyPriceAccess()
{
    if (!AdsMaster) return;
    DBGridDetail->setColumnReadOnly(QStringLiteral("Price"), !HasSpecialRight());
}

void TFmStockMove::AfterRightsApplied()
{
    TServerPricedBill::AfterRightsApplied();
    // Runs after the base has applied its rights, so the price column's read-only state from
    // applyPriceAccess is the one that stays.
    applyPriceAccess();
}

bool TFmStockMove::BeforeSaveBill(QString &msg)
{
    const QString from = AdsMaster->text(QStringLiteral("OutDeptId")).trimmed();
    const QString to = AdsMaster->text(QStringLiteral("InDeptid")).trimmed();
    // Codes are compared trimmed and without regard to letter case, so "ck01" and "CK01 " count as
    // the same store-room. An empty outgoing store-room skips this check.
    if (!from.isEmpty() && from.compare(to, Qt::CaseInsensitive) == 0) {
        msg = QStringLiteral("调出仓库与调入仓库不能是同一个仓库!");
        return false;
    }
    return TServerPricedBill::BeforeSaveBill(msg);
}

bool TFmStockMove::Audit(QString &sMsg) { return runEngine(&StockEngine::auditStockMove, true, sMsg); }

bool TFmStockMove::UnAudit(QString &sMsg) { return runEngine(&StockEngine::unAuditStockMove, false, sMsg); }

} // namespace storeroom
