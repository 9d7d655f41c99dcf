/*
 * Clears the fields of the host given at construction, else of the one registered when run is
 * called.
 */
#include "structure/fields/commands/DeleteVolumeFieldCmd.h"

#include "structure/fields/VolumeFieldLoad.h"

#include "app/commands/CmdError.h"

namespace tessaro {

bool DeleteVolumeFieldCmd::run()
{
    VolumeFieldHost* host = m_host ? m_host : currentVolumeFieldHost();
    if (!host)
        throw CmdError(QStringLiteral("No application core holds the volume fields."));
    host->clearVolumeFields();
    return true;
}

}  // namespace tessaro
