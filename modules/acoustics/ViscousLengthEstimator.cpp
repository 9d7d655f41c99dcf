/*
 * Estimates a viscous length from a potential field solved on a periodic voxel grid. The
 * constructor loads the field in one of two formats, compares its extents with the structure, and
 * prepares a mask, the gradients along the three axes and the area of the voxel faces.
 * viscousLength() then divides twice the integral of the squared gradient over the volume by a
 * weighted integral over the faces. The surface estimate and the tortuosity factor passed in
 * affect only the face weight. Arrays are linear with x running fastest, as neighbour() computes
 * it.
 */
#include "modules/acoustics/ViscousLengthEstimator.h"

#include "core/errors/CmdError.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tessaro::Sonivar {

namespace {

struct FileCloser
{
    void operator()(std::FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// Reads count values of Stored from file into doubles; false when the file
// ends early.
template <class Stored>
bool readValues(std::FILE* file, std::size_t count, double* out)
{
    // At most 65536 values are buffered, so large fields are not held twice: 100000 values are
    // read as 65536 and then 34464. A count of 0 skips the loop and succeeds. The caller provides
    // room for count doubles in out.
    std::vector<Stored> buffer(std::min<std::size_t>(count, 1u << 16));
    std::size_t done = 0;
    while (done < count) {
        const std::size_t chunk = std::min(buffer.size(), count - done);
        if (std::fread(buffer.data(), sizeof(Stored), chunk, file) != chunk)
            return false;
        for (std::size_t i = 0; i < chunk; ++i)
            out[done + i] = static_cast<double>(buffer[i]);
        done += chunk;
    }
    return true;
}

// Axis number for the direction names, 0 to 2 for x to z. Unknown or empty text gives 2, the same
// fallback loadTuf() uses for numbers out of range.
int directionFromText(const std::string& text)
{
    if (text == "x" || text == "x+" || text == "LeftToRightX")
        return 0;
    if (text == "y" || text == "y+" || text == "FrontToBackY")
        return 1;
    if (text == "z" || text == "z+" || text == "BottomToTopZ")
        return 2;
    return 2;
}

}  // namespace

// The order of the steps matters: the extents must be checked before the grid is read with them,
// and the mask must be filled before the faces are counted. A file that cannot be read or does not
// fit throws, so no half-prepared object remains.
ViscousLengthEstimator::ViscousLengthEstimator(const QString& fieldFile, const VGBase<unsigned char>& poreGrid,
                                               double voxelLength, double estimatedSurface, double tortuosityFactor)
    : m_voxelLength(voxelLength)
    , m_estimatedSurface(estimatedSurface)
    , m_tortuosityFactor(tortuosityFactor)
{
    loadField(fieldFile);
    // The file's extents drive every index below, so they must be the grid's.
    if (m_nx != poreGrid.nx() || m_ny != poreGrid.ny() || m_nz != poreGrid.nz())
        throw FileReadError(fileReadErrorText(
            fieldFile, QStringLiteral("extents %1 x %2 x %3").arg(m_nx).arg(m_ny).arg(m_nz),
            QStringLiteral("the structure's %1 x %2 x %3").arg(poreGrid.nx()).arg(poreGrid.ny()).arg(poreGrid.nz())));
    // The mask gets 0 where the grid holds 0 and 1 elsewhere; volumeIntegral() sums over the
    // zeros. The loop order z, y, x makes i the linear index of neighbour().
    const std::size_t n = m_potential.size();
    m_poreMask.resize(n);
    std::size_t i = 0;
    for (int z = 0; z < m_nz; ++z)
        for (int y = 0; y < m_ny; ++y)
            for (int x = 0; x < m_nx; ++x)
                m_poreMask[i++] = poreGrid.get(x, y, z) == 0 ? 0 : 1;
    computeGradients();
    countVoxelSurface();

    // Used for the log alone. faceWeight() forms its own quotient and treats a zero surface
    // separately.
    const double ratio = m_voxelSurface > 0.0 ? m_estimatedSurface / m_voxelSurface : 0.0;
    logDebug("Voxel surface area: %g\n", m_voxelSurface);
    logDebug("Lacuvar surface area: %g\n", m_estimatedSurface);
    logDebug("Tortuosity factor: %g\n", m_tortuosityFactor);
    logDebug("Sqrt(Tortuosity factor): %g\n", std::sqrt(m_tortuosityFactor));
    logDebug("Overall weigthing: %g\n", std::sqrt(m_tortuosityFactor) * ratio);
}

// Picks the format from the first bytes: a file beginning with "TufVersion" goes to loadTuf(), any
// other to loadRaw(). The file is closed again before either of them opens it.
void ViscousLengthEstimator::loadField(const QString& path)
{
    char head[251] = {};
    {
        FilePointer file(std::fopen(path.toLocal8Bit().constData(), "rb"));
        if (!file)
            throw FileOpenError(fileOpenErrorText(path));
        // At most 250 bytes go into 251, so the terminator fits, and a shorter file is still
        // terminated right after its data.
        const std::size_t got = std::fread(head, 1, 250, file.get());
        head[got] = '\0';
    }
    if (std::strncmp(head, "TufVersion", 10) == 0)
        loadTuf(path);
    else
        loadRaw(path);
}

// Takes the metadata from the header by key but the numbers from one stream, read straight
// through: first all potentials, then the jump records. The reads must keep this order.
void ViscousLengthEstimator::loadTuf(const QString& path)
{
    TufFile tuf(path);
    std::FILE* file = tuf.openTyped(TufFile::readMode, "HHT1");
    if (!file)
        throw FileOpenError(fileOpenErrorText(path, QString::fromStdString(tuf.getErrorMessage())));
    m_nx = tuf.getLong("Nx", 0);
    m_ny = tuf.getLong("Ny", 0);
    m_nz = tuf.getLong("Nz", 0);
    if (m_nx <= 0 || m_ny <= 0 || m_nz <= 0)
        throw FileReadError(fileReadErrorText(path, QStringLiteral("extents %1 x %2 x %3").arg(m_nx).arg(m_ny).arg(m_nz),
                                              QStringLiteral("positive extents")));
    // Widened before multiplying: 2000 x 2000 x 2000 is 8e9, beyond a 32-bit int.
    const std::size_t n = std::size_t(m_nx) * std::size_t(m_ny) * std::size_t(m_nz);
    m_potential.resize(n);
    // Any type text other than "double" means the values are read as float.
    const bool doubles = std::string(tuf.get("Image1:Types", "")) == "double";
    if (!(doubles ? readValues<double>(file, n, m_potential.data()) : readValues<float>(file, n, m_potential.data())))
        throw FileReadError(fileReadErrorText(path, QStringLiteral("fewer values"),
                                              QStringLiteral("%1 potential values").arg(n)));
    // The numeric entry takes precedence, and the text is consulted only when it is missing.
    if (tuf.contains("Info:Direction"))
        m_gradientDirection = tuf.getLong("Info:Direction", 2);
    else
        m_gradientDirection = directionFromText(tuf.get("GradientDirection", ""));
    if (m_gradientDirection < 0 || m_gradientDirection > 2)
        m_gradientDirection = 2;
    // Without these keys there are no jumps and the spacing is 1, so computeGradients() yields
    // plain differences.
    m_jumpCount = {tuf.getUInt("Info:NumberOfJumpsX", 0), tuf.getUInt("Info:NumberOfJumpsY", 0),
                   tuf.getUInt("Info:NumberOfJumpsZ", 0)};
    m_spacing = {tuf.getDouble("Info:DimensionlessBoxelX", 1.0), tuf.getDouble("Info:DimensionlessBoxelY", 1.0),
                 tuf.getDouble("Info:DimensionlessBoxelZ", 1.0)};
    const bool doubleJumps = std::string(tuf.get("Array1:Types", "")) == "int32,double";
    const std::size_t jumps = std::size_t(m_jumpCount[0]) + m_jumpCount[1] + m_jumpCount[2];
    m_jumpIndex.resize(jumps);
    m_jumpValue.resize(jumps);
    // A record is an int32 voxel index followed by its value. Reading the two separately avoids
    // any padding a struct would bring. On failure the message gives j, the number of complete
    // records before it.
    for (std::size_t j = 0; j < jumps; ++j) {
        std::int32_t index = 0;
        bool ok = std::fread(&index, sizeof index, 1, file) == 1;
        ok = ok && (doubleJumps ? readValues<double>(file, 1, &m_jumpValue[j]) : readValues<float>(file, 1, &m_jumpValue[j]));
        if (!ok)
            throw FileReadError(fileReadErrorText(path, QStringLiteral("%1 jump records").arg(j),
                                                  QStringLiteral("%1 jump records").arg(jumps)));
        m_jumpIndex[j] = index;
    }
    tuf.close();
}

// Binary layout: a 250-byte text header, the potentials as doubles, one direction byte, three
// int32 jump counts, three double spacings, then the jump records of an int32 and a double each.
void ViscousLengthEstimator::loadRaw(const QString& path)
{
    FilePointer file(std::fopen(path.toLocal8Bit().constData(), "rb"));
    if (!file)
        throw FileOpenError(fileOpenErrorText(path));
    char head[251] = {};
    if (std::fread(head, 1, 250, file.get()) != 250)
        throw FileReadError(fileReadErrorText(path, QStringLiteral("a shorter header"), QStringLiteral("250 bytes")));
    head[250] = '\0';
    char name[251] = {};
    unsigned nx = 0;
    unsigned ny = 0;
    unsigned nz = 0;
    // The width 250 keeps the name within its 251 bytes. All four items must be found, so a name
    // containing a blank is rejected.
    if (std::sscanf(head, "%250s nx=%u ny=%u nz=%u", name, &nx, &ny, &nz) != 4 || nx == 0 || ny == 0 || nz == 0)
        throw FileReadError(fileReadErrorText(path, QString::fromLatin1(head).left(60),
                                              QStringLiteral("a name and 'nx=.. ny=.. nz=..'")));
    m_nx = int(nx);
    m_ny = int(ny);
    m_nz = int(nz);
    const std::size_t n = std::size_t(nx) * ny * nz;
    m_potential.resize(n);
    unsigned char direction = 2;
    std::int32_t counts[3] = {};
    // Each step runs only if the ones before it succeeded, so one check after the chain covers
    // them all.
    bool ok = readValues<double>(file.get(), n, m_potential.data());
    ok = ok && std::fread(&direction, 1, 1, file.get()) == 1;
    ok = ok && std::fread(counts, sizeof(std::int32_t), 3, file.get()) == 3;
    ok = ok && readValues<double>(file.get(), 3, m_spacing.data());
    // Negative counts have to be refused before the conversion to unsigned below, where -1 would
    // turn into 4294967295 records.
    if (!ok || counts[0] < 0 || counts[1] < 0 || counts[2] < 0)
        throw FileReadError(fileReadErrorText(path, QStringLiteral("a truncated or damaged file"),
                                              QStringLiteral("%1 potential values, direction, jump counts and "
                                                             "spacings").arg(n)));
    m_gradientDirection = direction <= 2 ? direction : 2;
    m_jumpCount = {std::uint32_t(counts[0]), std::uint32_t(counts[1]), std::uint32_t(counts[2])};
    const std::size_t jumps = std::size_t(m_jumpCount[0]) + m_jumpCount[1] + m_jumpCount[2];
    m_jumpIndex.resize(jumps);
    m_jumpValue.resize(jumps);
    for (std::size_t j = 0; j < jumps; ++j) {
        if (std::fread(&m_jumpIndex[j], sizeof(std::int32_t), 1, file.get()) != 1
            || std::fread(&m_jumpValue[j], sizeof(double), 1, file.get()) != 1)
            throw FileReadError(fileReadErrorText(path, QStringLiteral("%1 jump records").arg(j),
                                                  QStringLiteral("%1 jump records").arg(jumps)));
    }
}

// Linear index of the voxel step places along axis, wrapping around at the borders. Adding n
// before the remainder keeps it from going negative: from x = 0 with step -1 and 10 voxels, (0 - 1
// + 10) % 10 is 9. In a 10 x 5 grid, voxel (3, 2, 1) has index (5 * 1 + 2) * 10 + 3 = 73.
std::int64_t ViscousLengthEstimator::neighbour(int x, int y, int z, int axis, int step) const
{
    int c[3] = {x, y, z};
    const int n[3] = {m_nx, m_ny, m_nz};
    c[axis] = (c[axis] + step + n[axis]) % n[axis];
    return (std::int64_t(m_ny) * c[2] + c[1]) * m_nx + c[0];
}

// Stores two gradients for the face between each voxel and its upper neighbour on every axis. They
// differ only where a jump record names the voxel: m_upper holds the value surfaceIntegral() uses
// for the voxel itself, m_lower the one it uses for the neighbour above. With g = 1 and a jump of
// 0.4 they are 1.2 and 0.8.
void ViscousLengthEstimator::computeGradients()
{
    const std::size_t n = m_potential.size();
    for (int a = 0; a < 3; ++a) {
        m_upper[std::size_t(a)].assign(n, 0.0);
        m_lower[std::size_t(a)].assign(n, 0.0);
    }
    // Each axis walks its own segment of the jump records: X first, then Y, Z.
    std::array<std::size_t, 3> first{0, m_jumpCount[0], std::size_t(m_jumpCount[0]) + m_jumpCount[1]};
    // Counts of 4, 2 and 3 put the segments at 0, 4 and 6. Each cursor only moves forward, so the
    // records of an axis must be sorted by ascending voxel index.
    std::array<std::size_t, 3> cursor = first;
    const int extent[3] = {m_nx, m_ny, m_nz};
    std::int64_t i = 0;
    for (int z = 0; z < m_nz; ++z)
        for (int y = 0; y < m_ny; ++y)
            for (int x = 0; x < m_nx; ++x, ++i) {
                const int coordinate[3] = {x, y, z};
                for (int a = 0; a < 3; ++a) {
                    const std::size_t s = std::size_t(a);
                    double g = (m_potential[std::size_t(neighbour(x, y, z, a, 1))] - m_potential[std::size_t(i)])
                               / m_spacing[s];
                    // The imposed drop comes back across the periodic seam.
                    if (coordinate[a] == extent[a] - 1 && m_gradientDirection == a)
                        g += extent[a];
                    double upper = g;
                    double lower = g;
                    const std::size_t last = first[s] + m_jumpCount[s];
                    // The count is tested first, because an axis without records has no element to
                    // look at.
                    if (m_jumpCount[s] > 0 && m_jumpIndex[cursor[s]] == i) {
                        upper += 0.5 * m_jumpValue[cursor[s]];
                        lower -= 0.5 * m_jumpValue[cursor[s]];
                        // The cursor stops on the axis's last record and so never enters the next
                        // segment. As i only grows, that record cannot match twice.
                        if (cursor[s] + 1 < last)
                            ++cursor[s];
                    }
                    m_upper[s][std::size_t(i)] = upper;
                    m_lower[s][std::size_t(i)] = lower;
                }
            }
}

// Counts faces from the side where isPore() is false, so each face between the two kinds of voxel
// is found once. Neighbours wrap around, hence faces across the grid border count too. An isolated
// voxel has 6 faces; with a voxel length of 2 that makes an area of 24.
void ViscousLengthEstimator::countVoxelSurface()
{
    std::uint64_t faces = 0;
    std::int64_t i = 0;
    for (int z = 0; z < m_nz; ++z)
        for (int y = 0; y < m_ny; ++y)
            for (int x = 0; x < m_nx; ++x, ++i) {
                if (isPore(i))
                    continue;
                for (int a = 0; a < 3; ++a)
                    for (int step : {-1, 1})
                        faces += isPore(neighbour(x, y, z, a, step)) ? 1 : 0;
            }
    m_voxelSurface = m_voxelLength * m_voxelLength * double(faces);
}

// Area given to one voxel face in surfaceIntegral(). Over all faces the weights add up to the
// estimated surface times the root of the tortuosity factor, instead of the staircase area. With
// factor 4, length 1, estimate 75 and voxel surface 100, a face weighs 2 * 75 / 100 = 1.5.
double ViscousLengthEstimator::faceWeight() const
{
    const double h2 = m_voxelLength * m_voxelLength;
    // Avoids dividing by zero. Without faces the weight is never applied.
    if (m_voxelSurface == 0.0)
        return h2;
    return std::sqrt(m_tortuosityFactor) * h2 * m_estimatedSurface / m_voxelSurface;
}

double ViscousLengthEstimator::volumeIntegral() const
{
    double sum = 0.0;
    for (std::size_t i = 0; i < m_potential.size(); ++i)
        if (m_poreMask[i] == 0)
            sum += m_upper[0][i] * m_upper[0][i] + m_upper[1][i] * m_upper[1][i] + m_upper[2][i] * m_upper[2][i];
    // An average over all voxels of the grid, not just the summed ones. Dividing by one extent at
    // a time stays in double and never forms an int product that could overflow.
    logDebug("Average velocity sqared (vcl) = %g\n", sum / m_nz / m_ny / m_nx);
    return m_voxelLength * m_voxelLength * m_voxelLength * sum;
}

// Visits the same faces as countVoxelSurface(), which is what makes the weights of faceWeight()
// add up. At each face it takes the pore voxel p and adds the squared gradient along the two axes
// lying in the face.
double ViscousLengthEstimator::surfaceIntegral() const
{
    const double w = faceWeight();
    double sum = 0.0;
    std::int64_t i = 0;
    for (int z = 0; z < m_nz; ++z)
        for (int y = 0; y < m_ny; ++y)
            for (int x = 0; x < m_nx; ++x, ++i) {
                if (isPore(i))
                    continue;
                for (int normal = 0; normal < 3; ++normal)
                    for (int step : {-1, 1}) {
                        const std::int64_t p = neighbour(x, y, z, normal, step);
                        if (!isPore(p))
                            continue;
                        // Reverses neighbour(): in a 10 x 5 grid, 73 gives x = 3, y = 7 % 5 = 2
                        // and z = 73 / 50 = 1.
                        const int pc[3] = {int(p % m_nx), int((p / m_nx) % m_ny), int(p / (std::int64_t(m_nx) * m_ny))};
                        for (int t = 0; t < 3; ++t) {
                            if (t == normal)
                                continue;
                            const std::size_t s = std::size_t(t);
                            // m_upper at p belongs to the face between p and above, m_lower at
                            // below to the face between below and p. Both are thus the values on
                            // p's own side.
                            const std::int64_t below = neighbour(pc[0], pc[1], pc[2], t, -1);
                            const std::int64_t above = neighbour(pc[0], pc[1], pc[2], t, 1);
                            const bool belowPore = isPore(below);
                            const bool abovePore = isPore(above);
                            double e;
                            // If just one of the two neighbours is pore, the gradient towards that
                            // one is used alone; if both or neither are, the two are averaged.
                            if (!belowPore && abovePore)
                                e = m_upper[s][std::size_t(p)];
                            else if (belowPore && !abovePore)
                                e = m_lower[s][std::size_t(below)];
                            else
                                e = 0.5 * (m_upper[s][std::size_t(p)] + m_lower[s][std::size_t(below)]);
                            sum += w * e * e;
                        }
                    }
            }
    return sum;
}

// Twice the volume integral over the surface integral. The first scales with the cube of the voxel
// length and the second with an area, so the quotient is a length: 6 and 4 give 3.
std::optional<double> ViscousLengthEstimator::viscousLength() const
{
    const double volume = volumeIntegral();
    const double surface = surfaceIntegral();
    logDebug("Volume integral (vcl) = %g\n", volume);
    logDebug("Surface integral (vcl) = %g\n", surface);
    // The sum is zero when there are no faces or the gradient along them vanishes. The caller then
    // gets an empty optional instead of a division by zero.
    if (surface == 0.0)
        return std::nullopt;
    const double length = 2.0 * volume / surface;
    logDebug("Viscous char. length = %g\n", length);
    return length;
}

}  // namespace tessaro::Sonivar
