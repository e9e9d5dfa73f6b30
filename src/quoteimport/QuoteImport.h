#pragma once

#include "Database.h"
#include "QuoteScheme.h"
#include "Workbook.h"

#include <functional>
#include <optional>

namespace storeroom {

// One quote line as read from a supplier's worksheet, cleaned.
struct QuoteLine {
    int sourceRow = 0;
    QString goodsId;
    QString goodsName;
    QString specs;
    QString unit;
    Decimal price;   // Quotedtl.price
    Decimal price1;  // Quotedtl.price1
    QString price2;  // Quotedtl.price2, the cell's text unchanged
    QString remark;
};

// The cleaning rules of quote import, one place for each.
namespace quoterules {
// A cell counts as a number when its trimmed text holds only the digits 0-9
// and "."; a minus sign, thousands separator or exponent makes it no number.
bool isNumberText(const QString &text);
// The price of a cell: no number gives 0; a number is rounded half away
// from zero to 2 places. Throws StoreroomError for text that passes the
// number test but is no number ("1.2.3") or is too large to store.
Decimal priceFromText(const QString &text);
// Trimmed and cut to 20 characters; a code of exactly 6 characters gets its
// leading "0" back (a 7-digit code stored as a number loses it).
QString goodsCode(const QString &text);
// Trimmed and cut to the column's width.
QString fitted(const QString &text, int width);
// The line of one worksheet row, or nothing when the code or price cell is
// blank. Throws StoreroomError naming the row for a value that cannot be stored.
std::optional<QuoteLine> lineFromRow(const WorksheetData &sheet, int row, const QuoteScheme &scheme);
// Every line from the scheme's first row to the sheet's last row.
QVector<QuoteLine> linesFromSheet(const WorksheetData &sheet, const QuoteScheme &scheme);
// The cells an import reads: the scheme's columns from its first row on.
SheetFilter filterOf(const QuoteScheme &scheme);
} // namespace quoterules

struct QuoteImportResult {
    QString scheme;
    bool ok = false;
    QString billNo;     // the quote created, empty on failure
    int lineCount = 0;
    QString message;    // the Chinese reason on failure
};

// Turns a scheme's workbook into an unaudited quote (Quote + Quotedtl) in
// one transaction: the workbook is read completely first, so a file that
// cannot be read creates nothing and takes no bill number. The codes are
// stored as the supplier wrote them; matching them to goods is the audit's job.
class QuoteImporter {
public:
    QuoteImporter(Database &db, QString userId, QuoteSchemeFile schemes = QuoteSchemeFile());

    // Receives the progress texts the import dialog lists.
    void setProgress(std::function<void(const QString &)> progress) { progress_ = std::move(progress); }

    // Never throws for a bad file or a database failure: the result carries the message.
    QuoteImportResult importScheme(const QString &name);
    QuoteImportResult importScheme(const QuoteScheme &scheme);
    // Every scheme in file order; one failing does not stop the others.
    QVector<QuoteImportResult> importAll();

    // The file of a scheme: a relative name is taken from the app home.
    static QString resolvedFile(const QString &fileName);

private:
    QString createQuote(const QuoteScheme &scheme, const QVector<QuoteLine> &lines);
    void report(const QString &text) { if (progress_) progress_(text); }

    Database &db_;
    QString userId_;
    QuoteSchemeFile schemes_;
    std::function<void(const QString &)> progress_;
};

} // namespace storeroom
