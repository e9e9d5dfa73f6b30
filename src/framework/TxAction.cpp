#include "TxAction.h"

namespace storeroom {

// Only a single exact value has a name; a combination of several bits falls to default and yields
// an empty string.
QString popedomName(int bits)
{
    switch (bits) {
    case 0: return QStringLiteral("NONE");
    case Priv::Run: return QStringLiteral("RUN");
    case Priv::New: return QStringLiteral("NEW");
    case Priv::Edit: return QStringLiteral("EDIT");
    case Priv::Delete: return QStringLiteral("DELETE");
    case Priv::Search: return QStringLiteral("SEARCH");
    case Priv::Print: return QStringLiteral("PRINT");
    case Priv::ReportDesign: return QStringLiteral("REPORT DESIGN");
    case Priv::DataExport: return QStringLiteral("DATA EXPORT");
    case Priv::FieldLayout: return QStringLiteral("FIELD LAYOUT");
    case Priv::Audit: return QStringLiteral("AUDIT");
    case Priv::UnAudit: return QStringLiteral("UNAUDIT");
    case Priv::Pass: return QStringLiteral("PASS");
    case Priv::Tequn: return QStringLiteral("TEQUN");
    default: return {};
    }
}

TxAction::TxAction(QObject *parent) : QAction(parent)
{
    // Each action starts disabled; another step has to enable it.
    setEnabled(false);
}

TxAction::TxAction(const QString &text, int popedom, QObject *parent) : QAction(text, parent)
{
    setPopedom(popedom);
    setEnabled(false);
}

void TxAction::setPopedom(int bits)
{
    popedom_ = bits;
    const QString name = popedomName(bits);
    // An unnamed value, such as a combination of bits, keeps the previous description.
    if (!name.isEmpty()) popedomDesc_ = name;
}

void TxAction::setDesignEnabled(bool enabled)
{
    designEnabled_ = enabled;
    // Passing true does not re-enable the action; it only stops the forced disable.
    if (!enabled) setEnabled(false);
}

} // namespace storeroom
