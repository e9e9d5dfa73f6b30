#pragma once

#include "Database.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace storeroom {

// A code condition: equal to the code, or with `prefix` every code that
// begins with it (sub-departments, sub-store-rooms, sub-categories).
struct CodeMatch {
    QString code;
    bool prefix = false;
    bool isSet() const { return !code.trimmed().isEmpty(); }
};

// The bill kinds an analysis may combine (department issue report II).
enum FlowKind : unsigned {
    FlowIssue = 1,          // stock-out bills (领用)
    FlowReceipt = 2,        // stock-in bills (入库)
    FlowTransfer = 4,       // transfers (调拨)
    FlowDirect = 8,         // direct issues (直拨)
    FlowSupplierReturn = 16, // returns to suppliers (退货), negated
    FlowDeptReturn = 32,     // returns from departments (退回), negated
    FlowAll = 63
};

// Typed conditions of the analyses. Every analysis reads only the members
// its catalogue entry names; the rest keep their defaults.
struct AnalysisFilter {
    QDate from, to;      // whole days, both included
    CodeMatch dept;      // receiving department or the store-room the analysis is about
    CodeMatch store;     // issuing store-room
    CodeMatch inStore;   // receiving store-room of transfers
    CodeMatch kind;      // goods category
    QString provNo;      // supplier
    QStringList goodsIds;
    QString goodsName;   // part of the goods name
    QString empNo;       // receiver
    QString maker;       // the bill's creator
    int inoutId = 0;     // one movement kind; 0 all
    int qid = 0;         // direct-issue kind (Qumkinds); 0 all
    int level = 2;       // category level: code length 2, 4 or 6
    unsigned flows = FlowAll;
    bool atCost = true;  // issues, transfers and returns at their journal cost, else at bill prices
    bool onlyActive = false;    // departments with movements only
    bool amountDiffers = false; // outgoing lines whose amount differs from their cost
    bool hideZero = false;      // stock page without zero positions
    int months = 3;             // months without an outgoing movement
    QDateTime now;              // the clock, for "months before now"
};

namespace analysis {
// The caption of a flow kind ("领用", "入库", ...).
QString flowCaption(unsigned kind);
} // namespace analysis

// One result page: its caption ("&1 领用汇总") and its rows.
struct AnalysisPage {
    QString caption;
    RowSet rows;
};
using AnalysisPages = QVector<AnalysisPage>;

// The filters a command line may give, by option name without "--".
namespace AnalysisOption {
inline const QString Dept = QStringLiteral("dept"), DeptSub = QStringLiteral("dept-sub"),
                     Store = QStringLiteral("store"), StoreSub = QStringLiteral("store-sub"),
                     InStore = QStringLiteral("in-store"), InStoreSub = QStringLiteral("in-store-sub"),
                     Kind = QStringLiteral("kind"), KindSub = QStringLiteral("kind-sub"),
                     Prov = QStringLiteral("prov"), Goods = QStringLiteral("goods"), Name = QStringLiteral("name"),
                     Emp = QStringLiteral("emp"), Maker = QStringLiteral("maker"), Inout = QStringLiteral("inout"),
                     Qid = QStringLiteral("qid"), Level = QStringLiteral("level"), Flows = QStringLiteral("flows"),
                     BillPrice = QStringLiteral("bill-price"), Active = QStringLiteral("active"),
                     AmountDiffers = QStringLiteral("amount-differs"), HideZero = QStringLiteral("hide-zero"),
                     Months = QStringLiteral("months");
} // namespace AnalysisOption

// One analysis of the catalogue: the window class it belongs to, its
// caption, the options it reads and the function that computes its pages.
struct AnalysisEntry {
    QString name;    // "TFmDeptDrawAly"
    QString caption; // "部门领物报表"
    QStringList options;
    bool needsDates = true;
    std::function<AnalysisPages(Database &, const AnalysisFilter &)> run;
};

// Every analysis, in menu order. Adding one is adding its entry here.
const QVector<AnalysisEntry> &analysisCatalogue();
const AnalysisEntry *findAnalysis(const QString &name);

// Reads "--from D --to D [--option value | --flag]..." for one entry;
// throws Refusal with the Chinese reason for anything it cannot use.
AnalysisFilter parseAnalysisArguments(const AnalysisEntry &entry, const QStringList &args);

// The analyses themselves. Each reads audited bills (or the journal and
// lots) only, binds every value, and throws Refusal for a filter it refuses.
namespace Analysis {
// Movement statistics.
AnalysisPages unissuedStock(Database &db, const AnalysisFilter &f);       // TFmQryUnStock
AnalysisPages overUnderStock(Database &db, const AnalysisFilter &f);      // TFmStatGoodsOverLoad
AnalysisPages movementLedger(Database &db, const AnalysisFilter &f);      // TFmStatGoodsinoutDtl
// Issue analyses.
AnalysisPages deptDraw(Database &db, const AnalysisFilter &f);            // TFmDeptDrawAly
AnalysisPages deptDrawTwo(Database &db, const AnalysisFilter &f);         // TFmDeptDrawTwo
AnalysisPages deptInOut(Database &db, const AnalysisFilter &f);           // TFmDeptInutDtl
AnalysisPages transferGroups(Database &db, const AnalysisFilter &f);      // TFmStockMvinout
AnalysisPages stockOutGroups(Database &db, const AnalysisFilter &f);      // TFmStockoutGroupAly
// Supply analyses.
AnalysisPages supplierDeliveries(Database &db, const AnalysisFilter &f);  // TFmStatDrGoodsByProv
AnalysisPages supplierTotals(Database &db, const AnalysisFilter &f);      // TfmGoodsoutbyProv
AnalysisPages directIssues(Database &db, const AnalysisFilter &f);        // TFmGoodsQumAly
AnalysisPages supplierAnalysis(Database &db, const AnalysisFilter &f);    // TFmStatProvAnalyse
AnalysisPages stockInGroups(Database &db, const AnalysisFilter &f);       // TFmStockinGroupAly
} // namespace Analysis

} // namespace storeroom
