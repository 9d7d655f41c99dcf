#include "view/viewers/raycast/RcKernel.h"

#include "core/TSUtilityLib/Logger.h"

#include <algorithm>

namespace tessaro {

RcKernel::RcKernel(const QString& name, Vars* parent)
    : ClipVars(name, false, parent)
{
}

RcKernel::~RcKernel() = default;

bool RcKernel::fitsTheRayCaster(const std::string& subject, std::int64_t nx, std::int64_t ny, std::int64_t nz,
                                const std::string& unit, const std::string& view)
{
    if (std::max({nx, ny, nz}) <= largestAxis)
        return true;
    LoggerPriv::instance().writeMessage(subject + " has " + std::to_string(nx) + " x " + std::to_string(ny) + " x " +
                                        std::to_string(nz) + " " + unit + "; the " + view + " draws at most " +
                                        std::to_string(largestAxis) + " " + unit + " along each axis.\n");
    return false;
}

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
