/*
 * Compares, per goods item, the quantity and amount that the posted sales should have used by
 * their recipes with what the store-room actually used over a date range. usageVariance produces
 * the rows; asRowSet turns them into a row set shown in the grid, and the same rows feed a
 * horizontal bar chart of variance amounts. The query button runs ActQueryDataExecute, which calls
 * analyse under a wait message. rows_ holds the last result, shared by the grid load, the chart
 * and rows().
 */
#include "UsageVarianceForm.h"

#include "DataSet.h"
#include "Database.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "StockRows.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QGridLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QValueAxis>
#include <QVBoxLayout>

namespace storeroom {
namespace {

// Goods shown in the chart: the largest losses and gains by amount.
constexpr int kChartGoods = 10;

// Column names and captions are paired by index: kFields[i] gets caption kCaptions[i] in analyse,
// so both lists must keep the same order and length.
const QStringList kFields{QStringLiteral("storeRoom"), QStringLiteral("goodsId"), QStringLiteral("goodsName"), QStringLiteral("unit"),
                          QStringLiteral("theoQty"), QStringLiteral("theoAmt"), QStringLiteral("issuedQty"), QStringLiteral("stocktakeQty"),
                          QStringLiteral("actualQty"), QStringLiteral("actualAmt"), QStringLiteral("varQty"), QStringLiteral("varAmt"),
                          QStringLiteral("varPct")};
const QStringList kCaptions{QStringLiteral("仓库"), QStringLiteral("物品编码"), QStringLiteral("物品名称"), QStringLiteral("单位"),
                            QStringLiteral("理论用量"), QStringLiteral("理论金额"), QStringLiteral("领用净数量"), QStringLiteral("盘点差异"),
                            QStringLiteral("实际用量"), QStringLiteral("实际金额"), QStringLiteral("差异数量"), QStringLiteral("差异金额"),
                            QStringLiteral("差异%")};

// Builds the cells in kFields order: text columns first, then the decimal quantities and amounts.
RowSet asRowSet(const QVector<UsageVarianceRow> &rows)
{
    RowSetBuilder b(kFields);
    for (const UsageVarianceRow &r : rows)
        b.add({r.storeRoom, r.goodsId, r.goodsName, r.unit, r.theoreticalQty.toVariant(), r.theoreticalAmount.toVariant(),
               r.issuedQty.toVariant(), r.stocktakeQty.toVariant(), r.actualQty.toVariant(), r.actualAmount.toVariant(),
               r.varianceQty.toVariant(), r.varianceAmount.toVariant(),
               r.variancePercent ? r.variancePercent->toVariant() : QVariant()});
    return b.take();
}

} // namespace

TFmUsageVariance::TFmUsageVariance(QWidget *parent) : TBaseQueryFrm(parent)
{
    setObjectName(QStringLiteral("FmUsageVariance"));
    setWindowTitle(QStringLiteral("理论与实际用量差异"));
    buildConditions();
    auto *splitter = new QSplitter(Qt::Vertical, this);
    dbgVariance = new TDBGridehEx(splitter);
    dbgVariance->setObjectName(QStringLiteral("dbgVariance"));
    dbgVariance->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid is bound to the base form's query data set, which is made read-only, only when that
    // data set exists.
    if (AdsQueryData) {
        AdsQueryData->setReadOnly(true);
        dbgVariance->setDataSet(AdsQueryData);
    }
    ChartView = new QChartView(splitter);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setMinimumHeight(220);
    splitter->addWidget(dbgVariance);
    splitter->addWidget(ChartView);
    // The grid takes three parts of the height and the chart two.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    resultLayout()->addWidget(splitter, 1);
    setDbgrid({dbgVariance}, {QStringLiteral("用量差异")});
    if (BtnViewDetail) BtnViewDetail->hide(); // a goods row has no bill to open
}

void TFmUsageVariance::buildConditions()
{
    auto *grid = new QGridLayout(PanelBDS);
    grid->setContentsMargins(2, 2, 2, 2);
    // The default period runs from the first of the current month to today. Example: on the 17th
    // it covers the 1st to the 17th.
    const QDate today = IInteraction::instance().now().date();
    // edit is a reference to the member pointer, so each call sets DtpDate1 or DtpDate2 itself.
    auto date = [this](QDateEdit *&edit, const char *name, const QDate &value) {
        edit = new QDateEdit(value, PanelBDS);
        edit->setObjectName(QLatin1String(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    };
    date(DtpDate1, "DtpDate1", QDate(today.year(), today.month(), 1));
    date(DtpDate2, "DtpDate2", today);
    grid->addWidget(new QLabel(QStringLiteral("开始日期:"), PanelBDS), 0, 0);
    grid->addWidget(DtpDate1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("结束日期:"), PanelBDS), 1, 0);
    grid->addWidget(DtpDate2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("餐厅仓库:"), PanelBDS), 0, 2);
    grid->addWidget(codeRow(QStringLiteral("Store"), &EdStore, &EdStoreName,
                            [this] {
                                // The picker starts from the typed code, and the fields are
                                // overwritten only when SelectDepartInfo reports a choice.
                                QString code = EdStore->text().trimmed(), name;
                                if (function() && function()->SelectDepartInfo(code, name)) {
                                    EdStore->setText(code);
                                    EdStoreName->setText(name);
                                }
                            }),
                    0, 3);
    // Tells the user that an empty store-room lists every store-room with dish issues in the
    // period, and that a positive variance means a loss.
    grid->addWidget(new QLabel(QStringLiteral("仓库为空时列出期间内有菜式出库的所有仓库; 差异 = 实际用量 - 理论用量, 正数为损耗."), PanelBDS), 1, 2, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);
}

bool TFmUsageVariance::analyse()
{
    // A reversed range is refused before any query; equal dates are allowed.
    if (DtpDate1->date() > DtpDate2->date()) {
        MsgErrBox(QStringLiteral("开始日期不能晚于结束日期!"));
        return false;
    }
    // The store-room code is passed as typed; rows_ is replaced before the grid and the chart read
    // it.
    rows_ = usageVariance(db(), DtpDate1->date(), DtpDate2->date(), EdStore->text());
    AdsQueryData->openRows(asRowSet(rows_));
    // All quantity columns and the amount and percent columns are shown as decimals with 2 places.
    for (const char *q : {"theoQty", "issuedQty", "stocktakeQty", "actualQty", "varQty"})
        AdsQueryData->setFieldType(QLatin1String(q), FieldType::Decimal, 2);
    for (const char *a : {"theoAmt", "actualAmt", "varAmt", "varPct"}) AdsQueryData->setFieldType(QLatin1String(a), FieldType::Decimal, 2);
    for (int i = 0; i < kFields.size(); ++i) dbgVariance->setColumnCaption(kFields[i], kCaptions[i]);
    // The footer shows a caption under the store-room column and sums of the theoretical, actual
    // and variance amounts.
    dbgVariance->setFooters({QStringLiteral("storeRoom"), QStringLiteral("theoAmt"), QStringLiteral("actualAmt"), QStringLiteral("varAmt")},
                            {FooterKind::Caption, FooterKind::Sum, FooterKind::Sum, FooterKind::Sum});
    showChart();
    writeLog(QStringLiteral("模块名：[%1]查询 %2 至 %3").arg(windowTitle(), DtpDate1->date().toString(Qt::ISODate),
                                                           DtpDate2->date().toString(Qt::ISODate)), 10);
    return true;
}

void TFmUsageVariance::showChart()
{
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("差异金额最大的物品"));
    chart->legend()->hide();
    auto *set = new QBarSet(QStringLiteral("差异金额"));
    QStringList names;
    // Largest loss at the top: the axis lists categories bottom-up.
    const int shown = int(qMin<qsizetype>(rows_.size(), kChartGoods));
    // Iterating backwards appends rows_[0] last, so the first row is drawn at the top.
    for (int i = shown - 1; i >= 0; --i) {
        const UsageVarianceRow &r = rows_[i];
        *set << r.varianceAmount.toDouble();
        names << QStringLiteral("%1 %2").arg(r.goodsId, r.goodsName);
    }
    auto *series = new QHorizontalBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto *goods = new QBarCategoryAxis;
    goods->append(names);
    chart->addAxis(goods, Qt::AlignLeft);
    series->attachAxis(goods);
    auto *value = new QValueAxis;
    value->setLabelFormat(QStringLiteral("%.2f"));
    chart->addAxis(value, Qt::AlignBottom);
    series->attachAxis(value);
    // setChart hands the new chart to the view and releases, but does not delete, the previous
    // one. It is therefore deleted here, only after the swap, so the view never points at a freed
    // chart.
    QChart *old = ChartView->chart();
    ChartView->setChart(chart);
    delete old;
}

void TFmUsageVariance::ActQueryDataExecute()
{
    // The wait message stays up for the whole analysis. analyse's result is not used here, since a
    // failure has already shown its own error box.
    ScopedWait wait(QStringLiteral("正在分析,请稍候..."));
    analyse();
}

} // namespace storeroom
