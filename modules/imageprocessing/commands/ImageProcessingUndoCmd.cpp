/*
 * The command holds no image itself: the test and the swap both work on the store that
 * GrayValueImage shares.
 */
#include "modules/imageprocessing/commands/ImageProcessingUndoCmd.h"

#include "modules/imageprocessing/GrayValueImage.h"

namespace tessaro {

bool ImageProcessingUndoCmd::run()
{
    if (!GrayValueImage::hasPrevious()) {
        m_errorMessage = QStringLiteral("Nothing to undo. ");
        return false;
    }
    GrayValueImage::restorePrevious();
    return true;
}

}  // namespace tessaro
