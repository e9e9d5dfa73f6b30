#pragma once

namespace storeroom {

class FormRegistry;

// Registers the query and statistics windows.
void registerQueryForms(FormRegistry &registry);

} // namespace storeroom
