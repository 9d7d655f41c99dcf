/*
 * Finds the kind of hollow profile by its run-time class and builds a new solid profile from its
 * outer sizes, leaving the source unchanged. The fibre axis is not set here; the FiniteFiberTAD
 * constructor that receives the profile does that.
 */
#include "structure/fibres/FilledProfile.h"

#include "structure/fibres/CelluloseFiberProfile.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/HollowFiberProfile.h"

namespace tessaro {

std::unique_ptr<FiberProfile> filledProfile(const FiberProfile& profile, bool tapered)
{
    if (const auto* hollow = dynamic_cast<const HollowFiberProfile*>(&profile)) {
        if (tapered)
            return std::make_unique<CircularFiberProfile>(hollow->outerRadius1(), hollow->outerRadius2());
        return std::make_unique<CircularFiberProfile>(hollow->outerRadius1());
    }
    if (const auto* cellulose = dynamic_cast<const CelluloseFiberProfile*>(&profile)) {
        const auto& a = cellulose->startSizes();
        const auto& b = cellulose->endSizes();
        if (tapered)
            return std::make_unique<EllipticalFiberProfile>(a[0], a[1], b[0], b[1], cellulose->perpendicular1(),
                                                            cellulose->perpendicular2());
        // Without taper the start section stands for the whole length, so the end sizes and the
        // second perpendicular are left out.
        return std::make_unique<EllipticalFiberProfile>(a[0], a[1], cellulose->perpendicular1());
    }
    return nullptr;
}

}  // namespace tessaro
