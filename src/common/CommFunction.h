/*
 * Declares the single object that serves as both the common function service and the Chinese
 * spelling service. It keeps a connection pointer, a logon pointer and its own FieldProperties
 * behind a unique_ptr. Almost every member is an override, and the dialog methods come in pairs:
 * OpenDialog takes a dialog kind with an argument list, while the named pickers take typed output
 * parameters that are filled when the user confirms. Outside the interfaces it adds only the
 * time-based MakeRandNo and three private helpers.
 */
#pragma once

#include "FieldProperties.h"
#include "ICommonFunction.h"
#include "IHzSpell.h"

#include <memory>

namespace storeroom {

// The one common function service object: both ICommonFunction and
// IHzSpell. It works on the main connection and reads the logon record at
// each call (the language of message boxes, the operator for rights).
class TCommFunction : public ICommonFunction, public IHzSpell {
public:
    TCommFunction(Database *db, LogonInfo *logon);
    ~TCommFunction() override;

    // ICommon
    QVariant DoAnything(const QVariant &, const QVariant &, const QVariant &) override { return {}; }
    // The name is a fixed literal and does not change in derived classes unless they override it.
    QString GetClassNameEx() const override { return QStringLiteral("TCommFunction"); }
    // The flag is always 0 here.
    int GetFlag() const override { return 0; }

    // IHzSpell
    QString PyOfHz(const QString &text) const override;
    QString PyHeadOfHz(const QString &text) const override;

    // ICommonFunction
    void ShowHello(const QString &text) override;
    int Msgbox(const QString &text, quint32 osKind, const QString &caption, MsgButtons buttons, MsgIcon icon,
               int defaultButton = 0) override;
    // Each of the five short message boxes defaults osKind to 2052, so callers pass it only to
    // choose a different language code.
    int MsgErrBox(const QString &text, quint32 osKind = 2052) override;
    int MsginfoBox(const QString &text, quint32 osKind = 2052) override;
    int MsgokBox(const QString &text, quint32 osKind = 2052) override;
    int MsgYesnoBox(const QString &text, quint32 osKind = 2052) override;
    int MsgYesnoCancelBox(const QString &text, quint32 osKind = 2052) override;

    // This one is const and takes the code list from the caller; CheckUserPriv is non-const and
    // takes a module id with a bit mask instead.
    bool CheckckPriv(const QString &code, const QString &codeList) const override;
    bool CheckUserPriv(int moduleId, int bits) override;

    // Both branch values are plain arguments, so the caller evaluates them both before the call,
    // unlike with the conditional operator.
    QVariant iif(bool value, const QVariant &whenTrue, const QVariant &whenFalse) const override;
    void VariantToStream(const QByteArray &value, QIODevice &stream) const override;
    void StreamToVariant(QIODevice &stream, QByteArray &value) const override;
    QString GetAppPath() const override;
    QString GetComputerName() const override;
    QString GetWeek(const QDateTime &value, cType type) const override;

    QString GBtoBIG(const QString &value) const override;
    QString BIGtoGB(const QString &value) const override;
    QString HexToStr(const QString &hex) const override;
    QString StrToHex(const QString &text) const override;
    QString DecryptStr(const QString &text, const QString &key) const override;
    QString EncryptStr(const QString &text, const QString &key) const override;

    // This is non-const because it may change state, while MakeRandNo is const and reads only the
    // clock.
    QString GetBillNo(const QString &billType, const QString &prefix) override;
    // Time-based number (yyMMdd + h + m + s without leading zeros).
    QString MakeRandNo() const;

    // The keys and keyValues lists are given separately, and retVal is filled through the
    // reference; the sql text and its parameters default to empty.
    bool GetVal(const QStringList &keys, const QStringList &keyValues, const QStringList &retFields, QStringList &retVal,
                const QString &table, const QString &sql = {}, const QVariantList &sqlParams = {}) override;

    bool SaveRunInfo(const QString &className, const QString &name, const QString &value) override;
    bool ReadRunInfo(const QString &className, const QString &name, QString &value) override;
    bool ReadColor(const QString &className, const QString &colorName, int &color) override;

    void LoadLayout(const QString &cfgFile, const QString &collection, const QVector<QVector<GridColumn> *> &grids,
                    const QStringList &componentNames, const QString &names) override;
    // Returns a reference rather than a copy, so callers share one cache with this service.
    FieldProperties &fieldProperties() override;

    QVariant OpenDialog(TCommonDlgType kind, QVariantList &args) override;
    bool EntryPasswd() override;
    bool LockFrm() override;
    bool showAbout() override;
    bool ChangePasswd() override;
    bool AccountList() override;
    bool Logon(PLogonInfo logon) override;
    bool SelectEmpInfo(QString &empNo, QString &empName) override;
    bool SelectProvInfo(QString &provNo, QString &provName) override;
    // The short overload returns only the text fields, and the long one below also fills two
    // prices and the two pause flags.
    bool SelectGoodsinfo(QString &goodsId, QString &name, QString &unit, QString &specs, QString &pdcAddr,
                         const QString &deptId) override;
    bool SelectGoodsinfo(QString &goodsId, QString &name, QString &unit, QString &specs, QString &pdcAddr,
                         Decimal &price1, Decimal &price2, bool &pausePurchase, bool &pauseSale,
                         const QString &deptId) override;
    bool SelectMainKinds(QString &kindId, QString &kindName) override;
    bool SelectAreaInfo(int &areaNo, QString &name) override;
    bool SelectDepartInfo(QString &departId, QString &departName) override;
    bool SelectPicture(QString &fileName, bool all) override;
    bool SelectDate(QDateTime &date, const QString &caption, bool setDate) override;
    bool SelectColor(int &color) override;
    bool SetColor(const QString &className, const QString &colorName, int &color) override;
    bool InputQueryEx(const QString &caption, const QString &prompt, QString &value, bool password) override;
    bool selectMenuType(QString &menuId, QString &menuName) override;
    bool SelectQumKinds(int &id, QString &name) override;
    void QryGoodsinout(const QString &goodsId, const QString &deptId) override;
    bool SelectRsParam(QString &code, QString &codeName, QString &unit, Decimal &price, Decimal &costPrice) override;
    bool SelectBespeakItem(QString &itemNo, QString &bespNo, QString &bespName, const QString &deptId) override;
    bool SelectPlanList(QString &planNo, QString &planName, bool hairPlan) override;
    bool SelectHairResult(int &itemNo, QString &result, int parentItemNo) override;
    bool ShowBaseInfo(QString &message) override;
    bool ShowCustomerDlg(QString &message) override;

    static constexpr int kDefaultColor = 65280; // 0x00FF00

private:
    // A const helper with no arguments that works from the logon record held in logon_.
    void applyLanguage() const;
    // Runs a picker whose arguments are all texts; writes them back on success.
    bool pickTexts(TCommonDlgType kind, std::initializer_list<QString *> values, const QVariantList &extra = {});
    QString tableInCatalogue(const QString &table) const;

    Database *db_;
    LogonInfo *logon_;
    // Owned by the service, so it is destroyed along with it; fieldProperties() hands out
    // references to it.
    std::unique_ptr<FieldProperties> fieldProperties_;
};

} // namespace storeroom
