/*
 * Reads and writes import schemes in an ini file, one section per scheme. Each call opens the file
 * afresh through IniFile, and write sets every key of one section and then saves the file.
 */
#include "QuoteScheme.h"

#include "AppHome.h"
#include "Errors.h"
#include "IniFile.h"

namespace storeroom {

QString QuoteSchemeFile::defaultPath()
{
    return AppHome::file(QStringLiteral("QuoteCfg.ini"));
}

// Section names in the order IniFile gives them; importAll imports the schemes in this order.
QStringList QuoteSchemeFile::names() const
{
    return IniFile(path_).sections();
}

bool QuoteSchemeFile::contains(const QString &name) const
{
    return IniFile(path_).hasSection(name);
}

QuoteScheme QuoteSchemeFile::read(const QString &name) const
{
    const IniFile ini(path_);
    QuoteScheme s;
    s.name = name;
    s.provNo = ini.value(name, QStringLiteral("provno"));
    s.provName = ini.value(name, QStringLiteral("provname"));
    s.fileName = ini.value(name, QStringLiteral("filename"));
    s.tableNo = ini.intValue(name, QStringLiteral("iTableno"));
    s.rowNo = ini.intValue(name, QStringLiteral("iRowno"));
    s.goodsIdCol = ini.intValue(name, QStringLiteral("igoodsidno"));
    s.goodsNameCol = ini.intValue(name, QStringLiteral("igoodsnameno"));
    s.specsCol = ini.intValue(name, QStringLiteral("iSpecsNo"));
    s.unitCol = ini.intValue(name, QStringLiteral("iUnitno"));
    // The price keys are numbered one above the fields: iprice1no feeds priceCol, iprice2no feeds
    // price1Col and iprice3no feeds price2Col, and write uses the same mapping.
    s.priceCol = ini.intValue(name, QStringLiteral("iprice1no"));
    s.price1Col = ini.intValue(name, QStringLiteral("iprice2no"));
    s.price2Col = ini.intValue(name, QStringLiteral("iprice3no"));
    s.remarkCol = ini.intValue(name, QStringLiteral("iremarkno"));
    // A missing ivaliddays reads as 0, which leaves the quote dates open.
    s.validDays = ini.intValue(name, QStringLiteral("ivaliddays"));
    return s;
}

void QuoteSchemeFile::write(const QuoteScheme &scheme) const
{
    // The trimmed name is the section written, so " A " is stored under "A".
    const QString name = scheme.name.trimmed();
    if (name.isEmpty()) throw StoreroomError(QStringLiteral("方案名称不能为空."));
    // Brackets or line breaks in the name would break the ini section header, so they are refused
    // before the file is opened.
    if (name.contains(u'[') || name.contains(u']') || name.contains(u'\n') || name.contains(u'\r'))
        throw StoreroomError(QStringLiteral("方案名称不能含有方括号或换行."));
    IniFile ini(path_);
    ini.setValue(name, QStringLiteral("provno"), scheme.provNo);
    ini.setValue(name, QStringLiteral("provname"), scheme.provName);
    ini.setValue(name, QStringLiteral("filename"), scheme.fileName);
    ini.setInt(name, QStringLiteral("itableno"), scheme.tableNo);
    ini.setInt(name, QStringLiteral("irowno"), scheme.rowNo);
    ini.setInt(name, QStringLiteral("igoodsidno"), scheme.goodsIdCol);
    ini.setInt(name, QStringLiteral("igoodsnameno"), scheme.goodsNameCol);
    ini.setInt(name, QStringLiteral("ispecsno"), scheme.specsCol);
    ini.setInt(name, QStringLiteral("iunitno"), scheme.unitCol);
    ini.setInt(name, QStringLiteral("iprice1no"), scheme.priceCol);
    ini.setInt(name, QStringLiteral("iprice2no"), scheme.price1Col);
    ini.setInt(name, QStringLiteral("iprice3no"), scheme.price2Col);
    ini.setInt(name, QStringLiteral("iremarkno"), scheme.remarkCol);
    ini.setInt(name, QStringLiteral("ivaliddays"), scheme.validDays);
    ini.save(path_);
}

} // namespace storeroom
