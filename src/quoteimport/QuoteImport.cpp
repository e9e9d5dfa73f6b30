/*
 * Reads one scheme's worksheet into cleaned quote lines and stores them as a new quote. filterOf
 * chooses the cells the workbook loads, and linesFromSheet walks the loaded rows through
 * lineFromRow, which applies priceFromText, goodsCode and fitted. QuoteImporter::importScheme
 * reads and cleans the whole sheet first. Only when at least one line came out does createQuote
 * take a bill number and insert the header and lines in one transaction. Progress texts go to the
 * optional callback through report, and each caught failure ends as the result's message.
 */
#include "QuoteImport.h"

#include "AppHome.h"
#include "BillNumbering.h"
#include "Interaction.h"

#include <QDir>
#include <QFileInfo>

namespace storeroom {

namespace quoterules {

namespace {
// Quotedtl.price and price1 are numeric(18,4): at most 14 whole digits; the
// fixed-point type holds 12 safely.
constexpr int kMaxWholeDigits = 12;
const QString kRule = QStringLiteral("-----------------------------------------------");
} // namespace

// Only the characters are checked, not their order, so "." and "1.2.3" pass here and are left for
// priceFromText to reject; blank text is no number.
bool isNumberText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    for (QChar ch : t)
        if (!(ch == u'.' || (ch >= u'0' && ch <= u'9'))) return false;
    return true;
}

// Non-number text such as "n/a" gives the default Decimal instead of an error, so such a cell
// imports as no price rather than failing the row.
Decimal priceFromText(const QString &text)
{
    if (!isNumberText(text)) return Decimal();
    const QString t = text.trimmed();
    const qsizetype point = t.indexOf(u'.');
    // The whole part loses its leading zeros but keeps one digit, so "000012.5" counts 2 digits
    // and "0.5" keeps its "0"; only this count feeds the size check.
    QString whole = (point < 0 ? t : t.left(point));
    while (whole.size() > 1 && whole.startsWith(u'0')) whole.remove(0, 1);
    if (t.count(u'.') > 1 || t == QLatin1String("."))
        throw StoreroomError(QStringLiteral("价格[%1]不是有效的数字").arg(t));
    if (whole.size() > kMaxWholeDigits) throw StoreroomError(QStringLiteral("价格[%1]太大").arg(t));
    bool ok = false;
    // Half away from zero to 2 places depends on the third decimal only;
    // parsing more would round twice (0.10499 must not become 0.105, then 0.11).
    const QString cut = point < 0 ? t : t.left(point + 1 + 3);
    // With a point, at most three decimals are kept before rounding: "2.3456" is parsed as "2.345"
    // and becomes 2.35; without a point the whole text is parsed.
    Decimal value = Decimal::fromString(cut, &ok);
    if (!ok) throw StoreroomError(QStringLiteral("价格[%1]不是有效的数字").arg(t));
    return value.rounded(2);
}

QString goodsCode(const QString &text)
{
    // The 20-character cut comes first, and only a trimmed code of exactly 6 characters gets the
    // "0": "123456" becomes "0123456".
    QString code = text.trimmed().left(20);
    if (code.size() == 6) code.prepend(u'0');
    return code;
}

QString fitted(const QString &text, int width)
{
    return text.trimmed().left(width);
}

std::optional<QuoteLine> lineFromRow(const WorksheetData &sheet, int row, const QuoteScheme &scheme)
{
    const QString codeText = sheet.text(row, scheme.goodsIdCol);
    const QString priceText = sheet.text(row, scheme.priceCol);
    // Rows missing a code or a price are skipped silently; a blank price1 cell is allowed and gets
    // the no-number value.
    if (codeText.trimmed().isEmpty() || priceText.trimmed().isEmpty()) return std::nullopt;
    QuoteLine line;
    line.sourceRow = row;
    try {
        line.price = priceFromText(priceText);
        line.price1 = priceFromText(sheet.text(row, scheme.price1Col));
    } catch (const StoreroomError &e) {
        throw StoreroomError(QStringLiteral("第%1行: %2").arg(row).arg(e.message()));
    }
    // price2 keeps the cell text untrimmed; unlike the fields below it is never cut, and more than
    // 100 characters fails the whole import.
    line.price2 = sheet.text(row, scheme.price2Col);
    if (line.price2.size() > 100)
        throw StoreroomError(QStringLiteral("第%1行: 供应商报价超过100个字符").arg(row));
    line.goodsId = goodsCode(codeText);
    line.remark = fitted(sheet.text(row, scheme.remarkCol), 200);
    line.goodsName = fitted(sheet.text(row, scheme.goodsNameCol), 50);
    line.specs = fitted(sheet.text(row, scheme.specsCol), 50);
    line.unit = fitted(sheet.text(row, scheme.unitCol), 10);
    return line;
}

QVector<QuoteLine> linesFromSheet(const WorksheetData &sheet, const QuoteScheme &scheme)
{
    QVector<QuoteLine> lines;
    // Only rows that hold cells: a stray cell a million rows down costs nothing.
    for (int row : sheet.rowNumbers())
        if (row >= std::max(1, scheme.rowNo))
            if (auto line = lineFromRow(sheet, row, scheme)) lines << *line;
    return lines;
}

SheetFilter filterOf(const QuoteScheme &scheme)
{
    // Columns below 1 are dropped, and a column shared by two fields, such as remark and name both
    // on 6, is listed once.
    SheetFilter filter;
    filter.firstRow = std::max(1, scheme.rowNo);
    for (int column : {scheme.goodsIdCol, scheme.goodsNameCol, scheme.specsCol, scheme.unitCol, scheme.priceCol,
                       scheme.price1Col, scheme.price2Col, scheme.remarkCol})
        if (column >= 1 && !filter.columns.contains(column)) filter.columns << column;
    // A scheme without any column reads nothing rather than everything.
    if (filter.columns.isEmpty()) filter.columns << 0;
    return filter;
}

} // namespace quoterules

QuoteImporter::QuoteImporter(Database &db, QString userId, QuoteSchemeFile schemes)
    : db_(db), userId_(std::move(userId)), schemes_(std::move(schemes))
{
}

QString QuoteImporter::resolvedFile(const QString &fileName)
{
    // A blank name is returned as is so that Workbook::open reports the empty name; an absolute
    // path is used unchanged and a relative one is joined to the app home.
    const QString name = fileName.trimmed();
    if (name.isEmpty() || QFileInfo(name).isAbsolute()) return name;
    return QDir(AppHome::path()).filePath(name);
}

QuoteImportResult QuoteImporter::importScheme(const QString &name)
{
    if (!schemes_.contains(name)) {
        QuoteImportResult r;
        r.scheme = name;
        r.message = QStringLiteral("导入方案[%1]不存在!").arg(name);
        return r;
    }
    return importScheme(schemes_.read(name));
}

QuoteImportResult QuoteImporter::importScheme(const QuoteScheme &scheme)
{
    QuoteImportResult result;
    result.scheme = scheme.name;
    report(QStringLiteral("开始导入方案[%1]").arg(scheme.name));
    report(QStringLiteral("开始导入报价信息,请稍候..."));
    report(quoterules::kRule);
    try {
        if (scheme.fileName.trimmed().isEmpty())
            throw WorkbookError(QStringLiteral("需要导入的报价文件名为空,请重新设置."));
        auto workbook = Workbook::open(resolvedFile(scheme.fileName));
        // A sheet number of 0 or below means the first sheet; the filter limits loading to the
        // scheme's columns from its first row on.
        const WorksheetData sheet = workbook->sheetByNumber(std::max(1, scheme.tableNo), quoterules::filterOf(scheme));
        const QVector<QuoteLine> lines = quoterules::linesFromSheet(sheet, scheme);
        // A scheme pointing at the wrong sheet or columns must not pass for an empty price list.
        if (lines.isEmpty())
            throw WorkbookError(QStringLiteral("报价文件[%1]第%2个表从第%3行起没有读到报价(物品编号与价格都不为空的行),"
                                               "请检查方案的表序、起始行和列序!")
                                    .arg(scheme.fileName.trimmed())
                                    .arg(std::max(1, scheme.tableNo))
                                    .arg(std::max(1, scheme.rowNo)));
        // The database is touched only here, after the whole sheet was read and cleaned, so a read
        // error creates no quote.
        result.billNo = createQuote(scheme, lines);
        result.lineCount = int(lines.size());
        result.ok = true;
        report(quoterules::kRule);
        report(QStringLiteral("导入结束."));
    } catch (const StoreroomError &e) {
        result.billNo.clear();
        result.message = e.message();
        report(QStringLiteral("导入失败: %1").arg(e.message()));
    } catch (const std::bad_alloc &) {
        result.billNo.clear();
        result.message = QStringLiteral("报价文件太大,内存不足,无法导入!");
        report(QStringLiteral("导入失败: %1").arg(result.message));
    }
    return result;
}

QVector<QuoteImportResult> QuoteImporter::importAll()
{
    QVector<QuoteImportResult> results;
    for (const QString &name : schemes_.names()) results << importScheme(name);
    return results;
}

QString QuoteImporter::createQuote(const QuoteScheme &scheme, const QVector<QuoteLine> &lines)
{
    // Every insert runs inside this transaction, and commit is reached only after the last line;
    // an exception before then leaves it uncommitted.
    Transaction tx(db_);
    const QString billNo = BillNumbering(db_).next(QStringLiteral("Quote"));
    const QDateTime now = IInteraction::instance().now();
    QVariant start, end;
    // Example: validDays 3 on an import made on day D gives D 00:00:00 to D+2 23:59:59; 0 or less
    // leaves both dates null.
    if (scheme.validDays > 0) {
        start = QDateTime(now.date(), QTime(0, 0));
        end = QDateTime(now.date().addDays(scheme.validDays - 1), QTime(23, 59, 59));
    }
    db_.exec(QStringLiteral("insert into Quote (billno, fdate, provno, stdate, etdate, btrans, creater, createdate) "
                            "values (?, ?, ?, ?, ?, 0, ?, ?)"),
             {billNo, now, scheme.provNo.trimmed(), start, end, userId_, now});
    const QString insertLine = QStringLiteral(
        "insert into Quotedtl (billno, goodsid, price, price1, price2, remark, unit, specs, goodsname) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const QuoteLine &l : lines) {
        db_.exec(insertLine, {billNo, l.goodsId, l.price.toVariant(), l.price1.toVariant(), l.price2, l.remark, l.unit,
                              l.specs, l.goodsName});
        report(QStringLiteral("正在导入%1:%2 请稍候...").arg(l.goodsId, l.goodsName));
    }
    tx.commit();
    return billNo;
}

} // namespace storeroom
