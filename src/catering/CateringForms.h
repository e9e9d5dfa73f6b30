#pragma once

namespace storeroom {

class FormRegistry;

// The point-of-sale link's windows and the dish picker dialog.
void registerCateringForms(FormRegistry &registry);

} // namespace storeroom
