/*
 * Lists the analyses the program offers and turns command-line arguments into the filter they run
 * with. Each catalogue entry pairs a name and caption with the options it accepts, a flag and the
 * Analysis method that builds its pages. findAnalysis picks an entry by name, and
 * parseAnalysisArguments then checks every argument against that entry's options before filling an
 * AnalysisFilter. Bad input never yields a partial filter: every problem throws Refusal with a
 * message for the user.
 */
#include "Analysis.h"

namespace storeroom {

namespace {

using namespace AnalysisOption;

// Built once by analysisCatalogue(), and callers walking the catalogue see the entries in this
// order. Each options list bounds what parseAnalysisArguments lets through for that entry, so an
// option left out here is refused even if the handler reads the matching filter field.
QVector<AnalysisEntry> buildCatalogue()
{
    return {
        {QStringLiteral("TFmStatGoodsinoutDtl"), QStringLiteral("物品进销存帐(明细)"),
         {Prov, Goods, Kind, Store, StoreSub, Inout, AmountDiffers, HideZero}, true, &Analysis::movementLedger},
        {QStringLiteral("TFmQryUnStock"), QStringLiteral("未出库物品库存"), {Months, Store, StoreSub, Kind, Goods, Name}, false,
         &Analysis::unissuedStock},
        {QStringLiteral("TFmStatGoodsOverLoad"), QStringLiteral("物品超量查询"), {Store, StoreSub, Kind, Goods}, false,
         &Analysis::overUnderStock},
        {QStringLiteral("TFmDeptDrawAly"), QStringLiteral("部门领物报表"), {Dept, Emp, Goods, Level}, true, &Analysis::deptDraw},
        {QStringLiteral("TFmDeptDrawTwo"), QStringLiteral("部门领用报表II"),
         {Dept, DeptSub, Goods, Prov, Store, StoreSub, Kind, KindSub, Level, Flows, BillPrice}, true, &Analysis::deptDrawTwo},
        {QStringLiteral("TFmDeptInutDtl"), QStringLiteral("部门收发明细表"), {Maker, Store, StoreSub, Active}, true,
         &Analysis::deptInOut},
        {QStringLiteral("TFmStatDrGoodsByProv"), QStringLiteral("供应商送货明细表"), {Prov, Dept, DeptSub, Goods, Inout}, true,
         &Analysis::supplierDeliveries},
        {QStringLiteral("TfmGoodsoutbyProv"), QStringLiteral("供应商供货金额汇总表"), {Dept, DeptSub, Prov}, true,
         &Analysis::supplierTotals},
        {QStringLiteral("TFmGoodsQumAly"), QStringLiteral("物品直拨统计表"), {Prov, Goods, Dept, DeptSub, Qid, Level}, true,
         &Analysis::directIssues},
        {QStringLiteral("TFmStatProvAnalyse"), QStringLiteral("供应商供货统计"), {Prov, Kind, Goods, Level}, true,
         &Analysis::supplierAnalysis},
        {QStringLiteral("TFmStockinGroupAly"), QStringLiteral("物品入库分组统计"), {Prov, Goods, Dept, DeptSub, Inout, Level}, true,
         &Analysis::stockInGroups},
        {QStringLiteral("TFmStockMvinout"), QStringLiteral("调拨分组统计表"),
         {Goods, Store, StoreSub, InStore, InStoreSub, Inout, Level}, true, &Analysis::transferGroups},
        {QStringLiteral("TFmStockoutGroupAly"), QStringLiteral("物品出库分组统计"), {Goods, Store, StoreSub, Inout, BillPrice, Level},
         true, &Analysis::stockOutGroups},
    };
}

// Options that stand alone: parseAnalysisArguments sets a flag for them and does not take the next
// argument as a value. An option added here also needs a branch in that flag chain, or it is
// accepted and ignored.
const QStringList kFlagOptions{DeptSub, StoreSub, InStoreSub, KindSub, BillPrice, Active, AmountDiffers, HideZero};

// QString::toInt fails on empty text, trailing characters and values beyond int, so "12x" or an
// overflowing number is refused rather than read as 0.
int number(const QString &option, const QString &value)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok) throw Refusal(QStringLiteral("选项--%1的值[%2]不是整数!").arg(option, value));
    return n;
}

// Only the exact yyyy-MM-dd form is read; text that QDate::fromString cannot parse that way, or an
// impossible day, is refused.
QDate date(const QString &option, const QString &value)
{
    const QDate d = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) throw Refusal(QStringLiteral("选项--%1的日期[%2]不正确,应为YYYY-MM-DD!").arg(option, value));
    return d;
}

// Turns a comma-separated list of flow names into a bit set, so "issue, transfer" gives FlowIssue
// | FlowTransfer. Blanks around names are trimmed, empty parts are skipped and a repeated name
// changes nothing. An empty value yields 0, which deptDrawTwo later refuses.
unsigned flowsOf(const QString &value)
{
    static const QList<QPair<QString, unsigned>> names{
        {QStringLiteral("issue"), FlowIssue},   {QStringLiteral("receipt"), FlowReceipt},
        {QStringLiteral("transfer"), FlowTransfer}, {QStringLiteral("direct"), FlowDirect},
        {QStringLiteral("supplier-return"), FlowSupplierReturn}, {QStringLiteral("dept-return"), FlowDeptReturn}};
    unsigned flows = 0;
    for (const QString &part : value.split(u',', Qt::SkipEmptyParts)) {
        bool found = false;
        for (const auto &[name, flow] : names)
            if (part.trimmed() == name) {
                flows |= flow;
                found = true;
            }
        if (!found)
            throw Refusal(QStringLiteral("方式[%1]不正确,可用: issue, receipt, transfer, direct, supplier-return, dept-return")
                              .arg(part));
    }
    return flows;
}

} // namespace

// The function-local static is built on first use and lives until the program exits, which is what
// lets findAnalysis hand out pointers into it.
const QVector<AnalysisEntry> &analysisCatalogue()
{
    static const QVector<AnalysisEntry> catalogue = buildCatalogue();
    return catalogue;
}

// Names are compared ignoring case and the first match wins; nullptr means no such analysis.
const AnalysisEntry *findAnalysis(const QString &name)
{
    for (const AnalysisEntry &e : analysisCatalogue())
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

// Walks the arguments left to right. Flags set a field, and every other option consumes the
// following argument as its value, whatever that argument looks like. A repeated option overwrites
// the earlier value, except --goods, whose codes accumulate. f.now is stamped with the current
// time before parsing starts.
AnalysisFilter parseAnalysisArguments(const AnalysisEntry &entry, const QStringList &args)
{
    AnalysisFilter f;
    f.now = QDateTime::currentDateTime();
    for (int i = 0; i < args.size(); ++i) {
        const QString arg = args[i];
        if (!arg.startsWith(QLatin1String("--"))) throw Refusal(QStringLiteral("多余的参数[%1]!").arg(arg));
        const QString option = arg.mid(2);
        // --from and --to are accepted by every entry, even by those whose option list lacks them.
        const bool dateOption = option == QLatin1String("from") || option == QLatin1String("to");
        if (!dateOption && !entry.options.contains(option))
            throw Refusal(QStringLiteral("%1没有选项--%2!").arg(entry.name, option));
        if (kFlagOptions.contains(option)) {
            if (option == DeptSub) f.dept.prefix = true;
            else if (option == StoreSub) f.store.prefix = true;
            else if (option == InStoreSub) f.inStore.prefix = true;
            else if (option == KindSub) f.kind.prefix = true;
            else if (option == BillPrice) f.atCost = false;
            else if (option == Active) f.onlyActive = true;
            else if (option == AmountDiffers) f.amountDiffers = true;
            else if (option == HideZero) f.hideZero = true;
            continue;
        }
        // A valued option cannot be the last argument.
        if (i + 1 >= args.size()) throw Refusal(QStringLiteral("选项--%1缺少值!").arg(option));
        const QString value = args[++i];
        if (option == QLatin1String("from")) f.from = date(option, value);
        else if (option == QLatin1String("to")) f.to = date(option, value);
        else if (option == Dept) f.dept.code = value;
        else if (option == Store) f.store.code = value;
        else if (option == InStore) f.inStore.code = value;
        else if (option == Kind) f.kind.code = value;
        else if (option == Prov) f.provNo = value;
        else if (option == Goods) {
            // Codes are split on commas and trimmed, and blank entries are dropped, so "A, ,B"
            // yields two codes.
            for (const QString &code : value.split(u',', Qt::SkipEmptyParts))
                if (!code.trimmed().isEmpty()) f.goodsIds << code.trimmed();
        } else if (option == Name) f.goodsName = value;
        else if (option == Emp) f.empNo = value;
        else if (option == Maker) f.maker = value;
        else if (option == Inout) f.inoutId = number(option, value);
        else if (option == Qid) f.qid = number(option, value);
        else if (option == Level) {
            f.level = number(option, value);
            // Only 2, 4 and 6 pass here; levelJoin would also clamp other values into 2..6.
            if (f.level != 2 && f.level != 4 && f.level != 6) throw Refusal(QStringLiteral("分类级别只能是2、4或6!"));
        } else if (option == Flows) f.flows = flowsOf(value);
        else if (option == Months) f.months = number(option, value);
    }
    // Entries that need dates insist on both of them; the order of the two is checked later by
    // requireDates in the handlers.
    if (entry.needsDates && (!f.from.isValid() || !f.to.isValid()))
        throw Refusal(QStringLiteral("请用--from和--to给出查询的开始日期和结束日期!"));
    return f;
}

} // namespace storeroom
