#pragma once

#include <QEvent>
#include <QObject>

namespace storeroom {

// Messages between the main window and module forms. They are always posted,
// never sent; the numbers are fixed because forms of every subsystem share them.
inline constexpr QEvent::Type WM_SETMODULEID = QEvent::Type(1124);   // launcher -> new form, lParam = module id
inline constexpr QEvent::Type WM_CHANGETHEME = QEvent::Type(1125);   // main window -> forms
inline constexpr QEvent::Type WM_CHILDDESTROY = QEvent::Type(1126);  // form -> main window, lParam = the form
inline constexpr QEvent::Type WM_CHILDACTIVATE = QEvent::Type(1127); // form -> main window, lParam = the form
inline constexpr QEvent::Type WM_MAINRESIZE = QEvent::Type(1128);    // main window -> every module form

// A posted message with its one parameter. Forms are identified by their
// pointer value, so a notice about a form that is already gone is harmless.
class MainEvent : public QEvent {
public:
    MainEvent(QEvent::Type type, quintptr lParam) : QEvent(type), lParam_(lParam) {}
    quintptr lParam() const { return lParam_; }

private:
    quintptr lParam_;
};

inline quintptr formHandle(const QObject *form) { return reinterpret_cast<quintptr>(form); }

// Posts one of the messages above to target (nothing for a null target).
void postMainEvent(QObject *target, QEvent::Type type, quintptr lParam = 0);

} // namespace storeroom
