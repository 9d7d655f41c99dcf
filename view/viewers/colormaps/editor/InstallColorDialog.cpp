#include "view/viewers/colormaps/editor/InstallColorDialog.h"

#include "view/overlays/pages/ContourViewControl.h"
#include "view/viewers/colormaps/editor/ColorDialog.h"

namespace tessaro {

void installColorDialog()
{
    ContourViewControl::setColorDialogFactory(
        [](TVFColorSettings& settings, QWidget* parent) -> QDialog* { return new ColorDialog(settings, parent); });
}

}  // namespace tessaro
