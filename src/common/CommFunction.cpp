/*
 * TCommFunction gathers the program's shared services behind one object. Its message-box methods
 * first apply the logon language. Privileges are checked against UserPriv, bill numbers come from
 * BillNumbering, and GetVal looks up rows. Run info and colours are kept in INI files in the app
 * home. Most picker methods pack their in/out values into a QVariantList, open a DialogRegistry
 * dialog of one kind, and copy the values back only when the dialog returns true. db_ and logon_
 * may be null; methods that need them then return false or throw DbError.
 */
#include "CommFunction.h"

#include "AppHome.h"
#include "BillNumbering.h"
#include "ChineseConvert.h"
#include "HzSpell.h"
#include "IniFile.h"
#include "MessageBoxes.h"
#include "Scrambler.h"

#include <QIODevice>
#include <QSqlField>
#include <QSqlRecord>
#include <QSysInfo>

namespace storeroom {

// fieldProperties_ exists only when a database is given; fieldProperties() throws otherwise.
TCommFunction::TCommFunction(Database *db, LogonInfo *logon)
    : db_(db), logon_(logon), fieldProperties_(db ? std::make_unique<FieldProperties>(*db) : nullptr)
{
    installTraditionalConverter();
}

TCommFunction::~TCommFunction() = default;

QString TCommFunction::PyOfHz(const QString &text) const { return pinyinOf(text); }
QString TCommFunction::PyHeadOfHz(const QString &text) const { return pinyinInitialsOf(text); }

void TCommFunction::applyLanguage() const
{
    // With no logon, language 0 is applied.
    setMessageLanguage(logon_ ? logon_->OsKind : 0);
}

void TCommFunction::ShowHello(const QString &text)
{
    applyLanguage();
    ::storeroom::Msgbox(text.isEmpty() ? QStringLiteral("Hello!!!") : text, QString(), MsgButtons::Ok, MsgIcon::None);
}

// The quint32 argument is ignored, here and in the other message-box wrappers.
int TCommFunction::Msgbox(const QString &text, quint32, const QString &caption, MsgButtons buttons, MsgIcon icon,
                          int defaultButton)
{
    applyLanguage();
    return ::storeroom::Msgbox(text, caption, buttons, icon, defaultButton);
}

int TCommFunction::MsgErrBox(const QString &text, quint32)
{
    applyLanguage();
    return ::storeroom::MsgErrBox(text);
}

int TCommFunction::MsginfoBox(const QString &text, quint32)
{
    applyLanguage();
    return ::storeroom::MsginfoBox(text);
}

int TCommFunction::MsgokBox(const QString &text, quint32)
{
    applyLanguage();
    return ::storeroom::MsgokBox(text);
}

int TCommFunction::MsgYesnoBox(const QString &text, quint32)
{
    applyLanguage();
    return ::storeroom::MsgYesnoBox(text);
}

int TCommFunction::MsgYesnoCancelBox(const QString &text, quint32)
{
    applyLanguage();
    return ::storeroom::MsgYesnoCancelBox(text);
}

bool TCommFunction::CheckckPriv(const QString &code, const QString &codeList) const
{
    // codeList is split on ';' and matched item by item, ignoring case: "A01" is found in
    // "a01;B02". An empty code matches an empty list, because splitting "" yields one empty item.
    for (const QString &item : codeList.split(u';'))
        if (item.compare(code, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool TCommFunction::CheckUserPriv(int moduleId, int bits)
{
    // Without an open database or a logon, every privilege is denied.
    if (!db_ || !db_->isOpen() || !logon_) return false;
    const auto row = db_->selectOne(
        QStringLiteral("select PopeDom from UserPriv where ModuleId = ? and lower(Userid) = lower(?)"),
        {moduleId, logon_->UserID});
    // Every requested bit must be set: PopeDom 5 (binary 101) passes bits 4 but fails bits 6. A
    // user with no row is denied.
    return row && (row->integer(QStringLiteral("PopeDom")) & bits) == bits;
}

QVariant TCommFunction::iif(bool value, const QVariant &whenTrue, const QVariant &whenFalse) const
{
    return value ? whenTrue : whenFalse;
}

void TCommFunction::VariantToStream(const QByteArray &value, QIODevice &stream) const
{
    stream.seek(0);
    stream.write(value);
    // The device is rewound after writing, so the caller reads from the start.
    stream.seek(0);
}

void TCommFunction::StreamToVariant(QIODevice &stream, QByteArray &value) const
{
    stream.seek(0);
    value = stream.readAll();
}

QString TCommFunction::GetAppPath() const
{
    const QString path = AppHome::path();
    // The path always ends in '/', so callers can append file names directly.
    return path.endsWith(u'/') ? path : path + u'/';
}

QString TCommFunction::GetComputerName() const
{
    return QSysInfo::machineHostName();
}

QString TCommFunction::GetWeek(const QDateTime &value, cType type) const
{
    static const char16_t *chinese[] = {u"星期日", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};
    static const char *english[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // The modulo maps Sunday's 7 to 0, matching the tables, which start with Sunday.
    const int day = value.date().dayOfWeek() % 7; // Qt: Monday 1 .. Sunday 7
    if (day < 0) return {};
    switch (type) {
    case cEnglish: return QString::fromLatin1(english[day]);
    case cChinese: return QString::fromUtf16(chinese[day]);
    case cBoth: return QString::fromUtf16(chinese[day]) + u'/' + QString::fromLatin1(english[day]);
    }
    return {};
}

QString TCommFunction::GBtoBIG(const QString &value) const { return ::storeroom::GBtoBIG(value); }
QString TCommFunction::BIGtoGB(const QString &value) const { return ::storeroom::BIGtoGB(value); }
QString TCommFunction::HexToStr(const QString &hex) const { return ::storeroom::HexToStr(hex); }
QString TCommFunction::StrToHex(const QString &text) const { return ::storeroom::StrToHex(text); }
QString TCommFunction::DecryptStr(const QString &text, const QString &key) const { return ::storeroom::DecryptStr(text, key); }
QString TCommFunction::EncryptStr(const QString &text, const QString &key) const { return ::storeroom::EncryptStr(text, key); }

QString TCommFunction::GetBillNo(const QString &billType, const QString &prefix)
{
    // Each call builds a new BillNumbering with the default limit on attempts.
    if (!db_) throw DbError(QStringLiteral("没有连接数据库"));
    return BillNumbering(*db_).next(billType, prefix);
}

QString TCommFunction::MakeRandNo() const
{
    // This number is not checked against any table.
    return BillNumbering::timeBasedNumber(IInteraction::instance().now());
}

QString TCommFunction::tableInCatalogue(const QString &table) const
{
    // Returns the catalogue's spelling of the name, or an empty string when the table does not
    // exist.
    for (const QString &t : db_->tables())
        if (t.compare(table.trimmed(), Qt::CaseInsensitive) == 0) return t;
    return {};
}

bool TCommFunction::GetVal(const QStringList &keys, const QStringList &keyValues, const QStringList &retFields,
                           QStringList &retVal, const QString &table, const QString &sql, const QVariantList &sqlParams)
{
    // Each refusal shows an information box and makes GetVal return false.
    auto refuse = [this](const QString &message) {
        MsginfoBox(message);
        return false;
    };
    if (table.trimmed().isEmpty() && sql.trimmed().isEmpty()) return refuse(QStringLiteral("没有定义表名或sSql语句,函数[GetVal]"));
    if (keys.isEmpty()) return refuse(QStringLiteral("没有定义主键,函数[GetVal]"));
    if (retFields.isEmpty()) return refuse(QStringLiteral("没有定义返回值字段,函数[GetVal]"));
    // keyValues beyond the number of keys are ignored.
    if (keyValues.isEmpty() || keyValues.size() < keys.size())
        return refuse(QStringLiteral("没有为主键定义值,函数[GetVal]"));
    // From here on, retVal holds one empty string per returned field even when nothing is found;
    // the refusals above leave it untouched.
    retVal = QStringList();
    for (int i = 0; i < retFields.size(); ++i) retVal << QString();
    if (!db_) return false;

    QString statement = sql;
    QVariantList params = sqlParams;
    // When a table is given, it takes precedence and sql and sqlParams are discarded.
    if (!table.trimmed().isEmpty()) {
        // Names are checked against the catalogue; values are bound.
        const QString actual = tableInCatalogue(table);
        if (actual.isEmpty()) return refuse(QStringLiteral("表[%1]不存在,函数[GetVal]").arg(table));
        const QSqlRecord record = db_->connection().record(actual);
        statement = QStringLiteral("select * from %1 where 1=1").arg(actual);
        params.clear();
        for (int i = 0; i < keys.size(); ++i) {
            const int index = record.indexOf(keys[i].trimmed());
            if (index < 0) return refuse(QStringLiteral("字段[%1]不存在,函数[GetVal]").arg(keys[i]));
            // The column name is taken from the record, so the SQL uses the database's spelling
            // and not the caller's.
            const QString column = record.fieldName(index);
            // String keys are compared ignoring case; other types are compared exactly.
            if (record.field(index).metaType().id() == QMetaType::QString)
                statement += QStringLiteral(" and lower(%1) = lower(?)").arg(column);
            else
                statement += QStringLiteral(" and %1 = ?").arg(column);
            params << keyValues[i];
        }
    }
    const RowSet rows = db_->select(statement, params);
    for (const Row &row : rows) {
        // A row with a bUse column is skipped unless bUse is 1. The first row that remains fills
        // retVal and ends the search.
        if (row.has(QStringLiteral("bUse")) && row.integer(QStringLiteral("bUse")) != 1) continue;
        for (int j = 0; j < retFields.size(); ++j) retVal[j] = row.text(retFields[j].trimmed());
        return true;
    }
    // If no row qualifies, false is returned without any message.
    return false;
}

bool TCommFunction::SaveRunInfo(const QString &className, const QString &name, const QString &value)
{
    // true is returned whatever the write did.
    writeIniString(AppHome::file(QStringLiteral("RunInfo.ini")), className, name, value);
    return true;
}

bool TCommFunction::ReadRunInfo(const QString &className, const QString &name, QString &value)
{
    value = readIniString(AppHome::file(QStringLiteral("RunInfo.ini")), className, name);
    return true;
}

bool TCommFunction::ReadColor(const QString &className, const QString &colorName, int &color)
{
    const IniFile ini(AppHome::file(QStringLiteral("ColorSet.ini")));
    // A missing entry yields kDefaultColor.
    color = ini.intValue(className, colorName, kDefaultColor);
    return true;
}

void TCommFunction::LoadLayout(const QString &cfgFile, const QString &collection,
                               const QVector<QVector<GridColumn> *> &grids, const QStringList &componentNames,
                               const QString &names)
{
    const GridLayoutFile file(cfgFile);
    // With no grids or no layout file, nothing is loaded.
    if (grids.isEmpty() || !file.exists()) return;
    const QStringList gridNames = GridLayoutFile::gridNames(names, componentNames);
    // Grids and names are paired by index. A null grid is skipped, and a grid past the end of the
    // names gets an empty name.
    for (int i = 0; i < grids.size(); ++i)
        if (grids[i]) file.load(collection, gridNames.value(i), *grids[i]);
}

FieldProperties &TCommFunction::fieldProperties()
{
    if (!fieldProperties_) throw DbError(QStringLiteral("没有连接数据库"));
    return *fieldProperties_;
}

QVariant TCommFunction::OpenDialog(TCommonDlgType kind, QVariantList &args)
{
    applyLanguage();
    return DialogRegistry::instance().open(kind, args);
}

namespace {
bool openFlag(ICommonFunction &f, TCommonDlgType kind)
{
    QVariantList args;
    // The dialog's result is read as a bool; the dialog's other output is not used.
    return f.OpenDialog(kind, args).toBool();
}
} // namespace

bool TCommFunction::EntryPasswd() { return openFlag(*this, DtlEntryPasswd); }
bool TCommFunction::LockFrm() { return openFlag(*this, DtlLockForm); }
bool TCommFunction::showAbout() { return openFlag(*this, DtlShowAbout); }
bool TCommFunction::ChangePasswd() { return openFlag(*this, DtlChangePasswd); }
bool TCommFunction::AccountList() { return openFlag(*this, DtlAccountList); }

bool TCommFunction::Logon(PLogonInfo logon)
{
    // The logon record is passed as a raw pointer, so the dialog fills the caller's structure
    // directly.
    QVariantList args{QVariant::fromValue(static_cast<void *>(logon))};
    return OpenDialog(DtlLogon, args).toBool();
}

bool TCommFunction::pickTexts(TCommonDlgType kind, std::initializer_list<QString *> values, const QVariantList &extra)
{
    QVariantList args;
    // The values go in, in list order, followed by the extras. On acceptance, slot i is copied
    // back into the i-th pointer; on cancel the strings keep their old values.
    for (QString *v : values) args << *v;
    args += extra;
    if (!OpenDialog(kind, args).toBool()) return false;
    int i = 0;
    for (QString *v : values) *v = args.value(i++).toString();
    return true;
}

bool TCommFunction::SelectEmpInfo(QString &empNo, QString &empName) { return pickTexts(DtlGetEmp, {&empNo, &empName}); }
bool TCommFunction::SelectProvInfo(QString &provNo, QString &provName) { return pickTexts(DtlGetProv, {&provNo, &provName}); }
bool TCommFunction::SelectGoodsinfo(QString &goodsId, QString &name, QString &unit, QString &specs, QString &pdcAddr,
                                    const QString &deptId)
{
    return pickTexts(DtlGetGoods, {&goodsId, &name, &unit, &specs, &pdcAddr}, {deptId});
}
bool TCommFunction::SelectGoodsinfo(QString &goodsId, QString &name, QString &unit, QString &specs, QString &pdcAddr,
                                    Decimal &price1, Decimal &price2, bool &pausePurchase, bool &pauseSale,
                                    const QString &deptId)
{
    // Slots 0 to 8 are in/out; deptId in slot 9 is input only.
    QVariantList args{goodsId, name, unit, specs, pdcAddr, price1.toVariant(), price2.toVariant(), pausePurchase, pauseSale, deptId};
    if (!OpenDialog(DtlGetGoods, args).toBool()) return false;
    goodsId = args.value(0).toString();
    name = args.value(1).toString();
    unit = args.value(2).toString();
    specs = args.value(3).toString();
    pdcAddr = args.value(4).toString();
    // Prices travel as variants and are converted back through Decimal.
    price1 = Decimal::fromVariant(args.value(5));
    price2 = Decimal::fromVariant(args.value(6));
    pausePurchase = args.value(7).toBool();
    pauseSale = args.value(8).toBool();
    return true;
}

bool TCommFunction::SelectMainKinds(QString &kindId, QString &kindName) { return pickTexts(DtlGetMainKindsInfo, {&kindId, &kindName}); }
bool TCommFunction::SelectDepartInfo(QString &departId, QString &departName) { return pickTexts(DtlGetDepart, {&departId, &departName}); }
bool TCommFunction::selectMenuType(QString &menuId, QString &menuName) { return pickTexts(DtlGetMenuType, {&menuId, &menuName}); }
bool TCommFunction::SelectPicture(QString &fileName, bool all) { return pickTexts(DtlGetPicture, {&fileName}, {all}); }

bool TCommFunction::SelectAreaInfo(int &areaNo, QString &name)
{
    QVariantList args{areaNo, name};
    if (!OpenDialog(DtlGetArea, args).toBool()) return false;
    areaNo = args.value(0).toInt();
    name = args.value(1).toString();
    return true;
}

bool TCommFunction::SelectQumKinds(int &id, QString &name)
{
    QVariantList args{id, name};
    if (!OpenDialog(DtlQumKinds, args).toBool()) return false;
    id = args.value(0).toInt();
    name = args.value(1).toString();
    return true;
}

bool TCommFunction::SelectDate(QDateTime &date, const QString &caption, bool setDate)
{
    // The caption and setDate are inputs only; just slot 0 is read back.
    QVariantList args{date, caption, setDate};
    if (!OpenDialog(DtlGetDate, args).toBool()) return false;
    date = args.value(0).toDateTime();
    return true;
}

bool TCommFunction::SelectColor(int &color)
{
    QVariantList args{color};
    if (!OpenDialog(DtlSelectColor, args).toBool()) return false;
    color = args.value(0).toInt();
    return true;
}

bool TCommFunction::SetColor(const QString &className, const QString &colorName, int &color)
{
    // A colour is saved only when the picker is accepted. It goes to ColorSet.ini, the same file
    // ReadColor reads.
    if (!SelectColor(color)) return false;
    IniFile ini(AppHome::file(QStringLiteral("ColorSet.ini")));
    ini.setInt(className, colorName, color);
    ini.save();
    return true;
}

bool TCommFunction::InputQueryEx(const QString &caption, const QString &prompt, QString &value, bool password)
{
    QVariantList args{caption, prompt, value, password};
    if (!OpenDialog(DtlInputQueryEx, args).toBool()) return false;
    // The edited text comes back in slot 2, the slot it was passed in.
    value = args.value(2).toString();
    return true;
}

void TCommFunction::QryGoodsinout(const QString &goodsId, const QString &deptId)
{
    QVariantList args{goodsId, deptId};
    // This dialog is opened only for display, so its result is ignored.
    OpenDialog(DTlQryGoodsinout, args);
}

bool TCommFunction::SelectRsParam(QString &code, QString &codeName, QString &unit, Decimal &price, Decimal &costPrice)
{
    QVariantList args{code, codeName, unit, price.toVariant(), costPrice.toVariant()};
    if (!OpenDialog(DtlGetRsParam, args).toBool()) return false;
    code = args.value(0).toString();
    codeName = args.value(1).toString();
    unit = args.value(2).toString();
    price = Decimal::fromVariant(args.value(3));
    costPrice = Decimal::fromVariant(args.value(4));
    return true;
}

bool TCommFunction::SelectBespeakItem(QString &itemNo, QString &bespNo, QString &bespName, const QString &deptId)
{
    return pickTexts(DtlGetBespeakItem, {&itemNo, &bespNo, &bespName}, {deptId});
}

bool TCommFunction::SelectPlanList(QString &planNo, QString &planName, bool hairPlan)
{
    return pickTexts(DtlSelectPlanList, {&planNo, &planName}, {hairPlan});
}

bool TCommFunction::SelectHairResult(int &itemNo, QString &result, int parentItemNo)
{
    QVariantList args{itemNo, result, parentItemNo};
    // parentItemNo is input only; only slots 0 and 1 are read back.
    if (!OpenDialog(DtlGetHairResult, args).toBool()) return false;
    itemNo = args.value(0).toInt();
    result = args.value(1).toString();
    return true;
}

bool TCommFunction::ShowBaseInfo(QString &message) { return pickTexts(DtlStockinit, {&message}); }
bool TCommFunction::ShowCustomerDlg(QString &message) { return pickTexts(DtlCustomer, {&message}); }

} // namespace storeroom
