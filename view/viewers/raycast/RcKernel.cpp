#include "view/viewers/raycast/RcKernel.h"

#include <algorithm>

namespace tessaro {

RcKernel::RcKernel(const QString& name, Vars* parent)
    : ClipVars(name, false, parent)
{
}

RcKernel::~RcKernel() = default;

void RcKernel::invalidate()
{
    m_ready = false;
    emit invalid();
}

void RcKernel::readWithNewerFlags(SettingsMap& map, int version, const std::vector<VarBool*>& newer)
{
    if (hasShownKey())
        shown().read(map, version);
    if (!isShown() && !writeAllViewKeys)
        return;
    pushName(map);
    for (VarBase* child : children()) {
        const bool isNewer = std::find(newer.begin(), newer.end(), child) != newer.end();
        if (isNewer && version < 5)
            child->set(false);
        else
            child->read(map, version);
    }
    popName(map);
}

}  // namespace tessaro
