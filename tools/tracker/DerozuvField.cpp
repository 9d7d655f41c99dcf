#include "tools/tracker/DerozuvField.h"

#include "core/TSTufLib/TufFile.h"
#include "structure/objects/Domain.h"
#include "tools/tracker/Communicator.h"
#include "tools/tracker/LocalWorld.h"
#include "tools/tracker/Error.h"

#include <algorithm>
#include <cstdio>

namespace tessaro::tracker {

void DerozuvField::resize(std::int64_t nx_, std::int64_t ny_, std::int64_t nz_)
{
    nx = nx_;
    ny = ny_;
    nz = nz_;
    count = nx * ny * nz;
    std::vector<Value>(static_cast<std::size_t>(count), Value{{0.0f, 0.0f, 0.0f}}).swap(values);
}

bool DerozuvField::valueAt(const Domain& localWorld, const Vec3<double>& p, Vec3<double>& v) const
{
    if (values.empty())
        return false;
    Vec3<double> q = p;
    const Vec3<std::int32_t> i = localWorld.toVoxelCoordinates(q);
    const std::int64_t ix = std::clamp<std::int64_t>(i.x, 0, nx - 1);
    const std::int64_t iy = std::clamp<std::int64_t>(i.y, 0, ny - 1);
    const std::int64_t iz = std::clamp<std::int64_t>(i.z, 0, nz - 1);
    const Value& e = values[static_cast<std::size_t>((iz * ny + iy) * nx + ix)];
    v = Vec3<double>(e.e[0], e.e[1], e.e[2]);
    return true;
}

namespace {

std::string firstEntry(TufFile& container, const std::string& file, const char* key)
{
    const std::vector<std::string> entries = container.getStringVector(key, {});
    if (entries.empty())
        throw Error("File '" + file + "' has no key '" + key + "'.");
    return entries.front();
}

}  // namespace

void loadDerozuvField(DerozuvField& field, const std::string& file, const LocalWorld& world, Communicator& comm)
{
    const std::int32_t nx = world.world.getNX();
    const std::int32_t ny = world.world.getNY();
    const std::int32_t nz = world.world.getNZ();
    TufFile container(file);
    std::FILE* in = nullptr;
    std::int32_t flags[2] = {0, 0};  // component fields one after another, float values
    if (comm.rank() == 0) {
        if (!container.openTyped(TufFile::readMode, "EST1"))
            throw Error(container.getErrorMessage());
        const std::int64_t n[3] = {container.getInt64("Nx", -1), container.getInt64("Ny", -1),
                                   container.getInt64("Nz", -1)};
        if (n[0] != nx || n[1] != ny || n[2] != nz)
            throw Error("Electrostatic Field: found nx=" + std::to_string(n[0]) + " ny=" + std::to_string(n[1]) +
                        " nz=" + std::to_string(n[2]) + " in file '" + file + "', but expected nx=" +
                        std::to_string(nx) + " ny=" + std::to_string(ny) + " nz=" + std::to_string(nz) + ".");
    }
    field.resize(world.localWorld.getNX(), world.localWorld.getNY(), world.localWorld.getNZ());
    if (comm.rank() == 0) {
        const std::int32_t image = container.imageIndex("Electric Field");
        in = image > 0 ? container.seekToImage(image) : nullptr;
        if (!in)
            throw Error(container.getErrorMessage());
        // The solver writes the potential first and the field second: the
        // layout keys are those of the second image.
        flags[0] = firstEntry(container, file, "Image2:Order").rfind("field", 0) == 0 ? 1 : 0;
        flags[1] = firstEntry(container, file, "Image2:Types").rfind("float", 0) == 0 ? 1 : 0;
    }
    comm.broadcastValues(flags, 2, 0);

    std::vector<std::int32_t> mapX(static_cast<std::size_t>(nx)), mapY(static_cast<std::size_t>(ny));
    for (std::int32_t i = 0; i < nx; ++i)
        if (!world.localIndexX(i, mapX[static_cast<std::size_t>(i)]))
            mapX[static_cast<std::size_t>(i)] = -1;
    for (std::int32_t i = 0; i < ny; ++i)
        if (!world.localIndexY(i, mapY[static_cast<std::size_t>(i)]))
            mapY[static_cast<std::size_t>(i)] = -1;

    const std::size_t cells = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    const int perCell = flags[0] ? 1 : 3;
    std::vector<float> slice(cells * static_cast<std::size_t>(perCell));
    std::vector<double> wide(flags[1] ? 0 : slice.size());
    auto readSlice = [&](std::int32_t z) {
        if (comm.rank() == 0) {
            const bool complete = flags[1] ? std::fread(slice.data(), sizeof(float), slice.size(), in) == slice.size()
                                           : std::fread(wide.data(), sizeof(double), wide.size(), in) == wide.size();
            if (!complete)
                throw Error("Error while reading file '" + file + "': it ends before slice " + std::to_string(z) +
                            ".");
            if (!flags[1])
                std::transform(wide.begin(), wide.end(), slice.begin(), [](double d) { return float(d); });
        }
        comm.broadcastValues(slice.data(), slice.size(), 0);
    };
    auto place = [&](std::int32_t z, int component) {
        std::int32_t lz = 0;
        if (!world.localIndexZ(z, lz))
            return;
        for (std::int32_t y = 0; y < ny; ++y) {
            const std::int32_t ly = mapY[static_cast<std::size_t>(y)];
            if (ly < 0)
                continue;
            for (std::int32_t x = 0; x < nx; ++x) {
                const std::int32_t lx = mapX[static_cast<std::size_t>(x)];
                if (lx < 0)
                    continue;
                auto& out = field.values[static_cast<std::size_t>((lz * field.ny + ly) * field.nx + lx)];
                const std::size_t cell = static_cast<std::size_t>(y) * nx + x;
                if (component >= 0) {
                    out.e[component] = slice[cell];
                } else {
                    for (int c = 0; c < 3; ++c)
                        out.e[c] = slice[3 * cell + static_cast<std::size_t>(c)];
                }
            }
        }
    };
    if (flags[0]) {
        for (int c = 0; c < 3; ++c)
            for (std::int32_t z = 0; z < nz; ++z) {
                readSlice(z);
                place(z, c);
            }
    } else {
        for (std::int32_t z = 0; z < nz; ++z) {
            readSlice(z);
            place(z, -1);
        }
    }
    if (comm.rank() == 0)
        container.close();
}

}  // namespace tessaro::tracker
