/*
 * Holds the process-wide main-form pointer and ScopedWait, which pairs the interaction layer's
 * wait message with a single end call, made either by end() or by the destructor.
 */
#include "IMainForm.h"

#include "Interaction.h"
#include "MessageBoxes.h"

namespace storeroom {
namespace {
IMainForm *g_mainForm = nullptr;
} // namespace

IMainForm *mainForm() { return g_mainForm; }
void setMainForm(IMainForm *form) { g_mainForm = form; }

ScopedWait::ScopedWait(const QString &message)
{
    update(message);
}

ScopedWait::~ScopedWait()
{
    end();
}

void ScopedWait::update(const QString &message)
{
    // Marks the wait open again, so an update after end() gets ended once more later.
    open_ = true;
    IInteraction::instance().beginWait(localizedText(message));
}

void ScopedWait::end()
{
    // The guard keeps an explicit end() and the destructor from ending the wait twice.
    if (!open_) return;
    open_ = false;
    IInteraction::instance().endWait();
}

} // namespace storeroom
