/*
 * Configures the shared server-priced bill for stock issued from a store-room to a department. The
 * setup sets the issuing store-room, the receiving department and the receiver, and stamps new
 * bills with inoutkind 29. The line rules price at cost and reset the quantity on a stock
 * shortage. A disabled combo box lists the issue kinds and shows the current bill's kind. Audit
 * and unaudit go through StockEngine.
 */
#include "StockOutForm.h"

#include "StockEngine.h"

#include <QComboBox>

namespace storeroom {
namespace {

ServerPricedBillSetup stockOutSetup()
{
    ServerPricedBillSetup s;
    s.objectName = QStringLiteral("FmStockOut");
    s.caption = QStringLiteral("物品出库");
    s.waitText = QStringLiteral("正在进入出库系统...");
    s.billType = QStringLiteral("StockOut");
    s.masterTable = QStringLiteral("StockOut");
    s.masterDesc = QStringLiteral("出库单主表");
    s.detailTable = QStringLiteral("StockOutDtl");
    s.detailDesc = QStringLiteral("出库单明细记录");
    s.storeField = QStringLiteral("Deptid");
    s.storeFieldSql = QStringLiteral("s.Deptid");
    s.searchModule = QStringLiteral("StockMgr.bpl;TFmQryStockOut");
    s.noStoreMessage = QStringLiteral("请选择出货仓库!");
    s.noStoreDropDownMessage = QStringLiteral("请选择出货仓库.");
    s.newBillValues = {{QStringLiteral("inoutkind"), 29}};
    s.codes = {{QStringLiteral("Deptid"), QStringLiteral("DeptName"), QStringLiteral("出库仓库："), HeadCode::Depart},
               {QStringLiteral("AccDeptid"), QStringLiteral("AccDeptName"), QStringLiteral("领用部门："), HeadCode::Depart},
               {QStringLiteral("EmpNo"), QStringLiteral("EmpName"), QStringLiteral("领物人："), HeadCode::Employee}};
    s.texts = {{QStringLiteral("原始单号："), QStringLiteral("OriginNo")}, {QStringLiteral("摘要："), QStringLiteral("Remark")}};
    s.qtyLabel = QStringLiteral("商品总数：");
    s.amountLabel = QStringLiteral("商品总额：");
    s.printNeedsAudit = true;
    s.lines.priceKind = 2;
    s.lines.stockPane = true;
    // On a stock shortage the line quantity is reset; the transfer bill only warns.
    s.lines.stockCheck = ServerPricedLineRules::StockCheck::ResetQuantity;
    s.lines.auditAtCost = true;
    s.lines.negativeQtyMessage = QStringLiteral("数量不能小于零!!!");
    return s;
}

} // namespace

TFmStockOut::TFmStockOut(QWidget *parent) : TServerPricedBill(stockOutSetup(), parent)
{
    CbInoutKind = new QComboBox(PanelMaster);
    CbInoutKind->setObjectName(QStringLiteral("CbInoutKind"));
    // The combo box only shows the kind and is never enabled, so the kind cannot be changed from
    // it.
    CbInoutKind->setEnabled(false);
    if (AdsMaster) {
        // The list holds the inoutkinds rows with idir -1, except inoutid 32, shown as "id-Remark"
        // with the id as item data. It is filled only when a master dataset exists.
        for (const Row &r : db().select(QStringLiteral("select inoutid, Remark from inoutkinds where idir = -1 and inoutid <> 32 "
                                                       "order by inoutid"))) {
            const qlonglong id = r.integer(QStringLiteral("inoutid"));
            CbInoutKind->addItem(QStringLiteral("%1-%2").arg(id).arg(r.text(QStringLiteral("Remark"))), id);
        }
    }
    addHeadRow(QStringLiteral("出库方式："), CbInoutKind);
    // Called here so the combo box shows the current bill's kind as soon as it exists, not only
    // after the next refresh.
    Displayinfo();
}

void TFmStockOut::Displayinfo()
{
    TServerPricedBill::Displayinfo();
    if (!CbInoutKind) return;
    const bool any = AdsMaster && AdsMaster->isOpen() && !AdsMaster->isEmpty();
    // findData returns -1 for a kind not in the list. That index, like a closed or empty master,
    // leaves the combo box blank.
    CbInoutKind->setCurrentIndex(any ? CbInoutKind->findData(AdsMaster->integer(QStringLiteral("inoutkind"))) : -1);
}

bool TFmStockOut::Audit(QString &sMsg) { return runEngine(&StockEngine::auditStockOutBill, true, sMsg); }

bool TFmStockOut::UnAudit(QString &sMsg) { return runEngine(&StockEngine::unAuditOutStockBill, false, sMsg); }

} // namespace storeroom
