#include "MenuForms.h"

#include "FormRegistry.h"
#include "MenuListForm.h"

namespace storeroom {

void registerMenuForms(FormRegistry &registry)
{
    registry.add<TFmMenuList>(FormKind::MdiChild);
}

} // namespace storeroom
