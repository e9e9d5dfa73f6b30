#pragma once

namespace storeroom {

class FormRegistry;

// Every module and dialog class of the form framework: the direct-issue
// kinds, the field-property screen and the layout dialog.
void registerFrameworkForms(FormRegistry &registry);

} // namespace storeroom
