#pragma once

#include "Interaction.h"

class QMessageBox;

namespace storeroom {

// The interaction service of the desktop program: Qt message boxes, input
// and file dialogs, and the wait window.
class WidgetInteraction : public IInteraction {
public:
    int message(const MessageRequest &request) override;
    bool inputText(const QString &caption, const QString &prompt, QString &value, bool password) override;
    QString openFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &dir, const QString &filter) override;
    void beginWait(const QString &text) override;
    void endWait() override;

    // A message's text as the box shows it: "\r\n", "\r" and "\n" are line breaks.
    static QString boxText(const QString &text);
    // Plain text (never guessed as rich text), Ctrl+C copies caption and
    // text, and wide enough that a window manager does not cut the caption.
    static void prepareBox(QMessageBox &box);
    // A file name without a suffix takes the first one of the chosen filter
    // ("Excel 文件 (*.xlsx)" gives ".xlsx").
    static QString withFilterSuffix(const QString &fileName, const QString &selectedFilter);
};

} // namespace storeroom
