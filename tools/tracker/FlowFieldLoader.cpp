#include "tools/tracker/FlowFieldLoader.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "modules/particles/PressureGrid.h"
#include "modules/particles/VelocityGrid.h"
#include "tools/tracker/Communicator.h"
#include "tools/tracker/LocalWorld.h"
#include "tools/tracker/Error.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace tessaro::tracker {

namespace {

struct AxisMaps
{
    std::vector<std::int32_t> x, y, z;
};

AxisMaps localMaps(const LocalWorld& world)
{
    AxisMaps m;
    m.x.resize(static_cast<std::size_t>(world.world.getNX()));
    m.y.resize(static_cast<std::size_t>(world.world.getNY()));
    m.z.resize(static_cast<std::size_t>(world.world.getNZ()));
    for (std::size_t i = 0; i < m.x.size(); ++i)
        if (!world.localIndexX(static_cast<std::int32_t>(i), m.x[i]))
            m.x[i] = -1;
    for (std::size_t i = 0; i < m.y.size(); ++i)
        if (!world.localIndexY(static_cast<std::int32_t>(i), m.y[i]))
            m.y[i] = -1;
    for (std::size_t i = 0; i < m.z.size(); ++i)
        if (!world.localIndexZ(static_cast<std::int32_t>(i), m.z[i]))
            m.z[i] = -1;
    return m;
}

// Reads (rank 0), broadcasts and keeps the nz slices of c values per cell;
// store(localIndex, cellValues) takes what lies in the own slab.
// A value that is not finite would move every particle that meets it to a
// NaN position; rank 0 refuses it before the slice goes out, naming the file,
// the cell and the entry. Only the entries first ... first + used - 1 of a
// cell are taken.
template <typename T>
void checkFinite(const std::vector<T>& slice, const std::string& file, const char* what, int c, int first, int used,
                 std::int32_t nx, std::int32_t z)
{
    for (std::size_t cell = 0; cell < slice.size() / static_cast<std::size_t>(c); ++cell) {
        for (int k = first; k < first + used; ++k) {
            const T value = slice[cell * static_cast<std::size_t>(c) + static_cast<std::size_t>(k)];
            if (std::isfinite(value))
                continue;
            const auto x = static_cast<std::int32_t>(cell % static_cast<std::size_t>(nx));
            const auto y = static_cast<std::int32_t>(cell / static_cast<std::size_t>(nx));
            throw Error("File '" + file + "' holds the value " + std::to_string(static_cast<double>(value)) + " in " +
                        what + " entry " + std::to_string(k) + " of cell x=" + std::to_string(x) +
                        " y=" + std::to_string(y) + " z=" + std::to_string(z) + "; finite values are expected.");
        }
    }
}

template <typename T, typename Store>
void scatterSlices(std::FILE* in, const std::string& file, const char* what, int c, int first, int used,
                   const LocalWorld& world, Communicator& comm, Store store)
{
    const std::int32_t nx = world.world.getNX();
    const std::int32_t ny = world.world.getNY();
    const std::int32_t nz = world.world.getNZ();
    const std::int32_t lnx = world.localWorld.getNX();
    const std::int32_t lny = world.localWorld.getNY();
    const AxisMaps maps = localMaps(world);
    const std::size_t cells = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    std::vector<T> slice(cells * static_cast<std::size_t>(c));
    for (std::int32_t z = 0; z < nz; ++z) {
        if (comm.rank() == 0 && std::fread(slice.data(), sizeof(T), slice.size(), in) != slice.size())
            throw Error("Error while reading file '" + file + "': it ends before slice " + std::to_string(z) + ".");
        if (comm.rank() == 0)
            checkFinite(slice, file, what, c, first, used, nx, z);
        comm.broadcastValues(slice.data(), slice.size(), 0);
        const std::int32_t lz = maps.z[static_cast<std::size_t>(z)];
        if (lz < 0)
            continue;
        for (std::int32_t y = 0; y < ny; ++y) {
            const std::int32_t ly = maps.y[static_cast<std::size_t>(y)];
            if (ly < 0)
                continue;
            for (std::int32_t x = 0; x < nx; ++x) {
                const std::int32_t lx = maps.x[static_cast<std::size_t>(x)];
                if (lx < 0)
                    continue;
                const std::int64_t local =
                    (static_cast<std::int64_t>(lz) * lny + ly) * static_cast<std::int64_t>(lnx) + lx;
                store(local, &slice[(static_cast<std::size_t>(y) * nx + x) * static_cast<std::size_t>(c)]);
            }
        }
    }
}

template <typename T>
void scatterVelocity(std::FILE* in, const std::string& file, int c, int first, const LocalWorld& world,
                     Communicator& comm, VelocityGrid& velocity)
{
    scatterSlices<T>(in, file, "velocity", c, first, 3, world, comm, [&](std::int64_t i, const T* v) {
        auto& out = velocity.values[static_cast<std::size_t>(i)];
        for (int k = 0; k < 3; ++k)
            out.v[k] = static_cast<float>(v[first + k]);
    });
}

void scatterVelocity(bool isDouble, std::FILE* in, const std::string& file, int c, int first,
                     const LocalWorld& world, Communicator& comm, VelocityGrid& velocity)
{
    if (isDouble)
        scatterVelocity<double>(in, file, c, first, world, comm, velocity);
    else
        scatterVelocity<float>(in, file, c, first, world, comm, velocity);
}

void resizeToLocal(VelocityGrid& velocity, const LocalWorld& world)
{
    velocity.resize(world.localWorld.getNX(), world.localWorld.getNY(), world.localWorld.getNZ());
}

// Rank 0's view of a VAP1 container.
class VapHeader
{
public:
    VapHeader(const std::string& file, const LocalWorld& world) : m_file(file), m_container(file)
    {
        if (!m_container.openTyped(TufFile::readMode, "VAP1"))
            throw Error(m_container.getErrorMessage());
        const std::int64_t n[3] = {m_container.getInt64("Nx", -1), m_container.getInt64("Ny", -1),
                                   m_container.getInt64("Nz", -1)};
        const std::int64_t s[3] = {world.world.getNX(), world.world.getNY(), world.world.getNZ()};
        if (n[0] != s[0] || n[1] != s[1] || n[2] != s[2])
            throw Error("File '" + file + "' has size " + std::to_string(n[0]) + "x" + std::to_string(n[1]) + "x" +
                        std::to_string(n[2]) + ", but structure has size " + std::to_string(s[0]) + "x" +
                        std::to_string(s[1]) + "x" + std::to_string(s[2]));
    }

    std::int32_t image(const std::string& name)
    {
        const std::int32_t k = m_container.imageIndex(name);
        if (k < 0)
            throw Error(m_container.getErrorMessage());
        return k;
    }

    // The first entry of a key of the image's block; a missing key is refused
    // before any of the image's data is read.
    std::string first(std::int32_t image, const char* key)
    {
        const std::string full = "Image" + std::to_string(image) + ":" + key;
        const std::vector<std::string> entries = m_container.getStringVector(full.c_str(), {});
        if (entries.empty())
            throw Error("File '" + m_file + "' has no key '" + full + "'.");
        return entries.front();
    }

    bool isDouble(std::int32_t image, const char* what)
    {
        const std::string type = first(image, "Types");
        if (type == "double")
            return true;
        if (type == "float")
            return false;
        throw Error(std::string(what) + " in '" + m_file + "' is neither float or double.");
    }

    // The image must hold entries values of one type per cell, as its
    // EntriesOfImages and Types keys say alike, and its data must lie within
    // the file: a header edited alone is refused instead of being read as
    // another field.
    void checkImage(std::int32_t image, const char* what, std::size_t entries)
    {
        const std::string typesKey = "Image" + std::to_string(image) + ":Types";
        const std::vector<std::string> types = m_container.getStringVector(typesKey.c_str(), {});
        bool alike = types.size() == entries;
        for (const std::string& t : types)
            alike = alike && t == types.front();
        if (!alike)
            throw Error("File '" + m_file + "': " + typesKey + " names " + std::to_string(types.size()) +
                        " entries; " + std::to_string(entries) + " of one type are expected for the " + what + ".");
        const std::vector<std::string> counts = m_container.getStringVector("EntriesOfImages", {});
        if (counts.size() >= static_cast<std::size_t>(image)) {
            const std::string& count = counts[static_cast<std::size_t>(image) - 1];
            if (count != std::to_string(entries))
                throw Error("File '" + m_file + "': EntriesOfImages gives " + count + " entries for image " +
                            std::to_string(image) + " (" + what + "); " + std::to_string(entries) +
                            " are expected.");
        }
        std::FILE* at = seek(image);
        const off_t start = ::ftello(at);
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(m_file, ec);
        const std::uint64_t bytes = m_container.imageByteSize(image);
        if (start < 0 || ec || static_cast<std::uint64_t>(start) > size ||
            bytes > size - static_cast<std::uint64_t>(start))
            throw Error("File '" + m_file + "' holds " + std::to_string(ec ? 0 : size) + " bytes, too few for its " +
                        what + " image of " + std::to_string(bytes) + " bytes that its header describes.");
    }

    std::int32_t grid(std::int32_t image)
    {
        const std::string g = first(image, "Grids");
        if (g == "center")
            return 1;
        if (g == "left")
            return 2;
        throw Error("Grid in '" + m_file + "' is neither centered or staggered.");
    }

    std::FILE* seek(std::int32_t image)
    {
        std::FILE* f = m_container.seekToImage(image);
        if (!f)
            throw Error(m_container.getErrorMessage());
        return f;
    }

    void close() { m_container.close(); }

private:
    std::string m_file;
    TufFile m_container;
};

void finishVelocity(VelocityGrid& velocity, std::int32_t grid, const char* line)
{
    if (grid == 1)
        velocity.toNodeValues();
    velocity.mode = grid;
    logDebug(line, grid);
}

}  // namespace

void FlowFieldLoader::load(VelocityGrid& velocity, PressureGrid& pressure, const std::string& file,
                           const LocalWorld& world, Communicator& comm)
{
    logDebug("FlowFieldLoader::load(%s) Velocity and Pressure\n", file.c_str());
    std::int32_t flags[3] = {0, 0, 0};  // double velocity, double pressure, grid
    std::unique_ptr<VapHeader> header;
    std::int32_t velocityImage = 0;
    std::int32_t pressureImage = 0;
    std::FILE* in = nullptr;
    if (comm.rank() == 0) {
        header = std::make_unique<VapHeader>(file, world);
        velocityImage = header->image("Velocity");
        flags[0] = header->isDouble(velocityImage, "Velocity") ? 1 : 0;
        flags[2] = header->grid(velocityImage);
        header->checkImage(velocityImage, "velocity", 3);
        pressureImage = header->image("Pressure");
        flags[1] = header->isDouble(pressureImage, "Pressure") ? 1 : 0;
        header->checkImage(pressureImage, "pressure", 1);
        in = header->seek(velocityImage);
    }
    comm.broadcastValues(flags, 3, 0);

    resizeToLocal(velocity, world);
    if (flags[0] == 0)
        logDebug("Vap file with float values detected.\n");
    scatterVelocity(flags[0] != 0, in, file, 3, 0, world, comm, velocity);

    if (comm.rank() == 0)
        in = header->seek(pressureImage);
    pressure.resize(world.localWorld.getNX(), world.localWorld.getNY(), world.localWorld.getNZ());
    auto keep = [&](std::int64_t i, const auto* v) { pressure.values[static_cast<std::size_t>(i)] = float(v[0]); };
    if (flags[1] != 0)
        scatterSlices<double>(in, file, "pressure", 1, 0, 1, world, comm, keep);
    else
        scatterSlices<float>(in, file, "pressure", 1, 0, 1, world, comm, keep);
    if (header)
        header->close();
    finishVelocity(velocity, flags[2], "Velocity interpolation type set to %d\n");
}

void FlowFieldLoader::load(VelocityGrid& velocity, const std::string& file, const LocalWorld& world,
                           Communicator& comm)
{
    logDebug("FlowFieldLoader::load(%s)\n", file.c_str());
    const std::size_t slash = file.find_last_of('/');
    const std::size_t dot = file.find_last_of('.');
    const bool hasSuffix = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (hasSuffix && file.substr(dot + 1) == "vap")
        loadVap(velocity, file, world, comm);
    else
        loadMom(velocity, file, world, comm);
}

void FlowFieldLoader::loadVap(VelocityGrid& velocity, const std::string& file, const LocalWorld& world,
                              Communicator& comm)
{
    logDebug("FlowFieldLoader::loadVap(%s)\n", file.c_str());
    std::int32_t flags[2] = {0, 0};  // double velocity, grid
    std::unique_ptr<VapHeader> header;
    std::FILE* in = nullptr;
    if (comm.rank() == 0) {
        header = std::make_unique<VapHeader>(file, world);
        const std::int32_t image = header->image("Velocity");
        flags[0] = header->isDouble(image, "Velocity") ? 1 : 0;
        flags[1] = header->grid(image);
        header->checkImage(image, "velocity", 3);
        in = header->seek(image);
    }
    comm.broadcastValues(flags, 2, 0);
    resizeToLocal(velocity, world);
    if (flags[0] == 0)
        logDebug("Vap file with float values detected.\n");
    scatterVelocity(flags[0] != 0, in, file, 3, 0, world, comm, velocity);
    if (header)
        header->close();
    finishVelocity(velocity, flags[1], "Interpolation type set to %d\n");
}

void FlowFieldLoader::loadMom(VelocityGrid& velocity, const std::string& file, const LocalWorld& world,
                              Communicator& comm)
{
    logDebug("FlowFieldLoader::loadMom(%s)\n", file.c_str());
    std::int32_t isDouble = 0;
    struct Closer
    {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> in;
    if (comm.rank() == 0) {
        in.reset(std::fopen(file.c_str(), "rb"));
        if (!in)
            throw Error("Cannot open file '" + file + "'");
        const std::int64_t nx = world.world.getNX();
        const std::int64_t ny = world.world.getNY();
        const std::int64_t nz = world.world.getNZ();
        if (::fseeko(in.get(), 0, SEEK_END) != 0)
            throw Error("Error while reading file '" + file + "'.");
        const off_t length = ::ftello(in.get());
        if (length < 0 || ::fseeko(in.get(), 0, SEEK_SET) != 0)
            throw Error("Error while reading file '" + file + "'.");
        isDouble = length == 6 + 32 * nx * ny * nz ? 1 : 0;
        unsigned char head[6];
        if (std::fread(head, 1, 6, in.get()) != 6)
            throw Error("Error while reading file '" + file + "'.");
        std::int16_t n[3];
        std::memcpy(n, head, 6);
        if (n[0] != nx || n[1] != ny || n[2] != nz)
            throw Error("Geometry dimensions are inconsistent");
    }
    comm.broadcastValues(&isDouble, 1, 0);
    resizeToLocal(velocity, world);
    if (isDouble == 0)
        logDebug("Moments file with float values detected.\n");
    scatterVelocity(isDouble != 0, in.get(), file, 4, 1, world, comm, velocity);
    in.reset();
    velocity.toNodeValues();
    velocity.mode = 1;
}

}  // namespace tessaro::tracker
