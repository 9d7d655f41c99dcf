#pragma once

#include <string>

namespace tessaro {
class PressureGrid;
class VelocityGrid;
}  // namespace tessaro

namespace tessaro::tracker {

class Communicator;
class LocalWorld;

// Fills the own slab's velocity (and pressure) from the flow file: rank 0
// alone reads, one z slice at a time, and broadcasts each slice; every
// process keeps the cells of its localWorld. Velocity is kept in single
// precision. Collective: every process calls with the same file name.
// Failures are Errors raised on rank 0 before the broadcast they would feed,
// so a bad file never sends a size or flag; the run's error report then ends
// the other processes. A VAP1 image whose Types and EntriesOfImages do not
// agree with what is read, or whose data reach beyond the file, is refused,
// and so is any velocity or pressure value that is not finite (naming the
// file, the entry and the cell).
namespace FlowFieldLoader {

// A VAP1 container with the images "Velocity" and "Pressure".
void load(VelocityGrid& velocity, PressureGrid& pressure, const std::string& file, const LocalWorld& world,
          Communicator& comm);
// By the name's suffix (after the last dot, case-sensitive): "vap" reads a
// VAP1 container, anything else a moments file.
void load(VelocityGrid& velocity, const std::string& file, const LocalWorld& world, Communicator& comm);
void loadVap(VelocityGrid& velocity, const std::string& file, const LocalWorld& world, Communicator& comm);
void loadMom(VelocityGrid& velocity, const std::string& file, const LocalWorld& world, Communicator& comm);

}  // namespace FlowFieldLoader

}  // namespace tessaro::tracker
