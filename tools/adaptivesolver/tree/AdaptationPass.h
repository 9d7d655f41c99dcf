#pragma once

#include <functional>

namespace tessaro::Ramix {

// One adaptation run of the tree, handed from the plan that owns it to the
// pipeline step that refines: true when it changed the tree.
using AdaptationPass = std::function<bool()>;

}  // namespace tessaro::Ramix
