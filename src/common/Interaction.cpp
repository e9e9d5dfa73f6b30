/*
 * Holds the process-wide IInteraction service that answers messages, text prompts and file
 * questions. It starts as SilentInteraction until another service is installed. install swaps in a
 * new service and returns the previous one so it can be restored. ScopedScriptedInteraction does
 * this around a ScriptedInteraction, which records messages and dialogs and replays queued
 * answers.
 */
#include "Interaction.h"

namespace storeroom {
namespace {

// Without a user interface (tools, tests that forget to install one) every
// question is answered with its default and nothing blocks.
class SilentInteraction : public IInteraction {
public:
    int message(const MessageRequest &request) override
    {
        // The default is chosen by defaultButton: 1 picks Cancel or No, and any other value picks
        // Ok or Yes.
        switch (request.buttons) {
        case MsgButtons::Ok: return MrOk;
        case MsgButtons::OkCancel: return request.defaultButton == 1 ? MrCancel : MrOk;
        default: return request.defaultButton == 1 ? MrNo : MrYes;
        }
    }
    bool inputText(const QString &, const QString &, QString &, bool) override { return false; }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
};

std::shared_ptr<IInteraction> &current()
{
    // A function-local static created on first use, so instance() always has a service.
    static std::shared_ptr<IInteraction> service = std::make_shared<SilentInteraction>();
    return service;
}

} // namespace

IInteraction &IInteraction::instance()
{
    return *current();
}

std::shared_ptr<IInteraction> IInteraction::install(std::shared_ptr<IInteraction> service)
{
    std::shared_ptr<IInteraction> previous = current();
    // A null service puts back a fresh SilentInteraction rather than leaving none.
    current() = service ? std::move(service) : std::make_shared<SilentInteraction>();
    return previous;
}

int ScriptedInteraction::message(const MessageRequest &request)
{
    messages << request;
    if (onMessage) onMessage(request);
    // Queued answers are used in order; once none are left, the reply is Ok or Yes whatever
    // defaultButton says, unlike SilentInteraction.
    if (!answers.isEmpty()) return answers.dequeue();
    switch (request.buttons) {
    case MsgButtons::Ok: return MrOk;
    case MsgButtons::OkCancel: return MrOk;
    default: return MrYes;
    }
}

bool ScriptedInteraction::inputText(const QString &, const QString &, QString &value, bool)
{
    if (inputs.isEmpty()) return false;
    const QString next = inputs.dequeue();
    // A null string in the queue acts as a cancelled prompt, while an empty but non-null string is
    // accepted as input.
    if (next.isNull()) return false;
    value = next;
    return true;
}

int ScriptedInteraction::execDialog(QObject *dialog, const std::function<int()> &run)
{
    // The namespace prefix is cut, so "storeroom::FooDialog" is matched as "FooDialog".
    const QString className = QString::fromLatin1(dialog->metaObject()->className()).section(QLatin1String("::"), -1);
    dialogsShown << className;
    auto it = dialogs.constFind(dialog->objectName());
    // A handler registered under the object name wins; otherwise the class name is tried.
    if (dialog->objectName().isEmpty() || it == dialogs.cend()) it = dialogs.constFind(className);
    if (it != dialogs.cend()) return (*it)(dialog);
    // Unscripted dialogs run for real only when runUnscriptedDialogs is set; otherwise they return
    // 0 without being shown.
    return runUnscriptedDialogs ? run() : 0;
}

ScopedScriptedInteraction::ScopedScriptedInteraction()
    : scripted_(std::make_shared<ScriptedInteraction>()), previous_(IInteraction::install(scripted_))
{
}

ScopedScriptedInteraction::~ScopedScriptedInteraction()
{
    // Restores whatever was installed when this scope began, so nested scopes must end in reverse
    // order.
    IInteraction::install(previous_);
}

} // namespace storeroom
