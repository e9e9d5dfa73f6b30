#pragma once

namespace storeroom {

class FormRegistry;

// Registers the report, export and condition-builder windows and dialogs.
void registerReportForms(FormRegistry &registry);

} // namespace storeroom
