#pragma once

#include "CommonDialogs.h"
#include "GridLayout.h"
#include "ICommon.h"
#include "Interaction.h"
#include "LogonInfo.h"

#include "Decimal.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <QVariantList>

class QIODevice;

namespace storeroom {

class FieldProperties;

enum cType { cEnglish, cChinese, cBoth };

// The operations every module screen shares. Screens get the one instance
// from the main window (IMainForm::GetFunction). The operations that work on
// data sets (saving, required-field checks, interactive queries, field
// properties on data sets) are added by the form framework.
class ICommonFunction : public virtual ICommon {
public:
    // Message boxes in the logon language (Traditional for OsKind 1028);
    // the osKind argument of callers is accepted and not used.
    virtual void ShowHello(const QString &text) = 0;
    virtual int Msgbox(const QString &text, quint32 osKind, const QString &caption, MsgButtons buttons, MsgIcon icon,
                       int defaultButton = 0) = 0;
    virtual int MsgErrBox(const QString &text, quint32 osKind = 2052) = 0;
    virtual int MsginfoBox(const QString &text, quint32 osKind = 2052) = 0;
    virtual int MsgokBox(const QString &text, quint32 osKind = 2052) = 0;
    virtual int MsgYesnoBox(const QString &text, quint32 osKind = 2052) = 0;
    virtual int MsgYesnoCancelBox(const QString &text, quint32 osKind = 2052) = 0;

    // Rights: a store-room code in a ";" list; module bits of the operator.
    virtual bool CheckckPriv(const QString &code, const QString &codeList) const = 0;
    virtual bool CheckUserPriv(int moduleId, int bits) = 0;

    virtual QVariant iif(bool value, const QVariant &whenTrue, const QVariant &whenFalse) const = 0;
    virtual void VariantToStream(const QByteArray &value, QIODevice &stream) const = 0;
    virtual void StreamToVariant(QIODevice &stream, QByteArray &value) const = 0;
    // The app home, ending in "/".
    virtual QString GetAppPath() const = 0;
    virtual QString GetComputerName() const = 0;
    virtual QString GetWeek(const QDateTime &value, cType type) const = 0;

    virtual QString GBtoBIG(const QString &value) const = 0;
    virtual QString BIGtoGB(const QString &value) const = 0;
    virtual QString HexToStr(const QString &hex) const = 0;
    virtual QString StrToHex(const QString &text) const = 0;
    virtual QString DecryptStr(const QString &text, const QString &key) const = 0;
    virtual QString EncryptStr(const QString &text, const QString &key) const = 0;

    // Next bill number; throws Refusal / DbError with the Chinese reason.
    virtual QString GetBillNo(const QString &billType, const QString &prefix) = 0;

    // Single-row look-up: the row of table whose key columns equal the key
    // values (or the first row of sql with its bound values); rows with a
    // bUse column count only when bUse = 1. retVal gets the text of each
    // return column. False, with an information box for bad arguments.
    virtual bool GetVal(const QStringList &keys, const QStringList &keyValues, const QStringList &retFields,
                        QStringList &retVal, const QString &table, const QString &sql = {},
                        const QVariantList &sqlParams = {}) = 0;

    // Remembered values ("RunInfo.ini") and colours ("ColorSet.ini") in the app home.
    virtual bool SaveRunInfo(const QString &className, const QString &name, const QString &value) = 0;
    virtual bool ReadRunInfo(const QString &className, const QString &name, QString &value) = 0;
    virtual bool ReadColor(const QString &className, const QString &colorName, int &color) = 0;

    // Saved grid layouts applied to grids' columns; componentNames are the
    // grids' own names, names the caller's ";" list.
    virtual void LoadLayout(const QString &cfgFile, const QString &collection, const QVector<QVector<GridColumn> *> &grids,
                            const QStringList &componentNames, const QString &names) = 0;
    // Captions and required flags of TablesProperty.
    virtual FieldProperties &fieldProperties() = 0;

    // Dialog entry points: each opens the dialog registered for its kind and
    // returns its result; an unregistered kind reports the lookup failure.
    virtual QVariant OpenDialog(TCommonDlgType kind, QVariantList &args) = 0;
    virtual bool EntryPasswd() = 0;
    virtual bool LockFrm() = 0;
    virtual bool showAbout() = 0;
    virtual bool ChangePasswd() = 0;
    virtual bool AccountList() = 0;
    virtual bool Logon(PLogonInfo logon) = 0;
    virtual bool SelectEmpInfo(QString &empNo, QString &empName) = 0;
    virtual bool SelectProvInfo(QString &provNo, QString &provName) = 0;
    virtual bool SelectGoodsinfo(QString &goodsId, QString &name, QString &unit, QString &specs, QString &pdcAddr,
                                 const QString &deptId) = 0;
    // Second form: also two prices and the two pause flags.
    virtual bool SelectGoodsinfo(QString &goodsId, QString &name, QString &unit, QString &specs, QString &pdcAddr,
                                 Decimal &price1, Decimal &price2, bool &pausePurchase, bool &pauseSale,
                                 const QString &deptId) = 0;
    virtual bool SelectMainKinds(QString &kindId, QString &kindName) = 0;
    virtual bool SelectAreaInfo(int &areaNo, QString &name) = 0;
    virtual bool SelectDepartInfo(QString &departId, QString &departName) = 0;
    virtual bool SelectPicture(QString &fileName, bool all) = 0;
    virtual bool SelectDate(QDateTime &date, const QString &caption, bool setDate) = 0;
    virtual bool SelectColor(int &color) = 0;
    virtual bool SetColor(const QString &className, const QString &colorName, int &color) = 0;
    virtual bool InputQueryEx(const QString &caption, const QString &prompt, QString &value, bool password) = 0;
    virtual bool selectMenuType(QString &menuId, QString &menuName) = 0;
    virtual bool SelectQumKinds(int &id, QString &name) = 0;
    virtual void QryGoodsinout(const QString &goodsId, const QString &deptId) = 0;
    virtual bool SelectRsParam(QString &code, QString &codeName, QString &unit, Decimal &price, Decimal &costPrice) = 0;
    virtual bool SelectBespeakItem(QString &itemNo, QString &bespNo, QString &bespName, const QString &deptId) = 0;
    virtual bool SelectPlanList(QString &planNo, QString &planName, bool hairPlan) = 0;
    virtual bool SelectHairResult(int &itemNo, QString &result, int parentItemNo) = 0;
    // Dialogs of other editions: the lookup fails in this program.
    virtual bool ShowBaseInfo(QString &message) = 0;
    virtual bool ShowCustomerDlg(QString &message) = 0;
};

} // namespace storeroom
