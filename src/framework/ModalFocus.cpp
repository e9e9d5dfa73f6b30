/*
 * Captures the focused control and, when it sits inside a data grid, that grid and its current
 * cell, then returns a closure that gives the focus back after a modal box closes.
 * installModalFocusGuard registers that capture as the message-box guard, only when no guard is
 * set yet.
 */
#include "ModalFocus.h"

#include "DbGridEhEx.h"
#include "MessageBoxes.h"

#include <QApplication>
#include <QPersistentModelIndex>
#include <QPointer>

namespace storeroom {
namespace {

// Walks up the parents, so a cell editor inside the grid still finds its grid; null when none is
// found.
TDBGridehEx *gridOf(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *grid = qobject_cast<TDBGridehEx *>(w)) return grid;
    return nullptr;
}

bool usable(const QWidget *w)
{
    return w && w->isVisible() && w->isEnabled();
}

} // namespace

std::function<void()> rememberFocus()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus) return {};
    QPointer<QWidget> control(focus);
    QPointer<TDBGridehEx> grid(gridOf(focus));
    const QPersistentModelIndex cell = grid ? QPersistentModelIndex(grid->currentIndex()) : QPersistentModelIndex();
    return [control, grid, cell] {
        // Falls back to the grid when the control, such as a closed cell editor, is gone, hidden
        // or disabled.
        QWidget *target = usable(control) ? control.data() : usable(grid) ? grid.data() : nullptr;
        if (!target) return;
        // The code behind the box may have moved the focus on purpose.
        QWidget *now = QApplication::focusWidget();
        // Yields when another control of the same window took the focus with no modal open, or
        // when a different modal window is still up.
        if (now && now != target && now->window() == target->window() && !QApplication::activeModalWidget()) return;
        if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != target->window()) return;
        target->activateWindow();
        // The persistent index follows row moves, and the cell is restored only while it is still
        // valid and differs from the current one.
        if (target == grid.data() && cell.isValid() && cell != grid->currentIndex()) grid->setCurrentIndex(cell);
        target->setFocus(Qt::OtherFocusReason);
    };
}

void installModalFocusGuard()
{
    if (!modalGuard()) setModalGuard([] { return rememberFocus(); });
}

} // namespace storeroom
