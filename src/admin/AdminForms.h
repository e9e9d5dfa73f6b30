#pragma once

namespace storeroom {

class FormRegistry;

// Registers the administration windows (operators and rights, module list,
// settings, bill types, account sets, lock, password, about, work-flow, themes)
// and their dialog kinds.
void registerAdminForms(FormRegistry &registry);

} // namespace storeroom
