#pragma once

#include <QAction>
#include <QString>

namespace storeroom {

// Permission bits of UserPriv.PopeDom.
namespace Priv {
inline constexpr int Run = 1;
inline constexpr int New = 2;
inline constexpr int Edit = 4;
inline constexpr int Delete = 8;
inline constexpr int Search = 16;
inline constexpr int Print = 32;
inline constexpr int ReportDesign = 64;
inline constexpr int DataExport = 128;
inline constexpr int FieldLayout = 256;
inline constexpr int Audit = 512;
inline constexpr int UnAudit = 1024;
inline constexpr int Pass = 2048;
inline constexpr int Tequn = 4096;
// Un-auditing asks for the un-audit, query and delete bits together.
inline constexpr int UnAuditAll = UnAudit | Search | Delete; // 1048
} // namespace Priv

// The name of a single permission bit ("RUN", "NEW", ...; 0 "NONE"); empty
// for any other value.
QString popedomName(int bits);

// An action that carries a permission. Rights are deny-by-default: a new
// TxAction is disabled until its form applies the operator's rights; its
// designed state (designEnabled) says whether it may be enabled at all.
class TxAction : public QAction {
    Q_OBJECT
public:
    explicit TxAction(QObject *parent = nullptr);
    TxAction(const QString &text, int popedom, QObject *parent = nullptr);

    int ActionID() const { return actionId_; }
    void setActionID(int id) { actionId_ = id; }
    int popedom() const { return popedom_; }
    // Also sets PopedomDesc for a single-bit value; others leave it unchanged.
    void setPopedom(int bits);
    QString PopedomDesc() const { return popedomDesc_; }
    void setPopedomDesc(const QString &text) { popedomDesc_ = text; }
    QString ModuleFile() const { return moduleFile_; }
    void setModuleFile(const QString &file) { moduleFile_ = file; }
    QString cFlag() const { return flag_; }
    void setCFlag(const QString &flag) { flag_ = flag; }

    // The state the form definition gives (false: stays disabled whatever the rights).
    bool designEnabled() const { return designEnabled_; }
    void setDesignEnabled(bool enabled);
    // Enabled := designed state and the right.
    void applyRight(bool granted) { setEnabled(designEnabled_ && granted); }

private:
    int actionId_ = 0;
    int popedom_ = 0;
    QString popedomDesc_;
    QString moduleFile_;
    QString flag_;
    bool designEnabled_ = true;
};

} // namespace storeroom
