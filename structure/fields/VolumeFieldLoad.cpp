/*
 * Keeps one process-wide, unowned host pointer; whoever registers a host must replace it before
 * destroying that host.
 */
#include "structure/fields/VolumeFieldLoad.h"

namespace tessaro {

namespace {

VolumeFieldHost* registeredHost = nullptr;

}  // namespace

VolumeFieldHost* currentVolumeFieldHost()
{
    return registeredHost;
}

void setCurrentVolumeFieldHost(VolumeFieldHost* host)
{
    registeredHost = host;
}

}  // namespace tessaro
