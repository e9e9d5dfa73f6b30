#pragma once

#include "QueryFrame.h"
#include "UsageVariance.h"

class QChartView;
class QDateEdit;
class QLineEdit;

namespace storeroom {

// "理论与实际用量差异": per goods, what the posted sales should have used by
// their recipes against what the outlet's store-room actually used, largest
// loss first, with a chart of the largest variances by amount.
class TFmUsageVariance : public TBaseQueryFrm {
    Q_OBJECT
public:
    explicit TFmUsageVariance(QWidget *parent = nullptr);

    // Runs the analysis for the conditions; false after the error box.
    bool analyse();
    const QVector<UsageVarianceRow> &rows() const { return rows_; }

    QDateEdit *DtpDate1 = nullptr;
    QDateEdit *DtpDate2 = nullptr;
    QLineEdit *EdStore = nullptr;
    QLineEdit *EdStoreName = nullptr;
    TDBGridehEx *dbgVariance = nullptr;
    QChartView *ChartView = nullptr;

protected:
    void ActQueryDataExecute() override;

private:
    void buildConditions();
    void showChart();
    QVector<UsageVarianceRow> rows_;
};

} // namespace storeroom
