#pragma once

namespace storeroom {

class FormRegistry;

// Registers the master-data screens and the pickers behind their dialog kinds.
void registerMasterDataForms(FormRegistry &registry);

} // namespace storeroom
