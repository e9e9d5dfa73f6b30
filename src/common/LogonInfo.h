#pragma once

#include "Database.h"

#include <QDateTime>
#include <QString>

namespace storeroom {

// The logon record: who is logged into which account set, and the company
// settings read at entry. One per main window; it survives re-login.
struct LogonInfo {
    QString AcctName;
    QString DBConnStr;   // description of the connection (never holds a password)
    QString DBServer;
    QString DBName;
    QString DBUser;
    QString DBPassWd;    // kept only in memory
    ConnectionSettings connection;
    QString UserID;
    QString UserName;
    QString Password;    // the operator's stored password hash
    QString Departid;
    QString DeptName;
    quint32 OsKind = 0;  // 1033 English, 1028 Traditional Chinese, otherwise Simplified
    QString CodeNo;
    QString CmpName;
    QString AreaName, Address, PostCode, Tel, Fax, Web, LinkMan, EMail;
    QDateTime SysDate;
    bool bAutoCheck = false;
    QString AutoCheck;
    int iCardType = 0;
    double iIntScale = 0;
    bool bCardCanUse = false;
    bool bStart = false;
    int priceMode = 0;
    bool bckAcc = false;
    QString sCkAcclst;
    QDateTime ckDate;
    int pointlen = 2;
    int pointlenprc = 4;
    QDateTime startDate;
    QString sFormat;
    QString sFormatPrc;
    QString yearmth;
    bool bAlin = false;
};
using PLogonInfo = LogonInfo *;

enum TEditModes { EmModify, EmInsert, EmPost, EmBrowse };
using TArrayModes = QList<TEditModes>;

} // namespace storeroom
