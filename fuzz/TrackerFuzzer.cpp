// The particle tracker's inputs. The first byte picks the deck, an initial
// particle file (.tpp) or a flow field; for the last two the next three
// bytes give the tracking domain (1 to 8 voxels an axis, the flow axis from
// the first), and the fourth's eights pick the field: a VAP1 file read for
// its velocity, one read with its pressure, or a moments file. The rest is
// the file. Error is how the tracker refuses; the container readers below it
// raise runtime errors (a unit that does not match) and the string map's
// KeyNotFound (a header without a key they need), which the programs' entry
// reports.
#include "fuzz/FuzzSupport.h"

#include "core/TSTufLib/StringMap.h"
#include "modules/particles/PressureGrid.h"
#include "modules/particles/VelocityGrid.h"
#include "tools/tracker/Communicator.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/FlowFieldLoader.h"
#include "tools/tracker/LocalWorld.h"
#include "tools/tracker/ParticleManager.h"
#include "tools/tracker/Tracker.h"

#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    using namespace tessaro::tracker;
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    if (kind == 0) {
        try {
            Tracker run(0, 1, fuzz::inputFile(data + 1, size - 1, "pde"));
        } catch (const tessaro::Error&) {
        }
        return 0;
    }
    if (size < 4)
        return 0;
    const int field = (data[3] / 8) % 3;
    const char* suffix = kind == 1 ? "tpp" : (field == 2 ? "mom" : "vap");
    const std::string path = fuzz::inputFile(data + 4, size - 4, suffix).toStdString();
    SerialCommunicator comm;
    try {
        LocalWorld world(1 + data[1] % 8, 1 + data[2] % 8, 1 + data[3] % 8, 1e-6, data[1] % 3, 0.0, 0, 1);
        if (kind == 1) {
            ParticleManager store(0, 1, &world, comm);
            store.readInitialParticles(path, 1);
        } else {
            VelocityGrid velocity;
            PressureGrid pressure;
            if (field == 1)
                FlowFieldLoader::load(velocity, pressure, path, world, comm);
            else
                FlowFieldLoader::load(velocity, path, world, comm);
        }
    } catch (const std::runtime_error&) {
    } catch (const StringMap::KeyNotFound&) {
    }
    return 0;
}
