#pragma once

#include "tools/adaptivesolver/setup/Interval.h"

#include <cstdint>

namespace tessaro::Ramix {

// The partition box, in blocks of a power-of-two edge, for a domain and a
// worker count: blocks are halved until one diagonal class (bx + by + bz
// modulo the number of classes) holds at least twice as many blocks as
// there are threads, or the blocks are single voxels; with one thread the
// whole domain is one block. Blocks mostly outside the domain do not count.
// Logs "parallel_domain " and "parallel_domain_ceil_pow " with the box and
// its power-of-two cube.
Box parallelDomain(const Box& domain, std::uint64_t threads);

}  // namespace tessaro::Ramix
