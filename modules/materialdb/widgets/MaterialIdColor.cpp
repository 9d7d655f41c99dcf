/*
 * Passes a material ID and colour component on to the application's shared colour table.
 */
#include "modules/materialdb/widgets/MaterialIdColor.h"

#include "view/state/ColorOptions.h"

namespace tessaro {

int materialIdColorComponent(int materialId, int component)
{
    return ColorOptions::instance().colors.getMaterialColor(materialId, component);
}

}  // namespace tessaro
