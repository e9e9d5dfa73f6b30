#pragma once

#include "Interaction.h"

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
};

} // namespace storeroom
