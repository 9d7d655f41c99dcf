#pragma once

#include <cstdint>

namespace tessaro::packer {

struct PackerSettings;
struct SphereSet;

// Appends "time radius x y z" (internal units) to sphere k's trajectory text
// file; the file is opened and closed for every record. A file that cannot be
// opened is fatal.
void writeTrajectoryRecord(const PackerSettings& settings, const SphereSet& set, std::uint32_t k);
// A record of sphere k that also counts it and resets its path.
void recordSphere(PackerSettings& settings, const SphereSet& set, std::uint32_t k);
// Every sphere gets a record, then the time index rises by one.
void recordAllSpheres(PackerSettings& settings, const SphereSet& set);

// Turns the text files into "trajectories.tpt" (TPT2) and "particles.tpp"
// (TPP2), lengths in metres and paths made continuous across the periodic
// faces, then deletes the text files. Returns the number of trajectory rows.
std::int64_t convertTrajectories(const PackerSettings& settings, const SphereSet& set);

} // namespace tessaro::packer
