#include "ReportForms.h"

#include "FormRegistry.h"

namespace storeroom {

void registerReportForms(FormRegistry &registry)
{
    (void)registry;
}

} // namespace storeroom
