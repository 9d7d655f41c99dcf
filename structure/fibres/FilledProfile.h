#pragma once

#include "structure/fibres/FiberProfile.h"

#include <memory>

namespace tessaro {

// The solid profile that fills a hollow profile's outer contour: a circle for
// a hollow profile, an ellipse for a cellulose one, tapered like the original
// when tapered is set; null for any other profile.
std::unique_ptr<FiberProfile> filledProfile(const FiberProfile& profile, bool tapered);

}  // namespace tessaro
