#pragma once

#include "AnalysisFrame.h"

namespace storeroom {

class FormRegistry;

// The statistics and analysis windows: each describes itself to the
// analysis frame; the figures come from the analysis catalogue.
#define STOREROOM_ANALYSIS_FORM(Class)                   \
    class Class : public TAnalysisFrm {                  \
        Q_OBJECT                                         \
    public:                                              \
        explicit Class(QWidget *parent = nullptr);       \
    };

STOREROOM_ANALYSIS_FORM(TFmQryUnStock)
STOREROOM_ANALYSIS_FORM(TFmDeptDrawAly)
STOREROOM_ANALYSIS_FORM(TFmDeptDrawTwo)
STOREROOM_ANALYSIS_FORM(TFmDeptInutDtl)
STOREROOM_ANALYSIS_FORM(TFmStatDrGoodsByProv)
STOREROOM_ANALYSIS_FORM(TfmGoodsoutbyProv)
STOREROOM_ANALYSIS_FORM(TFmGoodsQumAly)
STOREROOM_ANALYSIS_FORM(TFmStatProvAnalyse)
STOREROOM_ANALYSIS_FORM(TFmStockinGroupAly)
STOREROOM_ANALYSIS_FORM(TFmStockMvinout)
STOREROOM_ANALYSIS_FORM(TFmStockoutGroupAly)

#undef STOREROOM_ANALYSIS_FORM

// "物品进销存帐(明细)", with the recalculation of its stock positions.
class TFmStatGoodsinoutDtl : public TAnalysisFrm {
    Q_OBJECT
public:
    explicit TFmStatGoodsinoutDtl(QWidget *parent = nullptr);
    // "系统重算": recalculates every position of the stock page; stops at the first refusal.
    void recalcStock();
};

// "物品超量查询", with the reorder suggestion on its under-stock page.
class TFmStatGoodsOverLoad : public TAnalysisFrm {
    Q_OBJECT
public:
    explicit TFmStatGoodsOverLoad(QWidget *parent = nullptr);

    QPushButton *BtnMakeOrders = nullptr;
    // "生成采购单": one unaudited order per supplier and store-room for the
    // goods below their minimum, opened for review; returns their numbers.
    QStringList makeOrders();

private:
    void pageChanged(int page);
};

void registerAnalysisForms(FormRegistry &registry);

} // namespace storeroom
