/*
 * Loads per-voxel components from VTI, legacy VTK, zur and tsj files into the solver's slab
 * layout, resamples them to a structure's grid and hands them to data writers. The readers parse
 * and check the header, set the extents, then copy the voxels of this process's x slab. The
 * extents must come first, because the slab bounds are taken from the layout they set up. The load
 * functions copy the source into the deck's folder and then call the matching read function.
 * Failed checks end in fatalInputError, and the code after those calls counts on not being
 * reached.
 */
#include "tools/fftsolver/images/ExternalDataImage.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageReader.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/kernels/ResamplingKernels.h"
#include "tools/fftsolver/output/DataWriter.h"
#include "tools/fftsolver/output/HeaderText.h"
#include "tools/fftsolver/output/VtiReader.h"
#include "tools/fftsolver/output/ZurWriter.h"

#include <boost/rational.hpp>

#include <bit>
#include <cstring>
#include <fstream>
#include <numeric>
#include <sstream>
#include <vector>

namespace tessaro::fft {

namespace {

// The component list 0, 1, ..., count - 1.
std::vector<std::uint32_t> allComponents(std::uint64_t count)
{
    std::vector<std::uint32_t> list(count);
    std::iota(list.begin(), list.end(), 0u);
    return list;
}

}  // namespace

ExternalDataImage::ExternalDataImage(const std::string& label)
    : FFTImage(label)
{
}

void ExternalDataImage::setExtents(std::uint64_t components, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    m_globalNx = nx;
    m_globalNy = ny;
    m_globalNz = nz;
    setupLayout(components, nx, ny, nz);
}

void ExternalDataImage::readVti(const std::string& path)
{
    VtiReader reader(path);
    if (reader.arrays().empty())
        fatalInputError("The VTI file " + reader.fileName() + " holds no data array.");
    const VtiReader::DataArrayInfo info = reader.arrays().front();
    reader.selectArray(info);
    const auto& e = reader.wholeExtent();
    // The whole extent holds a first and last point index per axis, so the differences count
    // cells: 0 to 10 is 10 voxels.
    const std::uint64_t nx = e[1] - e[0], ny = e[3] - e[2], nz = e[5] - e[4];
    setExtents(info.components, nx, ny, nz);
    reader.copyToImage(*this, getSlabStartX(), getSlabEndX(), 0, ny, 0, nz, allComponents(info.components));
}

void ExternalDataImage::readVtk(const std::string& path)
{
    if (mpiSize() > 1)
        fatalInputError("Cannot load a VTK file with more than one MPI process");
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        fatalInputError(path + " can not be opened ");
    auto damaged = [&path](const std::string& why) {
        fatalInputError("The VTK file " + path + " can not be read: " + why + ".");
    };
    std::string line, word;
    // Skips the four opening lines of a legacy VTK file: version, title, encoding and dataset
    // type.
    for (int i = 0; i < 4; ++i)
        std::getline(in, line);
    long long d[3] = {0, 0, 0};
    double ignored = 0.0;
    in >> word >> d[0] >> d[1] >> d[2];
    if (word != "DIMENSIONS")
        damaged("DIMENSIONS is missing");
    // Steps over the ORIGIN and SPACING lines; their values do not enter the field.
    for (int i = 0; i < 2; ++i)
        in >> word >> ignored >> ignored >> ignored;
    std::string keyword, kind, name, type;
    long long count = 0;
    in >> keyword >> count;
    std::getline(in, line);
    in >> kind >> name >> type;
    // Consumes the rest of the VECTORS line with its newline. The binary values begin at the very
    // next byte, so without this every value would be read shifted.
    std::getline(in, line);
    // One test covers the whole header, because a failed stream stays failed through the later
    // reads.
    if (!in)
        damaged("its header is incomplete");
    // DIMENSIONS counts points, and an axis needs two points to enclose one voxel.
    if (d[0] < 2 || d[1] < 2 || d[2] < 2)
        damaged("its DIMENSIONS are not all at least 2");
    if (keyword != "POINT_DATA" && keyword != "CELL_DATA")
        damaged("it holds neither POINT_DATA nor CELL_DATA");
    if (kind != "VECTORS")
        damaged("its data are not VECTORS");
    const std::size_t size = type == "float" ? 4 : type == "double" ? 8 : 0;
    if (size == 0)
        damaged("the value type " + type + " is neither float nor double");
    const bool points = keyword == "POINT_DATA";
    const std::uint64_t nx = std::uint64_t(d[0] - 1), ny = std::uint64_t(d[1] - 1), nz = std::uint64_t(d[2] - 1);
    // The f extents count the vectors stored in the file, the n extents the voxels kept.
    // DIMENSIONS 5 4 3 gives 4 x 3 x 2 voxels, with 60 vectors for point data and 24 for cell
    // data.
    const std::uint64_t fx = points ? nx + 1 : nx, fy = points ? ny + 1 : ny, fz = points ? nz + 1 : nz;
    // A negative count turns into a huge unsigned number and fails this comparison too.
    if (std::uint64_t(count) != fx * fy * fz)
        damaged("its data count " + std::to_string(count) + " is not " + std::to_string(fx * fy * fz));

    setExtents(3, nx, ny, nz);
    std::vector<unsigned char> row(fx * 3 * size);
    for (std::uint64_t z = 0; z < fz; ++z)
        for (std::uint64_t y = 0; y < fy; ++y) {
            in.read(reinterpret_cast<char*>(row.data()), std::streamsize(row.size()));
            if (!in)
                damaged("it ends before its " + std::to_string(fx * fy * fz) + " vectors");
            // The surplus last layer or row of point data is dropped only after it has been read,
            // so the stream stays in step with y and z. The surplus point along x falls away
            // because the slab ends at nx.
            if (z >= nz || y >= ny)
                continue;
            for (std::uint64_t x = getSlabStartX(); x < getSlabEndX(); ++x)
                for (std::uint64_t c = 0; c < 3; ++c) {
                    // Legacy VTK stores big-endian.
                    unsigned char bytes[8];
                    const unsigned char* v = row.data() + (3 * x + c) * size;
                    // On a little-endian machine the bytes are reversed within each value, so that
                    // the memcpy below yields a native float or double.
                    for (std::size_t b = 0; b < size; ++b)
                        bytes[b] = std::endian::native == std::endian::big ? v[b] : v[size - 1 - b];
                    double value = 0.0;
                    if (size == 4) {
                        float f = 0.0f;
                        std::memcpy(&f, bytes, 4);
                        value = f;
                    } else {
                        std::memcpy(&value, bytes, 8);
                    }
                    at(c, x, y, z) = value;
                }
        }
}

void ExternalDataImage::readTqf(const std::string& path)
{
    TufFile tuf{std::string(path)};
    if (!tuf.openTyped(TufFile::readMode, "zur1"))
        fatalInputError("The external data file " + path + " can not be read: " + tuf.getErrorMessage());
    // One record is three doubles with no gap, which lets the reader fill a plain double array
    // with the components interleaved.
    TufStructArray vector(3 * sizeof(double));
    for (const char* name : {"VolumeForceDensityX", "VolumeForceDensityY", "VolumeForceDensityZ"})
        vector.addField<double>(name, "GPa");
    try {
        auto reader = tuf.makeImageReader(1, {vector});  // images count from 1
        std::uint64_t nx = 0, ny = 0, nz = 0;
        reader->getHeaderDimensions(nx, ny, nz);
        // Each process reads the whole field and keeps only its own slab, so the buffer has the
        // global size whatever the number of processes.
        std::vector<double> values(3 * nx * ny * nz);
        if (reader->read({values.data()}) != nx * ny * nz)
            fatalInputError("The external data file " + path + " ends before its " + std::to_string(nx * ny * nz)
                            + " voxels.");
        setExtents(3, nx, ny, nz);
        // The counter advances in the x loop's header, so it also moves past voxels outside the
        // slab. With nx = 4, voxel (1, 2, 0) has k = 9 and its y component is values[28].
        std::uint64_t k = 0;  // x fastest in the file
        for (std::uint64_t z = 0; z < nz; ++z)
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t x = 0; x < nx; ++x, ++k)
                    if (x >= getSlabStartX() && x < getSlabEndX())
                        for (std::uint64_t c = 0; c < 3; ++c)
                            at(c, x, y, z) = values[3 * k + c];
    } catch (const std::runtime_error& e) {
        fatalInputError("The external data file " + path + " can not be read: " + e.what());
    }
    tuf.close();
}

void ExternalDataImage::addDataToFile(DataWriter& writer, std::function<void()> beforeWrite,
                                      std::function<void()> afterWrite)
{
    std::vector<std::uint32_t> components(getComponents());
    std::iota(components.begin(), components.end(), 0u);
    // The callback holds this image by pointer, so the image must stay alive, with its data in
    // place, for as long as the writer may call it.
    writer.addField<double>(
        "ExternalForce", std::move(beforeWrite), std::move(afterWrite),
        [this](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
               double* out) {
            for (std::uint64_t c = 0; c < getComponents(); ++c)
                out[c] = at(c, x, y, z);
        },
        components, "", "");
}

// Needs at least three components, since exactly three are read per voxel. The names and the unit
// GPa match the fields readTqf asks for, so a change here has to be made there as well.
void ExternalDataImage::saveTQF(const std::string& fileName, double voxelLength)
{
    ZurWriter writer(fileName, voxelLength, getGlobalExtentX(), getExtentY(), realSizeZ());
    writer.addField<double>(
        "VolumeForceDensity", nullptr, nullptr,
        [this](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
               double* out) {
            for (std::uint64_t c = 0; c < 3; ++c)
                out[c] = at(c, x, y, z);
        },
        {0, 1, 2}, "GPa,GPa,GPa", "VolumeForceDensityX,VolumeForceDensityY,VolumeForceDensityZ");
    writer.announceExport();
}

void ExternalDataImage::allocateScaledSlab(std::uint64_t components, std::uint64_t nx, std::uint64_t ny,
                                           std::uint64_t nz, std::uint64_t structureNx)
{
    m_scaledNx = nx;
    m_scaledNy = ny;
    m_scaledNz = nz;
    // The plain layout already splits nx planes the way the structure is split, so no scaled slab
    // is needed.
    if (structureNx == 0 || structureNx == nx) {
        setExtents(components, nx, ny, nz);
        return;
    }
    std::uint64_t sizes[1] = {structureNx};
    std::uint64_t lo = 0, hi = 0;
    localSlabRange(sizes, &lo, &hi);
    // Source planes per structure plane. For nx = 10 and 4 structure planes this is 5/2, so a
    // structure slab [1, 3) needs source planes [2, 8). Rounding outward keeps partly covered
    // planes, and neighbouring processes may therefore hold the same plane.
    const kernels::Fraction q(nx, structureNx);
    const std::uint64_t start = kernels::floorOf(lo, q);
    const std::uint64_t end = std::min(nx, kernels::ceilOf(hi, q));
    m_globalNx = nx;
    m_globalNy = ny;
    m_globalNz = nz;
    // The storage is sized for exactly nz values along z, and the real z extent is set to nz to
    // match. The slab is set last, with the global nx, so that voxels are still addressed by their
    // global x.
    resizeLayout(components, end - start, ny, nz, components * (end - start) * ny * nz);
    std::fill(data(), data() + size(), 0.0);
    setRealExtentZ(nz);
    setSlab(nx, start, end);
}

// This field's slab must cover the structure's slab, which allocateScaledSlab arranges when given
// the structure's x extent. The target must be a different image, because it is laid out anew
// before the source is read.
void ExternalDataImage::resampleToGeometry(const ColorImage<unsigned char>& structure, ExternalDataImage& target)
{
    const std::uint64_t gx = structure.getGlobalExtentX(), gy = structure.getGlobalExtentY(),
                        gz = structure.getGlobalExtentZ();
    // Source cells per structure voxel along each axis. With 10 cells on 4 voxels the ratio is
    // 5/2, so voxel 0 averages cells 0 and 1 fully and half of cell 2, divided by 2.5.
    const std::array<kernels::Fraction, 3> ratios{kernels::Fraction(getGlobalExtentX(), gx),
                                                  kernels::Fraction(getExtentY(), gy),
                                                  kernels::Fraction(realSizeZ(), gz)};
    target.setExtents(getComponents(), gx, gy, gz);
    FieldView source = fieldView();
    // Taken after setExtents, so that the view describes the target's new layout.
    const FieldView out = target.fieldView();
    kernels::FFTImage::overlapAverageKernel(source, out, gy, gz, ratios);
}

namespace {

// Builds the type list expected for a uniform image: "float" with 3 entries gives
// "float,float,float". Zero entries still give the single word.
std::string repeatedType(const char* word, int entries)
{
    std::string list = word;
    for (int i = 1; i < entries; ++i)
        list += std::string(",") + word;
    return list;
}

// A source that does not open is refused rather than skipped: reading
// whatever an earlier run left under the staged name would load a stale field.
void stage(const std::string& source, const std::string& target)
{
    if (!copyFile(source, target))
        fatalInputError("File " + source + " can not be opened");
}

}  // namespace

void ExternalDataImage::loadFromTsj(const std::string& fileName, const std::string& deckFolder,
                                    std::uint64_t structureNx)
{
    // The name is appended directly, so deckFolder has to end with a separator.
    const std::string staged = deckFolder + fileNameOf(fileName);
    stage(makeAbsolutePath(deckFolder, fileName), staged);
    readFromTsj(staged, structureNx);
}

void ExternalDataImage::readFromTsj(const std::string& path, std::uint64_t structureNx)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        fatalInputError("File " + path + " can not be opened");
    const KeyValueHeader header = readKeyValueHeader(
        file, [](const std::string& text) { return static_cast<std::uint64_t>(std::strtoull(text.c_str(), nullptr, 10)); });
    const std::uint64_t headerLength = header.length;
    auto lookup = [&](const std::string& key) {
        if (const std::string* value = header.find(key))
            return *value;
        fatalInputError("Keyword " + key + " not found in the header");
    };
    const long long nx = std::atoll(lookup("Nx").c_str());
    const long long ny = std::atoll(lookup("Ny").c_str());
    const long long nz = std::atoll(lookup("Nz").c_str());
    const int components = std::atoi(lookup("EntriesOfImages").c_str());
    const std::string types = lookup("Image1:Types");
    // Signs are tested before the casts to unsigned, where -1 would become an enormous extent.
    if (nx < 0 || ny < 0 || nz < 0 || components < 0)
        fatalInputError("File " + path + " is too short");

    // Bytes per value. The list must repeat one type for all components; a mixed list such as
    // "float,double" matches none of the cases and is refused.
    std::size_t bytes = 0;
    if (types == repeatedType("float", components))
        bytes = 4;
    else if (types == repeatedType("double", components))
        bytes = 8;
    else if (types == repeatedType("quadruple", components))
        bytes = 16;
    else
        fatalInputError("unknown data type in tsj file: " + types);
    // The counts must describe data the file holds before they size the
    // field: a damaged header would otherwise allocate without bound.
    file.clear();
    file.seekg(0, std::ios::end);
    const std::streamoff fileSize = file.tellg();
    // The product starts from the value size: 10 x 10 x 10 voxels with 3 floats need 12000 bytes,
    // so with a 512-byte header the file must have at least 12512. A product beyond 64 bits is
    // reported as too short, since no file could hold it.
    std::uint64_t dataBytes = bytes;
    for (const std::uint64_t factor :
         {std::uint64_t(nx), std::uint64_t(ny), std::uint64_t(nz), std::uint64_t(components)})
        if (__builtin_mul_overflow(dataBytes, factor, &dataBytes))
            fatalInputError("File " + path + " is too short");
    // The header length is compared first, so the subtraction that follows can not wrap below
    // zero. Extra bytes after the data are accepted.
    if (fileSize < 0 || headerLength > std::uint64_t(fileSize) || dataBytes > std::uint64_t(fileSize) - headerLength)
        fatalInputError("File " + path + " is too short");
    allocateScaledSlab(std::uint64_t(components), std::uint64_t(nx), std::uint64_t(ny), std::uint64_t(nz),
                       structureNx);

    file.clear();
    file.seekg(static_cast<std::streamoff>(headerLength));
    std::vector<unsigned char> row(std::size_t(nx) * std::size_t(components) * bytes);
    for (long long z = 0; z < nz; ++z)
        for (long long y = 0; y < ny; ++y) {
            // Whole rows are read even if the slab needs only part of them, which keeps the file
            // position in step. With zero voxels along x or zero components the row is empty and
            // nothing is read.
            if (!row.empty() && !file.read(reinterpret_cast<char*>(row.data()), std::streamsize(row.size())))
                fatalInputError("File " + path + " is too short");
            for (std::uint64_t x = getSlabStartX(); x < getSlabEndX(); ++x)
                for (int c = 0; c < components; ++c) {
                    // Components are innermost: with 3 float components, x = 2 and c = 1 start at
                    // byte (2 * 3 + 1) * 4 = 28. The memcpy calls below avoid any demand on
                    // alignment, and the bytes are taken in the machine's own order.
                    const unsigned char* p = row.data() + (x * std::uint64_t(components) + std::uint64_t(c)) * bytes;
                    double v = 0.0;
                    if (bytes == 4) {
                        float f;
                        std::memcpy(&f, p, 4);
                        v = f;
                    } else if (bytes == 8) {
                        std::memcpy(&v, p, 8);
                    } else {
                        __float128 q;
                        std::memcpy(&q, p, 16);
                        v = static_cast<double>(q);
                    }
                    at(std::uint64_t(c), x, std::uint64_t(y), std::uint64_t(z)) = v;
                }
        }
}

void ExternalDataImage::loadFromVti(const std::string& fileName, const std::string& deckFolder,
                                    const std::string& arrayName, std::uint64_t structureNx)
{
    // The source is opened where it lies, so a .pvti finds its pieces beside
    // it; master and pieces are then staged under their base names and the
    // staged copy is read.
    std::string staged;
    {
        VtiReader source(makeAbsolutePath(deckFolder, fileName));
        staged = deckFolder + fileNameOf(source.fileName());
        // Only rank 0 copies, so that processes do not write the same files at once. The others
        // open the source just to work out the staged name.
        if (mpiRank() == 0) {
            stage(source.fileName(), staged);
            // Pieces go where the staged master looks for them.
            const std::string sourceFolder = directoryOf(source.fileName());
            // Pieces without a reader are passed over. The part of a piece's name after the
            // master's folder is kept, so a piece in a subfolder is staged under that same
            // subfolder.
            for (const auto& piece : source.pieces())
                if (piece.reader)
                    stage(piece.reader->fileName(),
                          deckFolder + piece.reader->fileName().substr(sourceFolder.size()));
        }
    }
    // Holds the other ranks until rank 0 has finished copying; otherwise they could open a staged
    // file that is absent or half written.
    mpiBarrier(0);
    readFromVti(staged, arrayName, structureNx);
}

void ExternalDataImage::readFromVti(const std::string& path, const std::string& arrayName, std::uint64_t structureNx)
{
    VtiReader reader(path);
    // The field has to be read before selected() is asked for its component count, which sizes the
    // slab below.
    reader.readField(arrayName);
    const auto& e = reader.wholeExtent();
    const std::uint64_t nx = e[1] - e[0], ny = e[3] - e[2], nz = e[5] - e[4];
    const std::uint64_t components = reader.selected().components;
    allocateScaledSlab(components, nx, ny, nz, structureNx);
    reader.copyToImage(*this, getSlabStartX(), getSlabEndX(), 0, ny, 0, nz, allComponents(components));
}

}  // namespace tessaro::fft
