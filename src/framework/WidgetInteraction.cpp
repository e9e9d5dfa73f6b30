/*
 * Implements the desktop interaction service on Qt dialogs. message closes any wait window, builds
 * a QMessageBox from the request's icon, caption and normalised text, adds the buttons that
 * buttonsOf lists with Chinese captions, and maps the clicked button back to its Mr result.
 * inputText and both file dialogs take the active window as parent, and saveFileName appends a
 * suffix taken from the chosen filter. beginWait and endWait pass straight through to WaitWindow.
 */
#include "WidgetInteraction.h"

#include "WaitWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace storeroom {
namespace {

QWidget *dialogParent()
{
    return QApplication::activeWindow();
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int result;
    const char *text;
};

// Lists each button set in display order, with its result code and caption; an enum value that is
// not handled falls back to a single OK button.
QList<ButtonSpec> buttonsOf(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return {{QMessageBox::Ok, MrOk, "确定"}};
    case MsgButtons::OkCancel: return {{QMessageBox::Ok, MrOk, "确定"}, {QMessageBox::Cancel, MrCancel, "取消"}};
    case MsgButtons::YesNo: return {{QMessageBox::Yes, MrYes, "是(&Y)"}, {QMessageBox::No, MrNo, "否(&N)"}};
    case MsgButtons::YesNoCancel:
        return {{QMessageBox::Yes, MrYes, "是(&Y)"}, {QMessageBox::No, MrNo, "否(&N)"}, {QMessageBox::Cancel, MrCancel, "取消"}};
    }
    return {{QMessageBox::Ok, MrOk, "确定"}};
}

QMessageBox::Icon iconOf(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

int WidgetInteraction::message(const MessageRequest &request)
{
    // The wait window is always on top; a message must not hide behind it.
    const bool waiting = WaitWindow::isShown();
    // Ending the wait also restores the wait cursor, so the box gets the normal pointer.
    if (waiting) WaitWindow::end();
    QMessageBox box(iconOf(request.icon), request.caption, boxText(request.text), QMessageBox::NoButton, dialogParent());
    prepareBox(box);
    const QList<ButtonSpec> specs = buttonsOf(request.buttons);
    for (int i = 0; i < specs.size(); ++i) {
        QPushButton *b = box.addButton(specs[i].button);
        b->setText(QString::fromUtf8(specs[i].text));
        // defaultButton is an index into the spec list: for YesNoCancel, 1 makes "否" the default;
        // an index outside the list leaves no explicit default.
        if (i == request.defaultButton) box.setDefaultButton(b);
    }
    // Escape acts as the last button: Cancel for OkCancel and YesNoCancel, No for YesNo, and Ok
    // for a single-button box.
    box.setEscapeButton(box.button(specs.last().button));
    box.exec();
    for (const ButtonSpec &s : specs)
        if (box.clickedButton() == box.button(s.button)) return s.result;
    // Used when the clicked button matches none of the specs: a one-button box still reports its
    // only result, and any other box reports MrCancel.
    return specs.size() == 1 ? specs.first().result : MrCancel;
}

bool WidgetInteraction::inputText(const QString &caption, const QString &prompt, QString &value, bool password)
{
    bool ok = false;
    const QString text = QInputDialog::getText(dialogParent(), caption, prompt,
                                               password ? QLineEdit::Password : QLineEdit::Normal, value, &ok);
    // On cancel, value keeps what the caller passed in and the result is false.
    if (ok) value = text;
    return ok;
}

QString WidgetInteraction::openFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(dialogParent(), caption, dir, filter);
}

QString WidgetInteraction::saveFileName(const QString &caption, const QString &dir, const QString &filter)
{
    QString chosenFilter;
    const QString name = QFileDialog::getSaveFileName(dialogParent(), caption, dir, filter, &chosenFilter);
    // A cancelled dialog gives an empty name, which withFilterSuffix returns unchanged.
    return withFilterSuffix(name, chosenFilter);
}

QString WidgetInteraction::boxText(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // "\r\n" must be replaced first; otherwise "a\r\nb" would become "a\n\nb" instead of "a\nb".
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

void WidgetInteraction::prepareBox(QMessageBox &box)
{
    // Texts such as "<全部>" must not turn the box into rich text, where line breaks vanish.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *copy = new QAction(&box);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WindowShortcut);
    box.addAction(copy);
    // The action is a child of the box, so the connection is removed when the box is destroyed and
    // the captured reference is not used after that.
    QObject::connect(copy, &QAction::triggered, &box, [&box] {
        const QString line = QStringLiteral("---------------------------\n");
        QApplication::clipboard()->setText(line + box.windowTitle() + u'\n' + line + box.text() + u'\n' + line);
    });
    // A 300-pixel spacer in a new bottom row that spans every column sets a minimum width for the
    // box; nothing is added if the box's layout is not a grid.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(300, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

QString WidgetInteraction::withFilterSuffix(const QString &fileName, const QString &selectedFilter)
{
    // A name that is empty or already has any suffix is returned as is: "a.csv" stays "a.csv" even
    // under an xlsx filter.
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty()) return fileName;
    // Only the first "*.ext" made of letters and digits counts: "(*.xlsx *.xls)" gives "xlsx",
    // while "(*.*)" matches nothing and leaves the name bare.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch m = pattern.match(selectedFilter);
    return m.hasMatch() ? fileName + u'.' + m.captured(1) : fileName;
}

void WidgetInteraction::beginWait(const QString &text)
{
    WaitWindow::begin(text);
}

void WidgetInteraction::endWait()
{
    WaitWindow::end();
}

} // namespace storeroom
