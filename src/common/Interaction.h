#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace storeroom {

// Results of message boxes, as the program has always numbered them.
enum MsgResult { MrOk = 1, MrCancel = 2, MrYes = 6, MrNo = 7 };

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, YesNo, YesNoCancel, OkCancel };

struct MessageRequest {
    QString caption;
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    int defaultButton = 0; // 0: first button, 1: second ...
};

// Every user interaction that would block goes through this service: message
// boxes, questions, one-line input, file choices, the wait message and the
// clock. The program installs the widget implementation; tests install
// ScriptedInteraction, so no test ever waits on a modal dialog.
class IInteraction {
public:
    virtual ~IInteraction() = default;
    virtual int message(const MessageRequest &request) = 0;
    // One-line input; returns false when cancelled.
    virtual bool inputText(const QString &caption, const QString &prompt, QString &value, bool password) = 0;
    virtual QString openFileName(const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString saveFileName(const QString &caption, const QString &dir, const QString &filter) = 0;
    // Runs a modal dialog. Tests replace this by a handler that fills the
    // dialog's controls and presses its buttons; the dialog is identified by
    // its class name (or object name when set). run() is the dialog's own loop.
    virtual int execDialog(QObject *dialog, const std::function<int()> &run) { (void)dialog; return run(); }
    virtual void beginWait(const QString &text) { (void)text; }
    virtual void endWait() {}
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }

    static IInteraction &instance();
    // Installs a service; the previous one is returned so tests can restore it.
    static std::shared_ptr<IInteraction> install(std::shared_ptr<IInteraction> service);
};

// Scripted answers for tests: each message box takes the next queued answer
// (or its default: OK / yes for questions when nothing is queued is a test
// error and answers the default button), and every shown message is recorded.
class ScriptedInteraction : public IInteraction {
public:
    int message(const MessageRequest &request) override;
    bool inputText(const QString &caption, const QString &prompt, QString &value, bool password) override;
    QString openFileName(const QString &, const QString &, const QString &) override { return takeFile(); }
    QString saveFileName(const QString &, const QString &, const QString &) override { return takeFile(); }
    int execDialog(QObject *dialog, const std::function<int()> &run) override;
    void beginWait(const QString &text) override { waits << text; ++waitDepth; }
    void endWait() override { waitDepth = 0; }
    QDateTime now() const override { return fixedNow.isValid() ? fixedNow : QDateTime::currentDateTime(); }

    // Queue of answers for message boxes (MrYes, MrNo, ...).
    QQueue<int> answers;
    // Queue of texts for inputText (a null QString cancels).
    QQueue<QString> inputs;
    QQueue<QString> files;
    // Dialog handlers by class (or object) name, called with the dialog; a
    // dialog without one answers 0 (rejected) unless runUnscriptedDialogs is set.
    QHash<QString, std::function<int(QObject *)>> dialogs;
    bool runUnscriptedDialogs = false;
    // Runs while a box is "shown": tests use it to take the focus away as a
    // real modal box does.
    std::function<void(const MessageRequest &)> onMessage;

    QList<MessageRequest> messages;
    QStringList waits;
    QStringList dialogsShown;
    int waitDepth = 0;
    QDateTime fixedNow;

    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last().text; }
    void clear() { messages.clear(); waits.clear(); dialogsShown.clear(); }

private:
    QString takeFile() { return files.isEmpty() ? QString() : files.dequeue(); }
};

// Installs a scripted interaction for the lifetime of the object.
class ScopedScriptedInteraction {
public:
    ScopedScriptedInteraction();
    ~ScopedScriptedInteraction();
    ScriptedInteraction *operator->() { return scripted_.get(); }
    ScriptedInteraction &get() { return *scripted_; }

private:
    std::shared_ptr<ScriptedInteraction> scripted_;
    std::shared_ptr<IInteraction> previous_;
};

} // namespace storeroom
