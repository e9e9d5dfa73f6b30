/*
 * Every 50 ms a JSON snapshot of where the keyboard is gets built: active and modal window, MDI
 * subwindow, status message, focused widget with its bound field, label, text and grid cell. The
 * file is rewritten with it as one compact line only when that line differs from the last one
 * written. QSaveFile replaces the file as a whole on commit. Masked line edits report only
 * asterisks of the same length.
 */
#include "FocusProbe.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QStatusBar>
#include <QTimer>

#include <memory>

namespace {

// Uses the first visible main window that has an MDI area and returns its active subwindow's
// title, or empty when there is none.
QString mdiTitle()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<QMainWindow *>(w); main && main->isVisible())
            if (auto *area = main->findChild<QMdiArea *>())
                if (QMdiSubWindow *sub = area->activeSubWindow()) return sub->windowTitle();
    return {};
}

// Uses the first visible main window, whether or not it has an MDI area.
QString mainStatus()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<QMainWindow *>(w); main && main->isVisible())
            return main->statusBar()->currentMessage();
    return {};
}

// The bound field of a control or of the line edit inside a combo or spin box.
QString fieldOf(QWidget *w)
{
    // The property is looked for on the widget, then upward only while the current widget's parent
    // is a combo or spin box. For example, the line edit inside a QComboBox reports the combo's
    // field; any other parent, or a window, ends the search.
    for (QWidget *p = w; p && !p->isWindow(); p = p->parentWidget()) {
        const QVariant field = p->property("storeroomField");
        if (field.isValid()) return field.toString();
        if (!qobject_cast<QComboBox *>(p->parentWidget()) && !qobject_cast<QAbstractSpinBox *>(p->parentWidget())) break;
    }
    return {};
}

QString buddyText(QWidget *w)
{
    if (!w->window()) return {};
    // A label matches when its buddy is the widget or one of its ancestors, so a combo's label
    // also names its inner edit. The first match in findChildren order wins.
    for (QLabel *label : w->window()->findChildren<QLabel *>())
        if (label->buddy() && (label->buddy() == w || label->buddy()->isAncestorOf(w))) return label->text();
    return {};
}

QJsonObject snapshot()
{
    QJsonObject o;
    QWidget *active = QApplication::activeWindow();
    o[u"window"] = active ? active->windowTitle() : QString();
    o[u"modal"] = QApplication::activeModalWidget() != nullptr;
    o[u"sub"] = mdiTitle();
    o[u"status"] = mainStatus();
    QWidget *focus = QApplication::focusWidget();
    if (!focus) return o;
    o[u"cls"] = QString::fromLatin1(focus->metaObject()->className());
    o[u"name"] = focus->objectName();
    o[u"field"] = fieldOf(focus);
    o[u"label"] = buddyText(focus);
    if (auto *edit = qobject_cast<QLineEdit *>(focus)) {
        // With any echo mode other than Normal, the real text and selection are never written.
        o[u"text"] = edit->echoMode() == QLineEdit::Normal ? edit->text() : QString(edit->text().size(), u'*');
        o[u"selected"] = edit->echoMode() == QLineEdit::Normal ? edit->selectedText() : QString();
        o[u"password"] = edit->echoMode() != QLineEdit::Normal;
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus)) {
        o[u"text"] = plain->toPlainText();
    } else if (auto *combo = qobject_cast<QComboBox *>(focus)) {
        o[u"text"] = combo->currentText();
    }
    // A grid, or an editor open in one of its cells.
    for (QWidget *p = focus; p; p = p->parentWidget())
        if (auto *view = qobject_cast<QAbstractItemView *>(p)) {
            const QModelIndex index = view->currentIndex();
            o[u"grid"] = view->objectName();
            o[u"row"] = index.row();
            if (index.isValid() && view->model())
                o[u"column"] = view->model()->headerData(index.column(), Qt::Horizontal).toString();
            o[u"editing"] = p != focus;
            break;
        }
    return o;
}

} // namespace

void installFocusProbe(const QString &path)
{
    // An empty path installs no timer.
    if (path.isEmpty()) return;
    auto *timer = new QTimer(qApp);
    // Shared by every copy of the lambda; it holds the last line that was committed.
    auto last = std::make_shared<QByteArray>();
    QObject::connect(timer, &QTimer::timeout, qApp, [path, last] {
        const QByteArray line = QJsonDocument(snapshot()).toJson(QJsonDocument::Compact) + '\n';
        if (line == *last) return;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(line);
        // The line is remembered only after a successful commit, so a failed open or commit is
        // retried on the next tick.
        if (file.commit()) *last = line;
    });
    timer->start(50);
}
