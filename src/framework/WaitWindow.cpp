/*
 * Keeps a single wait window in a function-local QPointer and a flag for the override cursor, both
 * shared by begin, end, isShown and text. begin creates and shows the window only when the pointer
 * is empty and pushes the wait cursor only when the flag is clear, then sets the text and
 * re-centres the window. end pops the cursor once and closes the window, which then deletes
 * itself. The QPointer also reads as null if the widget is destroyed by any other route.
 */
#include "WaitWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace storeroom {
namespace {

class WaitWidget : public QWidget {
public:
    WaitWidget()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    {
        // Closing the window frees it, so end() only has to clear the pointer and close.
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setObjectName(QStringLiteral("WaitWindow"));
        setStyleSheet(QStringLiteral("#WaitWindow { background: #FFFFE1; border: 1px solid #808080; }"));
        auto *layout = new QHBoxLayout(this);
        label = new QLabel(this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        setMinimumSize(320, 60);
    }
    QLabel *label = nullptr;

protected:
    // A click on the window closes it, as users expect of a stuck message.
    void mousePressEvent(QMouseEvent *) override { WaitWindow::end(); }
};

QPointer<WaitWidget> &window()
{
    static QPointer<WaitWidget> w;
    return w;
}

// Records whether the override cursor was pushed, so repeated begin calls push it once and end
// pops it at most once; this keeps Qt's cursor stack balanced.
bool &cursorSet()
{
    static bool set = false;
    return set;
}

} // namespace

void WaitWindow::begin(const QString &message)
{
    QApplication::processEvents();
    if (!window()) {
        window() = new WaitWidget;
        // The window is created only when none exists; later calls reuse it and just replace its
        // text.
        window()->show();
    }
    if (!cursorSet()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet() = true;
    }
    WaitWidget *w = window();
    w->label->setText(QStringLiteral(">>>") + message);
    // The size follows the new text before centring, so a longer message is still centred on the
    // primary screen.
    w->adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = w->frameGeometry();
        r.moveCenter(screen->geometry().center());
        w->move(r.topLeft());
    }
    w->label->repaint();
    QApplication::processEvents();
}

void WaitWindow::end()
{
    QApplication::processEvents();
    if (cursorSet()) {
        QApplication::restoreOverrideCursor();
        cursorSet() = false;
    }
    if (WaitWidget *w = window()) {
        // The pointer is cleared before hide and close, so isShown and text report no window from
        // that point on.
        window() = nullptr;
        w->hide();
        w->close();
    }
}

bool WaitWindow::isShown() { return !window().isNull(); }

QString WaitWindow::text() { return window() ? window()->label->text() : QString(); }

} // namespace storeroom
