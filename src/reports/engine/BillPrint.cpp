/*
 * Describes each printable bill kind by its table and column names, and turns a kind into the SQL
 * that fetches a bill head and its lines. load runs both queries and packs the rows as the data
 * sets fradsmaster and fradsdetail with the company variables, so one template serves every
 * caller. requirePrintable checks the operator's print right, store-room list and audit state
 * before a print. countPrint then adds the printed copies to the bill's printtms. The kind list is
 * built once and shared read-only through kinds and kindOf.
 */
#include "BillPrint.h"

#include "Database.h"
#include "Errors.h"
#include "StockContext.h"

namespace storeroom {
namespace {

using Code = BillPrintKind::Code;

constexpr int kPrintRight = 32; // the print bit of a module's rights

// Each entry follows BillPrintKind's member order: master table, detail table, caption, head
// codes, head texts, line columns, form class and store field. StockOut and StockMove add a
// trailing true for printNeedsAudit. Each head code names its code column, the alias its joined
// name is selected under, and the lookup table masterSql joins for it.
QVector<BillPrintKind> makeKinds()
{
    // The shared line columns of quantity-and-price bills; the stock check lists its own book,
    // counted and loss figures instead.
    const QStringList priced{QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Amount")};
    return {
        {QStringLiteral("StockIn"), QStringLiteral("StockInDtl"), QStringLiteral("物品入库"),
         {{QStringLiteral("Deptid"), QStringLiteral("DeptName"), Code::Depart},
          {QStringLiteral("ProvNo"), QStringLiteral("ProvCName"), Code::Provider},
          {QStringLiteral("Accepter"), QStringLiteral("EmpcName"), Code::Employee}},
         {QStringLiteral("OriginNo"), QStringLiteral("InvoiceNo"), QStringLiteral("GoodsQty"), QStringLiteral("GoodsAmt")},
         priced, QStringLiteral("TFmStockIn"), QStringLiteral("Deptid")},
        {QStringLiteral("StockOut"), QStringLiteral("StockOutDtl"), QStringLiteral("物品出库"),
         {{QStringLiteral("Deptid"), QStringLiteral("DeptName"), Code::Depart},
          {QStringLiteral("AccDeptid"), QStringLiteral("AccDeptName"), Code::Depart},
          {QStringLiteral("EmpNo"), QStringLiteral("EmpName"), Code::Employee}},
         {QStringLiteral("OriginNo"), QStringLiteral("GoodsQty"), QStringLiteral("GoodsAmt")},
         priced, QStringLiteral("TFmStockOut"), QStringLiteral("Deptid"), true},
        {QStringLiteral("StockMove"), QStringLiteral("StockMoveDtl"), QStringLiteral("物品调拨单"),
         {{QStringLiteral("OutDeptId"), QStringLiteral("OutDeptName"), Code::Depart},
          {QStringLiteral("InDeptid"), QStringLiteral("InDeptName"), Code::Depart},
          {QStringLiteral("EmpNo"), QStringLiteral("EmpcName"), Code::Employee}},
         {QStringLiteral("OriginNo"), QStringLiteral("GoodsQty"), QStringLiteral("GoodsAmt")},
         priced, QStringLiteral("TFmStockMove"), QStringLiteral("OutDeptId"), true},
        {QStringLiteral("StockQum"), QStringLiteral("StockQumDtl"), QStringLiteral("物品直拨"),
         {{QStringLiteral("Deptid"), QStringLiteral("DeptName"), Code::Depart},
          {QStringLiteral("ProvNo"), QStringLiteral("ProvCName"), Code::Provider},
          {QStringLiteral("qDeptid"), QStringLiteral("cName"), Code::Depart},
          {QStringLiteral("EmpNo"), QStringLiteral("EmpcName"), Code::Employee}},
         {QStringLiteral("OrgBillNo"), QStringLiteral("InvoiceNo"), QStringLiteral("GoodsQty"), QStringLiteral("GoodsAmt")},
         priced, QStringLiteral("TFmStockQum"), QStringLiteral("Deptid")},
        {QStringLiteral("StockCheck"), QStringLiteral("StockCheckDtl"), QStringLiteral("物品盘点"),
         {{QStringLiteral("DeptId"), QStringLiteral("DeptName"), Code::Depart},
          {QStringLiteral("EmpNo"), QStringLiteral("EmpcName"), Code::Employee}},
         {},
         {QStringLiteral("AcQty"), QStringLiteral("AcPrice"), QStringLiteral("AcAmt"), QStringLiteral("FactQty"),
          QStringLiteral("FactPrice"), QStringLiteral("LoQty"), QStringLiteral("loAmt")},
         QStringLiteral("TFmStockCheck"), QStringLiteral("DeptId")},
        {QStringLiteral("StockReturn"), QStringLiteral("StockReturnDtl"), QStringLiteral("退供应商"),
         {{QStringLiteral("Deptid"), QStringLiteral("Deptname"), Code::Depart},
          {QStringLiteral("ProvNo"), QStringLiteral("provName"), Code::Provider},
          {QStringLiteral("EmpNo"), QStringLiteral("EmpName"), Code::Employee}},
         {QStringLiteral("originNo"), QStringLiteral("GoodsQty"), QStringLiteral("GoodsAmt")},
         priced, QStringLiteral("TFmStockRtn"), QStringLiteral("Deptid")},
        {QStringLiteral("StockBack"), QStringLiteral("StockBackDtl"), QStringLiteral("领用退回"),
         {{QStringLiteral("Deptid"), QStringLiteral("Deptname"), Code::Depart},
          {QStringLiteral("backdeptid"), QStringLiteral("backdeptname"), Code::Depart},
          {QStringLiteral("Accepter"), QStringLiteral("EmpName"), Code::Employee}},
         {QStringLiteral("GoodsQty"), QStringLiteral("GoodsAmt")},
         priced, QStringLiteral("TFmStockBack"), QStringLiteral("Deptid")},
        {QStringLiteral("PurChase"), QStringLiteral("purchaseDtl"), QStringLiteral("物品采购单"),
         {{QStringLiteral("Deptid"), QStringLiteral("DeptName"), Code::Depart},
          {QStringLiteral("ProvNo"), QStringLiteral("ProvName"), Code::Provider},
          {QStringLiteral("reqDeptid"), QStringLiteral("reqdeptname"), Code::Depart},
          {QStringLiteral("EmpNo"), QStringLiteral("EmpcName"), Code::Employee}},
         {QStringLiteral("pDate"), QStringLiteral("GoodsQty"), QStringLiteral("GoodsAmt")},
         priced, QStringLiteral("TFmPurchase"), QStringLiteral("Deptid")},
    };
}

// Copies a query result into a report data set. Each result column becomes a ReportColumn with
// only its name set, so caption, width, footer and numeric flags keep their defaults. Each row's
// values are kept in column order.
ReportTable tableOf(const QString &name, const RowSet &rows, int decimals)
{
    ReportTable t;
    t.name = name;
    for (const QString &c : rows.columns) {
        ReportColumn col;
        col.name = c;
        t.columns << col;
    }
    for (const Row &row : rows) t.rows << row.values();
    Q_UNUSED(decimals);
    return t;
}

} // namespace

QString BillPrintKind::masterSql() const
{
    // Indexed by int(Code), so the rows must follow the enum order Depart, Provider, Employee:
    // lookup table, key column and name column.
    static const char *const sources[][3] = {{"Depart", "Departid", "CName"}, {"Provider", "ProvNo", "ProvCName"},
                                             {"Employees", "EmpNo", "EmpCName"}};
    QStringList columns{QStringLiteral("s.BillNo"), QStringLiteral("s.FDate")};
    QString joins;
    int alias = 0;
    // Each head code gets its own alias j1, j2, … so two codes on one lookup table join
    // separately, as with StockOut's Deptid and AccDeptid. For StockOut the first code adds the
    // columns 's.Deptid' and 'j1.CName DeptName' and the join ' left join Depart j1 on
    // lower(s.Deptid) = lower(j1.Departid)'.
    for (const HeadCode &c : codes) {
        const auto &s = sources[int(c.kind)];
        const QString a = QStringLiteral("j%1").arg(++alias);
        columns << QStringLiteral("s.") + c.field << QStringLiteral("%1.%2 %3").arg(a, QString::fromLatin1(s[2]), c.nameField);
        // Left joins keep the head row even when a code has no match; keys are compared
        // lower-cased on both sides.
        joins += QStringLiteral(" left join %1 %2 on lower(s.%3) = lower(%2.%4)")
                     .arg(QString::fromLatin1(s[0]), a, c.field, QString::fromLatin1(s[1]));
    }
    for (const QString &t : texts) columns << QStringLiteral("s.") + t;
    // Every kind's head ends with the bTrans flag, the Transfer and Creater employees with their
    // joined names, CreateTime, Remark and the print count printtms.
    columns << QStringLiteral("s.bTrans, s.Transfer, t.EmpCName TransName, s.Creater, c.EmpCName CreateName, "
                              "s.CreateTime, s.Remark, s.printtms");
    // The bill number is the only bound value; the table and column names are spliced in from the
    // fixed kind list.
    return QStringLiteral("select %1 from %2 s%3 left join Employees t on lower(s.Transfer) = lower(t.EmpNo) "
                          "left join Employees c on lower(s.Creater) = lower(c.EmpNo) where lower(s.BillNo) = lower(?)")
        .arg(columns.join(QStringLiteral(", ")), masterTable, joins);
}

QString BillPrintKind::detailSql() const
{
    QStringList columns{QStringLiteral("d.BillNo"), QStringLiteral("d.ItemNo"), QStringLiteral("d.Goodsid"),
                        QStringLiteral("g.CName GoodsName"), QStringLiteral("g.Specs"), QStringLiteral("g.PdcAddr"),
                        QStringLiteral("d.Unit")};
    // Kind-specific figures sit between the goods columns and Remark, and the lines come back
    // ordered by ItemNo.
    for (const QString &c : lineColumns) columns << QStringLiteral("d.") + c;
    columns << QStringLiteral("d.Remark");
    return QStringLiteral("select %1 from %2 d left join Goods g on lower(d.Goodsid) = lower(g.Goodsid) "
                          "where lower(d.BillNo) = lower(?) order by d.ItemNo")
        .arg(columns.join(QStringLiteral(", ")), detailTable);
}

namespace BillPrint {

const QVector<BillPrintKind> &kinds()
{
    // Built on first use and then shared; kindOf returns pointers into this list, which stay valid
    // for the rest of the run.
    static const QVector<BillPrintKind> list = makeKinds();
    return list;
}

const BillPrintKind *kindOf(const QString &masterTable)
{
    for (const BillPrintKind &k : kinds())
        if (k.masterTable.compare(masterTable, Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

QVector<QPair<QString, QString>> companyVariables(Database &db)
{
    QVector<QPair<QString, QString>> vars;
    // Only the first sysSetting row by SysId is read; with no row the report gets no company
    // variables at all.
    const auto row = db.selectOne(QStringLiteral("select cCmpName, Address, Tel, Fax, PostCode, web, LinkMan, Email "
                                                 "from sysSetting order by SysId"));
    if (!row) return vars;
    const std::pair<const char *, const char *> names[] = {{"CMPNAME", "cCmpName"}, {"ADDRESS", "Address"},
                                                           {"TEL", "Tel"},          {"FAX", "Fax"},
                                                           {"POSTCODE", "PostCode"}, {"WEB", "web"},
                                                           {"LINKMAN", "LinkMan"}, {"EMAIL", "Email"}};
    for (const auto &[var, column] : names) {
        const QString value = row->text(QString::fromLatin1(column));
        // An empty setting is replaced by a fixed placeholder text, so the template does not print
        // a blank there.
        vars.append({QString::fromLatin1(var), value.isEmpty() ? QStringLiteral("未知") : value});
    }
    return vars;
}

ReportInput load(Database &db, const BillPrintKind &kind, const QString &billNo)
{
    // The head query runs first, so a missing bill is refused before the lines are fetched; a bill
    // with no lines still loads, with an empty detail set.
    const RowSet head = db.select(kind.masterSql(), {billNo});
    if (head.isEmpty()) throw Refusal(QStringLiteral("单据[%1]不存在!").arg(billNo));
    ReportInput input;
    input.title = kind.caption;
    // Templates address these sets by name, and ReportInput::table ignores letter case when
    // looking them up.
    input.tables << tableOf(QStringLiteral("fradsmaster"), head, -1);
    input.tables << tableOf(QStringLiteral("fradsdetail"), db.select(kind.detailSql(), {billNo}), -1);
    input.variables = companyVariables(db);
    return input;
}

void requirePrintable(Database &db, const BillPrintKind &kind, const QString &billNo, const QString &userId)
{
    // The action text used in refusals is the kind's caption behind a fixed prefix.
    const QString what = QStringLiteral("打印%1").arg(kind.caption);
    // The module right is checked before the operator and bill lookups.
    StockGuard::requireRight(db, userId, kind.formClass, kPrintRight, what);
    // The user id is trimmed for the lookup but appears untrimmed in the refusal text.
    const auto op = db.selectOne(QStringLiteral("select bCkAcc, ckAcclst from Operator where lower(Userid) = lower(?)"),
                                 {userId.trimmed()});
    if (!op) throw Refusal(QStringLiteral("操作员[%1]不存在!").arg(userId));
    // storeField and masterTable come from the fixed kind, so only the bill number is bound.
    const auto bill = db.selectOne(QStringLiteral("select bTrans, %1 from %2 where lower(BillNo) = lower(?)")
                                       .arg(kind.storeField, kind.masterTable),
                                   {billNo});
    if (!bill) throw Refusal(QStringLiteral("单据[%1]不存在!").arg(billNo));
    // The bill window lists only the bills of the operator's store-rooms.
    if (!op->flag(QStringLiteral("bCkAcc"))) {
        const QString store = bill->text(kind.storeField).trimmed();
        bool allowed = false;
        for (const QString &code : op->text(QStringLiteral("ckAcclst")).split(u';', Qt::SkipEmptyParts))
            allowed = allowed || code.trimmed().compare(store, Qt::CaseInsensitive) == 0;
        if (!allowed)
            throw Refusal(QStringLiteral("操作员[%1]没有仓库[%2]的权限,不能打印单据[%3]!").arg(userId, store, billNo));
    }
    // Checked last: kinds marked printNeedsAudit print only when bTrans is set, while other kinds
    // print unaudited.
    if (kind.printNeedsAudit && !bill->flag(QStringLiteral("bTrans")))
        throw Refusal(QStringLiteral("单据未审核,不能打印!"));
}

void countPrint(Database &db, const QString &masterTable, const QString &billNo, int copies)
{
    // An unknown table, an empty bill number or fewer than one copy is ignored silently rather
    // than refused.
    const BillPrintKind *kind = kindOf(masterTable);
    // Only our own bill tables: the name is never taken from outside as it is.
    if (!kind || billNo.isEmpty() || copies < 1) return;
    // coalesce counts a never-printed bill's null as 0, so two copies of a fresh bill leave
    // printtms at 2.
    db.exec(QStringLiteral("update %1 set printtms = coalesce(printtms, 0) + ? where lower(BillNo) = lower(?)")
                .arg(kind->masterTable),
            {copies, billNo});
}

} // namespace BillPrint
} // namespace storeroom
