#pragma once

namespace storeroom {

class FormRegistry;

// The dish windows: cost cards, their query and the dish types.
void registerMenuForms(FormRegistry &registry);

} // namespace storeroom
