#include "WidgetInteraction.h"

#include "WaitWindow.h"

#include <QApplication>
#include <QFileDialog>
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
    if (waiting) WaitWindow::end();
    QMessageBox box(iconOf(request.icon), request.caption, QString(request.text).replace(QLatin1Char('\r'), QLatin1Char('\n')),
                    QMessageBox::NoButton, dialogParent());
    const QList<ButtonSpec> specs = buttonsOf(request.buttons);
    for (int i = 0; i < specs.size(); ++i) {
        QPushButton *b = box.addButton(specs[i].button);
        b->setText(QString::fromUtf8(specs[i].text));
        if (i == request.defaultButton) box.setDefaultButton(b);
    }
    box.setEscapeButton(box.button(specs.last().button));
    box.exec();
    for (const ButtonSpec &s : specs)
        if (box.clickedButton() == box.button(s.button)) return s.result;
    return specs.size() == 1 ? specs.first().result : MrCancel;
}

bool WidgetInteraction::inputText(const QString &caption, const QString &prompt, QString &value, bool password)
{
    bool ok = false;
    const QString text = QInputDialog::getText(dialogParent(), caption, prompt,
                                               password ? QLineEdit::Password : QLineEdit::Normal, value, &ok);
    if (ok) value = text;
    return ok;
}

QString WidgetInteraction::openFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(dialogParent(), caption, dir, filter);
}

QString WidgetInteraction::saveFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getSaveFileName(dialogParent(), caption, dir, filter);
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
