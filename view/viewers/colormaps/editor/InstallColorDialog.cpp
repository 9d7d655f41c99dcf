/*
 * Hands newColorDialog to ContourViewControl's static factory setter; no dialog is created at this
 * point.
 */
#include "view/viewers/colormaps/editor/InstallColorDialog.h"

#include "view/overlays/pages/ContourViewControl.h"
#include "view/viewers/colormaps/editor/ColorDialog.h"

namespace tessaro {

void installColorDialog()
{
    ContourViewControl::setColorDialogFactory(newColorDialog);
}

}  // namespace tessaro
