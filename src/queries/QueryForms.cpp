#include "QueryForms.h"

#include "FormRegistry.h"

namespace storeroom {

void registerQueryForms(FormRegistry &registry)
{
    (void)registry;
}

} // namespace storeroom
