/*
 * Registers the framework's module forms on the given registry; the layout dialogs go to the
 * shared dialog registry instead.
 */
#include "FrameworkForms.h"

#include "CommonDialogs.h"
#include "FieldPropertyForm.h"
#include "QumKindsForm.h"
#include "SetLayoutDialog.h"

namespace storeroom {

void registerFrameworkForms(FormRegistry &registry)
{
    registerQumKindsForms(registry);
    registerFieldPropertyForms(registry);
    registerLayoutDialogs(DialogRegistry::instance());
}

} // namespace storeroom
