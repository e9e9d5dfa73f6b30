/*
 * Shows the standard message boxes through the installed IInteraction. The language, the
 * traditional converter and the modal guard are file-wide state that every box reads.
 */
#include "MessageBoxes.h"

namespace storeroom {
namespace {
quint32 g_language = 0;
QString (*g_traditional)(const QString &) = nullptr;
ModalGuard g_modalGuard;
} // namespace

void setModalGuard(ModalGuard guard) { g_modalGuard = std::move(guard); }
const ModalGuard &modalGuard() { return g_modalGuard; }

void setMessageLanguage(quint32 osKind) { g_language = osKind; }
quint32 messageLanguage() { return g_language; }
void setTraditionalConverter(QString (*convert)(const QString &)) { g_traditional = convert; }

QString localizedText(const QString &text)
{
    // Converts only when the logon language is 1028 and a converter has been installed; otherwise
    // the text passes unchanged.
    return (g_language == 1028 && g_traditional) ? g_traditional(text) : text;
}

int Msgbox(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon icon, int defaultButton)
{
    MessageRequest request;
    request.caption = localizedText(caption);
    request.text = localizedText(text);
    request.buttons = buttons;
    request.icon = icon;
    request.defaultButton = defaultButton;
    // The guard runs before the box and hands back the step to run once the box closes; with no
    // guard installed, nothing runs afterwards.
    const std::function<void()> restore = g_modalGuard ? g_modalGuard() : std::function<void()>();
    const int result = IInteraction::instance().message(request);
    if (restore) restore();
    return result;
}

int MsgErrBox(const QString &text)
{
    return Msgbox(text, QStringLiteral("错误"), MsgButtons::Ok, MsgIcon::Error);
}

int MsginfoBox(const QString &text)
{
    return Msgbox(text, QStringLiteral("提示信息"), MsgButtons::Ok, MsgIcon::Information);
}

int MsgokBox(const QString &text)
{
    return MsginfoBox(text);
}

int MsgYesnoBox(const QString &text)
{
    // Default button 1 is the second one, so Enter on this box answers no.
    return Msgbox(text, QStringLiteral("确认"), MsgButtons::YesNo, MsgIcon::Warning, 1);
}

int MsgYesnoCancelBox(const QString &text)
{
    return Msgbox(text, QStringLiteral("确认"), MsgButtons::YesNoCancel, MsgIcon::Warning, 1);
}

} // namespace storeroom
