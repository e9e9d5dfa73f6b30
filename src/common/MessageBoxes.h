#pragma once

#include "Interaction.h"

#include <QString>
#include <functional>

namespace storeroom {

// The standard message boxes every screen uses. Captions and texts are
// converted to Traditional Chinese when the logon language asks for it
// (setMessageLanguage). Results: 1 OK, 6 yes, 7 no, 2 cancel.
int MsgErrBox(const QString &text);            // "错误", OK, error icon
int MsginfoBox(const QString &text);           // "提示信息", OK, information icon
int MsgokBox(const QString &text);             // same box as MsginfoBox
int MsgYesnoBox(const QString &text);          // "确认", yes/no, warning icon, "no" preselected
int MsgYesnoCancelBox(const QString &text);    // "确认", yes/no/cancel, warning icon, "no" preselected
// A box with the caller's caption, buttons and icon.
int Msgbox(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon icon, int defaultButton = 0);

// Runs around every box: called before it with nothing, it returns what to
// do once the box is gone. The widget layer installs one that puts the
// keyboard focus back where the user was typing.
using ModalGuard = std::function<std::function<void()>()>;
void setModalGuard(ModalGuard guard);
const ModalGuard &modalGuard();

// Language of the logon (its OsKind): 1028 shows boxes in Traditional characters.
void setMessageLanguage(quint32 osKind);
quint32 messageLanguage();
// The simplified-to-traditional converter used for 1028; installed by the
// character-conversion module so this file does not depend on it.
void setTraditionalConverter(QString (*convert)(const QString &));
// Text as the current language shows it.
QString localizedText(const QString &text);

} // namespace storeroom
