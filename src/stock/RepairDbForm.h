#pragma once

#include "BaseForm.h"

namespace storeroom {

struct RowSet;

// "检测修复库存数量": consistency checks between the stock lots, the movement
// journal and the bill lines, and the repair of lots with zero quantity but
// an amount, through the stock engine.
class TFmRepairDb : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmRepairDb(QWidget *parent = nullptr);

    // The checks (each replaces the grid's content); errors reach the
    // application's error handler.
    void checkBalance();     // A: lots against the journal
    void checkJournalZero(); // E: movements with zero quantity and an amount
    void checkStockZero();   // G: lots with zero quantity and an amount
    void checkBillLines();   // I: movements against their stock-in and direct-issue lines
    // H: mends lots with zero quantity and an amount.
    void repairStockZero();

    DataSet *AdsResult = nullptr;
    TDBGridehEx *dbgResult = nullptr;
    TxAction *ActCheckBalance = nullptr;
    TxAction *ActCheckJournalZero = nullptr;
    TxAction *ActCheckStockZero = nullptr;
    TxAction *ActRepairStockZero = nullptr;
    TxAction *ActCheckBillLines = nullptr;

protected:
    void ActExportDataExecute() override;

private:
    // Shows rows the engine returned.
    void showRows(const RowSet &rows);
    // Captions, number places and footers of the current result.
    void decorate(const QStringList &sums);
};

} // namespace storeroom
