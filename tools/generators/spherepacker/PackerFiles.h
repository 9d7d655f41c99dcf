#pragma once

#include <cstdio>

namespace tessaro::packer {

struct PackerSettings;

// The text of "convergence.txt": the elapsed seconds and densities of the
// density checks. It is written with the result files (PackerSettings::
// convergenceDue), so that it never belongs to another run than they do.
void writeConvergence(std::FILE* file, const PackerSettings& settings);

} // namespace tessaro::packer
