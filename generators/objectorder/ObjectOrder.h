#pragma once

#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;

// Processing order and periodic re-wrapping shared by the commands that move
// analytic objects (distribution, editing, piling, sintering).

// The numbers 1 to n in random order. Each entry costs one draw of the global
// generator (a draw that rounds up to the pool size is repeated), so a seeded
// generator repeats the order; n <= 0 gives an empty list and draws nothing.
std::vector<int> randomPermutation(int n);

// Moves every object whose position lies outside [origin, origin + length)
// on an axis by whole domain lengths back into the box; objects inside are not
// touched. The list is emptied; the objects stay the caller's. Axes without a
// positive finite length and non-finite positions are left alone, since no
// number of whole lengths brings them inside.
void wrapObjectsIntoDomain(std::vector<BaseTAD*>& objects, const Domain& domain);

} // namespace tessaro
