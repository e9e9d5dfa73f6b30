#pragma once

#include <QString>
#include <QStringList>

namespace storeroom {

// One import scheme of "QuoteCfg.ini": which workbook, which sheet, from
// which row, and which column (counted from 1, column A is 1) feeds each
// field of a quote line. A column of 0 reads as empty.
struct QuoteScheme {
    QString name;
    QString provNo;
    QString provName;
    QString fileName;
    int tableNo = 0;       // worksheet number from 1; 0 means the first
    int rowNo = 6;         // first row read, from 1
    int goodsIdCol = 1;
    int goodsNameCol = 2;
    int specsCol = 3;
    int unitCol = 4;
    int priceCol = 5;      // Quotedtl.price
    int price1Col = 7;     // Quotedtl.price1, the market survey price
    int price2Col = 8;     // Quotedtl.price2, the supplier's price note as text
    int remarkCol = 6;
    int validDays = 0;     // validity from the import day; 0 leaves the dates open

    // A new scheme as the dialog offers it (the defaults above, sheet empty).
    static QuoteScheme withDefaults() { return {}; }
};

// The schemes in the settings file, one section per scheme.
class QuoteSchemeFile {
public:
    // "QuoteCfg.ini" in the app home.
    static QString defaultPath();

    explicit QuoteSchemeFile(QString path = defaultPath()) : path_(std::move(path)) {}
    const QString &path() const { return path_; }

    QStringList names() const;
    bool contains(const QString &name) const;
    // Missing keys read as empty or 0.
    QuoteScheme read(const QString &name) const;
    // Writes every key into the scheme's section (created if new). Throws
    // StoreroomError when the name is blank or the file cannot be written.
    void write(const QuoteScheme &scheme) const;

private:
    QString path_;
};

} // namespace storeroom
