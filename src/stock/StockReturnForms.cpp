/*
 * Builds the supplier return and the department return from one shared setup. returnSetup fills
 * what both share, and supplierReturnSetup and departmentReturnSetup copy it and add their own
 * tables, captions, header codes and new-bill values. Each constructor hands its finished setup to
 * TServerPricedBill, so the setup exists before the base class builds anything. Audit and UnAudit
 * only forward to the matching StockEngine call through runEngine, with true when auditing and
 * false when undoing. The department return also adds a red note to the footer asking for the
 * issue price.
 */
#include "StockReturnForms.h"

#include "StockEngine.h"

#include <QLabel>
#include <QVBoxLayout>

namespace storeroom {
namespace {

// What both returns share: priced from the store-room like an issue, with
// price and amount open to typing and no stock check.
ServerPricedBillSetup returnSetup()
{
    // The store-room is read from the Deptid head field, and storeFieldSql names that same column
    // under the query alias s.
    ServerPricedBillSetup s;
    s.storeField = QStringLiteral("Deptid");
    s.storeFieldSql = QStringLiteral("s.Deptid");
    s.noStoreMessage = QStringLiteral("请选择退货仓库!");
    s.texts = {{QStringLiteral("摘要："), QStringLiteral("Remark")}};
    s.qtyLabel = QStringLiteral("物品总数：");
    s.amountLabel = QStringLiteral("物品总额：");
    // priceEditable opens every line's price and amount to typing, as the function comment says;
    // priceKind is handed to the base class as it stands.
    s.lines.priceKind = 2;
    s.lines.priceEditable = true;
    return s;
}

ServerPricedBillSetup supplierReturnSetup()
{
    // Starts from the shared setup, so only the fields assigned below differ between the two
    // returns.
    ServerPricedBillSetup s = returnSetup();
    s.objectName = QStringLiteral("FmStockRtn");
    s.caption = QStringLiteral("退供应商");
    s.waitText = QStringLiteral("正在进退货系统...");
    s.billType = QStringLiteral("StockReturn");
    s.masterTable = QStringLiteral("StockReturn");
    s.masterDesc = QStringLiteral("退货单主表");
    s.detailTable = QStringLiteral("StockReturnDtl");
    s.detailDesc = QStringLiteral("退货单明细记录");
    s.searchModule = QStringLiteral("StockMgr.bpl;TfmQryStockReturn");
    // A new supplier return starts with inoutkind preset, while a department return presets
    // inoutid instead.
    s.newBillValues = {{QStringLiteral("inoutkind"), 32}};
    s.codes = {{QStringLiteral("Deptid"), QStringLiteral("Deptname"), QStringLiteral("退货仓库："), HeadCode::Depart},
               {QStringLiteral("ProvNo"), QStringLiteral("provName"), QStringLiteral("供应商："), HeadCode::Provider},
               {QStringLiteral("EmpNo"), QStringLiteral("EmpName"), QStringLiteral("退货人："), HeadCode::Employee}};
    // Prepended so the original-bill field comes before the shared Remark field.
    s.texts.prepend({QStringLiteral("原单号："), QStringLiteral("originNo")});
    return s;
}

ServerPricedBillSetup departmentReturnSetup()
{
    ServerPricedBillSetup s = returnSetup();
    s.objectName = QStringLiteral("FmStockBack");
    s.caption = QStringLiteral("领用退回");
    // Only the department return sets a separate message for opening the goods list without a
    // store-room.
    s.noStoreDropDownMessage = QStringLiteral("请选择退回仓库!");
    s.waitText = QStringLiteral("正在进入领用退回系统...");
    s.billType = QStringLiteral("StockBack");
    s.masterTable = QStringLiteral("StockBack");
    s.masterDesc = QStringLiteral("退回单主表");
    s.detailTable = QStringLiteral("StockBackDtl");
    s.detailDesc = QStringLiteral("退回单明细记录");
    s.searchModule = QStringLiteral("StockMgr.bpl;TfmQryStockBack");
    s.newBillValues = {{QStringLiteral("inoutid"), 8}};
    s.codes = {{QStringLiteral("Deptid"), QStringLiteral("Deptname"), QStringLiteral("退回仓库："), HeadCode::Depart},
               {QStringLiteral("backdeptid"), QStringLiteral("backdeptname"), QStringLiteral("退货部门："), HeadCode::Depart},
               {QStringLiteral("Accepter"), QStringLiteral("EmpName"), QStringLiteral("验收人："), HeadCode::Employee}};
    return s;
}

} // namespace

TFmStockRtn::TFmStockRtn(QWidget *parent) : TServerPricedBill(supplierReturnSetup(), parent) {}

bool TFmStockRtn::Audit(QString &sMsg) { return runEngine(&StockEngine::auditStockReturn, true, sMsg); }

bool TFmStockRtn::UnAudit(QString &sMsg) { return runEngine(&StockEngine::unAuditStockReturn, false, sMsg); }

TFmStockBack::TFmStockBack(QWidget *parent) : TServerPricedBill(departmentReturnSetup(), parent)
{
    // Parented to PanelFoot and appended to footLayout, after whatever the frame already placed
    // there.
    auto *note = new QLabel(QStringLiteral("注意:部门领用退回物品建议按出库原单价格录入;"), PanelFoot);
    note->setObjectName(QStringLiteral("LblNote"));
    note->setStyleSheet(QStringLiteral("color: red"));
    footLayout()->addWidget(note);
}

bool TFmStockBack::Audit(QString &sMsg) { return runEngine(&StockEngine::auditStockBack, true, sMsg); }

bool TFmStockBack::UnAudit(QString &sMsg) { return runEngine(&StockEngine::unAuditStockBack, false, sMsg); }

} // namespace storeroom
