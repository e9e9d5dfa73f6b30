#pragma once

namespace storeroom {

class FormRegistry;

// Registers the stock bill windows.
void registerStockForms(FormRegistry &registry);

} // namespace storeroom
