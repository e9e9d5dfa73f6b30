/*
 * Copies an old database into the current account set, reading through the source_ query callable
 * and writing through db_. A single transaction holds five steps in a fixed order: suppliers,
 * store rooms and departments, categories, goods, then opening stock. The store step records each
 * original code next to its analysed form, and the stock step looks codes up in that map, so it
 * must run after the store step. eachRow drives every step: it reports progress through optional
 * callbacks and rethrows any row failure with the step, the 1-based row number and the row's first
 * column.
 */
#include "LegacyImport.h"

#include "HzSpell.h"
#include "Interaction.h"
#include "StockContext.h"
#include "StockLedger.h"

namespace storeroom {

namespace {

constexpr int kOpeningKind = 1; // 期初入库
constexpr int kPinyinLength = 30; // Goods.Pym

// The statements read from the old database; plain SQL that SQL Server,
// PostgreSQL and SQLite all accept.
const QString kSuppliers = QStringLiteral("select dpta,dmna,Daddr,dTel,dPer,dBank from gys order by dpta");
const QString kStoreRooms = QStringLiteral(
    "select evno,evname,1 as isstore from ev_typ union all select dpt,dnm,0 from dept order by evno");
const QString kCategories = QStringLiteral("select tp,tp_name from cod_Typ order by tp");
const QString kGoods = QStringLiteral(
    "select cod,nam,typ,unt,prc,ck,lb,mmax,mmin from ev where lb in (select tp from cod_Typ) order by ck,cod");
const QString kStock = QStringLiteral(
    "select cod,unt,ck,qtt,prc,lpr from ev where qtt<>0 and lb in (select tp from cod_Typ) order by cod");

QString text(const Row &r, const char *column) { return r.text(QString::fromLatin1(column)).trimmed(); }
QVariant number(const Row &r, const char *column) { return r.decimal(QString::fromLatin1(column)).toVariant(); }

} // namespace

QString legacyStepCaption(LegacyStep step)
{
    switch (step) {
    case LegacyStep::Suppliers: return QStringLiteral("供应商资料");
    case LegacyStep::StoreRooms: return QStringLiteral("仓库资料");
    case LegacyStep::Categories: return QStringLiteral("物品分类资料");
    case LegacyStep::Goods: return QStringLiteral("物品编码资料");
    case LegacyStep::Stock: return QStringLiteral("物品库存资料");
    }
    return {};
}

QString LegacyImport::analyseCode(const QString &code, QString &topLevel)
{
    if (code.size() == 1) {
        // A one-character code gets a "00" prefix and becomes the new top level; for example "A"
        // becomes "00A".
        topLevel = QStringLiteral("00") + code;
        return topLevel;
    }
    // A three-character code whose first character matches the top level's last one is prefixed
    // with it; after "A", "A01" becomes "00AA01". Any other code stays as it is. This depends on
    // evno ordering, which brings each one-character code before its children.
    if (code.size() == 3 && !topLevel.isEmpty() && code.front() == topLevel.back()) return topLevel + code;
    return code;
}

bool LegacyImport::systemStarted(Database &target)
{
    // Reads bStart from the first sysSetting row by SysId; any nonzero value means the system has
    // been started.
    return target.scalar(QStringLiteral("select bStart from sysSetting order by SysId limit 1")).toLongLong() != 0;
}

QString LegacyImport::storeCode(const QString &code)
{
    const QString analysed = options_.analyseStoreCodes ? analyseCode(code, topLevel_) : code;
    // Records original to analysed, so stock rows that name the original code land on the same
    // store.
    storeCodes_.insert(code, analysed);
    return analysed;
}

QString LegacyImport::stockStoreCode(const QString &code)
{
    if (!options_.analyseStoreCodes) return code;
    if (const auto it = storeCodes_.constFind(code); it != storeCodes_.constEnd()) return *it;
    // A code not seen in the store step is analysed against whatever top level the last
    // one-character code left.
    return analyseCode(code, topLevel_);
}

LegacyImportCounts LegacyImport::run(const LegacyImportOptions &options, const LegacyImportProgress &progress)
{
    // Options and code state are reset, so a second run on the same object starts clean.
    options_ = options;
    topLevel_.clear();
    storeCodes_.clear();
    if (!systemStarted(db_))
        throw Refusal(QStringLiteral("系统还没有启用,不能升级数据库!请在系统设置里启用系统后再升级。"));
    LegacyImportCounts counts;
    Transaction tx(db_);
    importSuppliers(progress, counts);
    importStoreRooms(progress, counts);
    importCategories(progress, counts);
    importGoods(progress, counts);
    importStock(progress, counts);
    // commit is reached only when all five steps have succeeded; any throw skips it.
    tx.commit();
    return counts;
}

void LegacyImport::eachRow(LegacyStep step, const RowSet &rows, const LegacyImportProgress &progress,
                           const std::function<void(const Row &)> &work)
{
    // Each progress callback is optional and is checked before it is called.
    if (progress.stepStarted) progress.stepStarted(step, rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        try {
            work(rows[i]);
        } catch (const StoreroomError &e) {
            const QString where = QStringLiteral("导入%1第%2行[%3]失败:\r\n")
                                      .arg(legacyStepCaption(step)).arg(i + 1).arg(rows[i].value(0).toString().trimmed());
            // A DbError keeps its statement; every other StoreroomError becomes a Refusal. Both
            // carry a prefix such as "导入供应商资料第3行[S01]失败:".
            if (const auto *db = dynamic_cast<const DbError *>(&e)) throw DbError(where + e.message(), db->statement());
            throw Refusal(where + e.message());
        }
        if (progress.rowDone) progress.rowDone(step, i + 1, rows.size());
    }
    if (progress.stepDone) progress.stepDone(step);
}

void LegacyImport::importSuppliers(const LegacyImportProgress &progress, LegacyImportCounts &counts)
{
    eachRow(LegacyStep::Suppliers, source_(kSuppliers), progress, [&](const Row &r) {
        // The telephone goes into the remark, as the old system kept no other place for it.
        db_.exec(QStringLiteral("insert into Provider (ProvNo, ProvCName, Address, Remark, MgrName, Bank) values (?, ?, ?, ?, ?, ?)"),
                 {text(r, "dpta"), text(r, "dmna"), text(r, "Daddr"), text(r, "dTel"), text(r, "dPer"), text(r, "dBank")});
        ++counts[LegacyStep::Suppliers];
    });
}

void LegacyImport::importStoreRooms(const LegacyImportProgress &progress, LegacyImportCounts &counts)
{
    eachRow(LegacyStep::StoreRooms, source_(kStoreRooms), progress, [&](const Row &r) {
        // Store-rooms hold stock; departments only draw from them.
        db_.exec(QStringLiteral("insert into Depart (DepartId, CName, bStock) values (?, ?, ?)"),
                 {storeCode(text(r, "evno")), text(r, "evname"), r.integer(QStringLiteral("isstore")) != 0 ? 1 : 0});
        ++counts[LegacyStep::StoreRooms];
    });
}

void LegacyImport::importCategories(const LegacyImportProgress &progress, LegacyImportCounts &counts)
{
    eachRow(LegacyStep::Categories, source_(kCategories), progress, [&](const Row &r) {
        db_.exec(QStringLiteral("insert into Mainkinds (KindId, KindName) values (?, ?)"), {text(r, "tp"), text(r, "tp_name")});
        ++counts[LegacyStep::Categories];
    });
}

void LegacyImport::importGoods(const LegacyImportProgress &progress, LegacyImportCounts &counts)
{
    eachRow(LegacyStep::Goods, source_(kGoods), progress, [&](const Row &r) {
        const QString name = text(r, "nam");
        db_.exec(QStringLiteral("insert into Goods (Goodsid, CName, Specs, Unit, Price, GoodsKind, MaxStock, MinStock, Pym) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {text(r, "cod"), name, text(r, "typ"), text(r, "unt"), number(r, "prc"), text(r, "lb"), number(r, "mmax"),
                  number(r, "mmin"), pinyinInitialsOf(name).left(kPinyinLength)});
        ++counts[LegacyStep::Goods];
    });
}

void LegacyImport::importStock(const LegacyImportProgress &progress, LegacyImportCounts &counts)
{
    const StockSettings settings = StockSettings::load(db_);
    const QDateTime now = IInteraction::instance().now();
    const QDateTime open = settings.openFrom();
    const RowSet rows = source_(kStock);
    // The import is refused only when there is stock to bring in, the open period has a valid
    // start and the current time falls before it.
    if (!rows.isEmpty() && open.isValid() && now < open)
        throw Refusal(QStringLiteral("当前月份已作月结,不能导入期初库存!"));
    // The shared period lock is taken before any ledger write.
    StockGuard::lockPeriodsShared(db_);
    StockLedger ledger(db_, settings);
    eachRow(LegacyStep::Stock, rows, progress, [&](const Row &r) {
        Movement m;
        m.date = now;
        m.pos = Position{stockStoreCode(text(r, "ck")), text(r, "cod"), text(r, "unt")};
        m.kind = kOpeningKind;
        m.qty = r.decimal(QStringLiteral("qtt"));
        m.price = r.decimal(QStringLiteral("prc"));
        // The amount comes from lpr, apart from the unit price.
        m.amount = r.decimal(QStringLiteral("lpr"));
        // A negative lot would break the books from the first day; the old data must be put right first.
        if (m.qty.sign() < 0)
            throw Refusal(QStringLiteral("物品[%1]在仓库[%2]的库存数量为负数(%3),不能导入!")
                              .arg(m.pos.goods, m.pos.dept, m.qty.toString()));
        // Each position is locked before the receipt is posted to it.
        StockGuard::lockPositions(db_, {m.pos});
        ledger.receive(m);
        ++counts[LegacyStep::Stock];
    });
}

} // namespace storeroom
