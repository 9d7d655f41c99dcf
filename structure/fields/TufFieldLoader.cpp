/*
 * Loads the images of a TUF container as VolumeFields and derives the fields that are not stored
 * as columns: vector norms, orientation axes and the distance to the pore-solid surface.
 * loadTufFields checks the header, settles the structure with the host and fills two parallel
 * queues, the component names and whether each is wanted. loadTufImage then runs once per image in
 * file order and takes its share from the front of both queues, so an image that took too few or
 * too many would shift all later ones. An entry left over stands for the distance field. The two
 * loaders built on top hand the list to the host, slot by slot.
 */
#include "structure/fields/TufFieldLoader.h"

#include "structure/fields/FieldFileLimits.h"
#include "structure/fields/FieldValues.h"
#include "structure/fields/VolumeField.h"
#include "structure/fields/VolumeFieldComponents.h"
#include "structure/fields/VolumeFieldLoad.h"

#include "core/TSTufLib/TUFOperationCancelled.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageReader.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/predicates/Functor.h"
#include "structure/grid/VG.h"
#include "structure/objects/TadGeometry.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <deque>

namespace tessaro {

namespace {

// A text that is not listed, an empty one included, counts as CORNER.
int gridTypeOfText(const std::string& text)
{
    if (text == "center")
        return VolumeField::CENTERED;
    if (text == "left" || text == "bottom" || text == "front")
        return VolumeField::STAGGERED;
    return VolumeField::CORNER;
}

// Every other text, an empty one included, gives 2, the z axis.
int directionOfText(const std::string& text)
{
    if (text == "x" || text == "x+" || text == "LeftToRightX")
        return 0;
    if (text == "y" || text == "y+" || text == "FrontToBackY")
        return 1;
    return 2;
}

// The numeric "Info:FlowDirection" wins over the texts. Among these the last key present decides:
// FlowDirection "x" together with LoadCase "y" gives 1.
int mainDirectionOf(const StringMap& header)
{
    if (header.contains("Info:FlowDirection"))
        return header.getLong("Info:FlowDirection", 2);
    std::string text;
    for (const char* key : {"FlowDirection", "ComputationDirection", "GradientDirection", "LoadCase"}) {
        if (header.contains(key))
            text = header.get(key, "");
    }
    return directionOfText(text);
}

std::string lowerCase(std::string text)
{
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Both hold one entry per component of the whole file in the same order and have to be popped in
// step.
struct Queues
{
    std::deque<QString> names;
    std::deque<bool> flags;
};

// One image (index i from 0) of the open container: its wanted fields are
// appended to fields, the names and flags it owns are taken from the queues.
void loadTufImage(VolumeFieldLoadParameters& cmd, TufFile& file, int i, const std::vector<int>& entries,
                  const std::vector<std::string>& imageNames, std::uint64_t fileSize, VolumeFieldList& fields,
                  Queues& queues)
{
    const int number = i + 1;
    // Number of columns stored in the image; 0 when the list is too short.
    const int e = static_cast<std::size_t>(i) < entries.size() ? entries[i] : 0;
    const QStringList logical = imageComponentNames(file, number, listItem(imageNames, i), e);
    if (logical.isEmpty())
        return;
    // Must stay before pushPrefix, since the keys are looked up under the current prefix.
    const std::array<int, 3> bcs = readBoundaryConditions(file);

    file.pushPrefix("Image" + std::to_string(number));
    const std::vector<std::string> names = file.getStringVector("Names");
    const std::string meaning = file.get("Meaning", "unknown");
    const std::vector<std::string> grids = file.getStringVector("Grids");
    const std::vector<std::string> units = file.getStringVector("Units");
    const std::string order = lowerCase(file.get("Order", "")) == "field" ? "field" : "position";
    file.popPrefix();
    logDebug("Image %d meaning = %s.\n", number, meaning.c_str());
    logDebug("Image %d order = %s.\n", number, order.c_str());

    // All columns must share the grid type of the first, because the fields read from the file are
    // created with this one type.
    const int gridType = gridTypeOfText(listItem(grids, 0));
    for (int k = 1; k < e; ++k) {
        if (gridTypeOfText(listItem(grids, k)) != gridType)
            throw VolumeFieldLoadError("grid types in .tuf image are different - this is not supported at the moment!");
    }
    const bool isVector = e == 3 && meaning == "vector";
    const bool isOrientation = e == 3 && meaning == "orientation";
    // Can exceed e: the code below uses 4 components for a vector (norm last) and 7 for an
    // orientation (three angles, then four derived fields).
    const int n = static_cast<int>(logical.size());
    std::vector<bool> flags(n);
    bool any = false;
    for (int k = 0; k < n; ++k) {
        flags[k] = queues.flags.front();
        queues.flags.pop_front();
        any = any || flags[k];
    }
    // With nothing wanted the names must still be removed, or the next image would take them.
    if (!any) {
        for (int k = 0; k < n; ++k)
            queues.names.pop_front();
        return;
    }
    // Any of the principal-axis fields needs the axes computed.
    const bool wantsAxes = isOrientation && std::any_of(flags.begin() + 3, flags.end(), [](bool f) { return f; });

    // At least one byte per value of every column must be in the file before
    // the header's counts drive an allocation.
    const std::int64_t cellCount = std::int64_t(cmd.nx) * cmd.ny * cmd.nz;
    if (static_cast<std::uint64_t>(cellCount) > fileSize)
        throw std::runtime_error("Image " + std::to_string(number) + " is larger than the file.");

    // Slot k belongs to component k; a null slot is neither read nor derived.
    std::vector<std::unique_ptr<VolumeField>> created(static_cast<std::size_t>(n));
    // The norm needs all three components, so they are created even if the user did not ask for
    // them; the last loop drops the extra ones. The norm is centred whatever the grid of the
    // components.
    if (isVector && flags[3]) {
        logDebug("user wants norm field\n");
        for (int k = 0; k < 3; ++k)
            created[k] = std::make_unique<VolumeField>(cmd.nx, cmd.ny, cmd.nz, gridType);
        created[3] = std::make_unique<VolumeField>(cmd.nx, cmd.ny, cmd.nz, VolumeField::CENTERED);
    } else if (wantsAxes) {
        // All three angles are needed to compute the axes, wanted or not.
        logDebug("user wants orientation field\n");
        for (int k = 0; k < 7; ++k)
            created[k] = std::make_unique<VolumeField>(cmd.nx, cmd.ny, cmd.nz, gridType);
    } else {
        for (int k = 0; k < n; ++k) {
            if (flags[k])
                created[k] = std::make_unique<VolumeField>(cmd.nx, cmd.ny, cmd.nz, gridType);
        }
    }

    std::vector<TufStructArray> columns;
    TufBase::PointerList pointers;
    // Only the first e components are columns of the file. Columns and pointers are filled
    // together so that entry j of one belongs to entry j of the other.
    for (int k = 0; k < e; ++k) {
        if (!created[k])
            continue;
        TufStructArray column(sizeof(float));
        column.addField_internal(0, names[k], listItem(units, k), TufConvert::typeIndexOf<float>());
        columns.push_back(std::move(column));
        pointers.push_back(created[k]->values.get());
    }
    if (!columns.empty()) {
        ProgressScope progress(QStringLiteral("Reading image ") + QString::number(number), 100);
        std::shared_ptr<TufImageReader> reader;
        // The prefix and the missing-key setting are reset on the failing way too, before the
        // exception goes on.
        try {
            reader = file.makeImageReader(number, columns);
        } catch (...) {
            file.setThrowOnMissing(false);
            file.setPrefix("");
            throw;
        }
        file.setThrowOnMissing(false);
        file.setPrefix("");
        // Has to precede the read, which gets bare pointers to memory for f->count values. A
        // centred norm beside staggered components has another count and is left out.
        for (const auto& f : created) {
            if (f && f->gridType == gridType && reader->numberOfElements() != static_cast<std::uint64_t>(f->count))
                throw std::runtime_error("Image " + std::to_string(number) + " holds "
                                         + std::to_string(reader->numberOfElements()) + " values, expected "
                                         + std::to_string(f->count) + ".");
        }
        // Lives until the read ends, as the callback writes the progress into it and returns false
        // once the user cancels.
        std::uint64_t counter = 0;
        reader->read(pointers, [&counter](std::uint64_t done) { return progressCallback(counter, done); });
    }

    const int d = mainDirectionOf(file);
    // Covers the stored columns only; a norm gets no conditions from the file.
    for (int k = 0; k < e; ++k) {
        if (created[k])
            created[k]->setBoundaryConditions(bcs);
    }
    if (isVector) {
        for (int k = 0; k < 4; ++k) {
            if (!created[k])
                continue;
            // The norm takes the unit of the first component. Components are numbered 1 to 3, the
            // norm 4.
            created[k]->setUnit(QString::fromStdString(listItem(units, k == 3 ? 0 : k)));
            created[k]->setComponent(k + 1);
            created[k]->setMainDirection(d);
        }
        if (flags[3])
            computeVectorNorm(*created[0], *created[1], *created[2], *created[3]);
    } else if (isOrientation) {
        logDebug("Read orientation with three components.\n");
        for (int k = 0; k < 3; ++k) {
            if (created[k]) {
                created[k]->setUnit(QString::fromStdString(listItem(units, k)));
                created[k]->setComponent(0);
            }
        }
        if (wantsAxes) {
            std::vector<VolumeField*> axes;
            for (auto& f : created)
                axes.push_back(f.get());
            computeOrientationAxes(axes);
            for (int k = 3; k < 7; ++k) {
                // Derived fields 3 to 6 become components 1 to 4.
                created[k]->setComponent(k - 2);
                created[k]->setMainDirection(1);
                if (k < 6)
                    created[k]->setBoundaryConditions({VolumeField::SYMMETRIC, VolumeField::SYMMETRIC,
                                                       VolumeField::SYMMETRIC});
            }
        }
    } else {
        const bool isTensor = e == 6 && meaning == "tensor";
        for (int k = 0; k < e; ++k) {
            if (created[k]) {
                created[k]->setUnit(QString::fromStdString(listItem(units, k)));
                // The six tensor columns become components 5 to 10, other images 0.
                created[k]->setComponent(isTensor ? k + 5 : 0);
            }
        }
    }

    // Runs over all n components so that exactly n names leave the queue. Fields created only as
    // input for a norm or the axes are freed here.
    for (int k = 0; k < n; ++k) {
        const QString name = queues.names.front();
        queues.names.pop_front();
        if (!created[k])
            continue;
        if (flags[k]) {
            created[k]->setName(name);
            created[k]->computeDisplayRange();
            logDebug("created field %s\n", qPrintable(name));
            fields.push_back(std::move(created[k]));
        } else {
            logDebug("deleting field %s\n", qPrintable(name));
            created[k].reset();
        }
    }
}

}  // namespace

// On false, fields is empty. A structure created in the host on the way stays there even if a
// later step fails.
bool loadTufFields(VolumeFieldLoadParameters& cmd, VolumeFieldHost& host, const QString& fileName,
                   VolumeFieldList& fields)
{
    fields.clear();
    QStringList componentNames;
    SettingsMap headerCopy;
    if (!listVolumeFieldComponents(fileName, componentNames, headerCopy, host))
        return false;
    TufFile file(fileName);
    if (!file.open(TufFile::readMode)) {
        cmd.errorText = QString::fromStdString(file.getErrorMessage());
        return false;
    }
    file.setPrefix("");
    const std::int64_t counts[3] = {file.getInt64("Nx", 0), file.getInt64("Ny", 0), file.getInt64("Nz", 0)};
    for (std::int64_t c : counts) {
        if (c > detail::maxFieldExtent || c < 0) {
            cmd.errorText = fileName + QStringLiteral(": voxel counts above 65535 are not supported.");
            return false;
        }
    }
    cmd.nx = static_cast<std::uint16_t>(counts[0]);
    cmd.ny = static_cast<std::uint16_t>(counts[1]);
    cmd.nz = static_cast<std::uint16_t>(counts[2]);
    // A missing or zero count ends without an errorText.
    if (cmd.nx == 0 || cmd.ny == 0 || cmd.nz == 0)
        return false;
    // The counts drive the structure and field allocations: every image the
    // header describes must fit in the file first.
    const std::uint64_t fileSize = static_cast<std::uint64_t>(QFileInfo(fileName).size());
    const std::int32_t imageCount = file.getLong("NumberOfImages", 0);
    for (std::int32_t i = 1; i <= imageCount; ++i) {
        if (file.imageByteSize(i) > fileSize) {
            cmd.errorText = fileName + QStringLiteral(": image %1 is larger than the file.").arg(i);
            return false;
        }
    }
    file.setPrefix("");
    // An existing structure may differ in size if the user agrees, so cmd's counts and the
    // structure's can disagree from here on.
    if (const VG* vg = host.structure()) {
        if ((vg->nx() != cmd.nx || vg->ny() != cmd.ny || vg->nz() != cmd.nz)
            && !host.askYesNo(QStringLiteral("Wrong Size"),
                              QStringLiteral("File has not the same size as the structure. Continue?")))
            return false;
    } else {
        host.createEmptyStructure(cmd.nx, cmd.ny, cmd.nz, file.getDouble("VoxelLength", 1e-6));
    }
    // Files without the key are accepted unasked. Only the low 32 bits of the stored number are
    // compared.
    if (file.contains("StructureHash")) {
        const auto hash = static_cast<std::uint32_t>(file.getInt64("StructureHash"));
        if (hash != host.structureHash()
            && !host.askYesNo(QStringLiteral("Wrong Hash"), QStringLiteral("File not computed for this structure. Continue?")))
            return false;
    }

    const std::vector<int> entries = getHeaderIntVector(file, "EntriesOfImages");
    const std::vector<std::string> imageNames = file.getStringVector("NamesOfImages");
    logDebug("Found %d images in file.\n", imageCount);
    ProgressScope progress(QStringLiteral("Loading tuf file images"), imageCount);

    Queues queues;
    // A single entry "all", in any case, selects everything, the distance field included.
    const bool all = cmd.componentsToLoad.size() == 1 && cmd.componentsToLoad.front().toLower() == "all";
    for (const QString& name : componentNames) {
        queues.names.push_back(name);
        // Selection goes by name, so a name that occurs in two images is loaded from both.
        queues.flags.push_back(all || cmd.componentsToLoad.contains(name));
    }
    // Each handler empties fields, so that a caller does not get the images read before the
    // failure. Most failures become an errorText; VolumeFieldLoadError goes on to the caller.
    try {
        for (int i = 0; i < imageCount; ++i) {
            ProgressData::instance().setValue(i);
            loadTufImage(cmd, file, i, entries, imageNames, fileSize, fields, queues);
        }
    } catch (const TUFOperationCancelled&) {
        fields.clear();
        cmd.errorText = QStringLiteral("Operation cancelled!");
        return false;
    } catch (const VolumeFieldLoadError&) {
        fields.clear();
        throw;
    } catch (const std::runtime_error& e) {
        fields.clear();
        cmd.errorText = QString::fromStdString(e.what());
        return false;
    } catch (const StringMap::KeyNotFound& e) {
        fields.clear();
        cmd.errorText = QString::fromStdString(e.message);
        return false;
    }
    // What the images have not taken is the distance entry. If the field cannot be computed it is
    // left out and loading still succeeds.
    if (!queues.flags.empty() && queues.flags.front()) {
        if (auto distance = computeDistanceField(cmd, host))
            fields.push_back(std::move(distance));
    }
    logDebug("list of loaded fields:\n");
    for (const auto& f : fields)
        logDebug("  %s\n", qPrintable(f->getName()));
    file.close();
    return true;
}

bool loadGenericTufFieldFile(VolumeFieldLoadParameters& cmd, VolumeFieldHost& host, const QString& fileName)
{
    if (!isVolumeFieldFile(fileName)) {
        cmd.errorText = fileName + QStringLiteral(" is not a recognized volume file format and not a generic TUF file either.");
        return false;
    }
    QStringList names;
    SettingsMap header;
    // Stops here, before anything is loaded or asked, if the components cannot be listed; the
    // names serve the log only.
    if (!listVolumeFieldComponents(fileName, names, header, host))
        return false;
    for (const QString& name : names)
        logDebug("got field named: %s\n", qPrintable(name));
    VolumeFieldList fields;
    const bool ok = loadTufFields(cmd, host, fileName, fields);
    if (ok) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            logDebug("setting vis field %s\n", qPrintable(fields[i]->getName()));
            // Ownership passes to the host. Slots follow the order of the list, starting at 0.
            host.setVolumeField(std::move(fields[i]), static_cast<int>(i));
        }
    }
    return ok;
}

bool loadVolumeFractionTufFile(VolumeFieldLoadParameters& cmd, VolumeFieldHost& host, const QString& fileName)
{
    VolumeFieldList fields;
    if (!loadTufFields(cmd, host, fileName, fields))
        return false;
    // Only the first field gets the lower bound from its smallest non-zero value. This must come
    // before the loop below moves the field away.
    if (!fields.empty()) {
        fields.front()->lowerBoundFromSmallestNonZero = true;
        fields.front()->computeSmallestNonZero();
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        logDebug("setting vis field %s\n", qPrintable(fields[i]->getName()));
        host.setVolumeField(std::move(fields[i]), static_cast<int>(i));
    }
    return true;
}

// Takes the direct way when the components are centred and all counts agree: values 3, 4, 0 give
// 5. Otherwise the components are interpolated at the cell centres.
void computeVectorNorm(const VolumeField& x, const VolumeField& y, const VolumeField& z, VolumeField& norm)
{
    if (x.gridType == VolumeField::CENTERED && y.count == x.count && z.count == x.count && norm.count == x.count) {
        const std::int64_t n = x.count;
#pragma omp parallel for schedule(static)
        for (std::int64_t i = 0; i < n; ++i) {
            const float a = x.values[i];
            const float b = y.values[i];
            const float c = z.values[i];
            norm.values[i] = std::sqrt(a * a + b * b + c * c);
        }
    } else if (norm.count > 0) {
        // Face and corner values do not sit at the cell centres of the norm.
        const std::int64_t nx = x.nx;
        const std::int64_t ny = x.ny;
        const std::int64_t nz = x.nz;
#pragma omp parallel for schedule(static)
        for (std::int64_t k = 0; k < nz; ++k) {
            const std::int64_t kk = std::min(k, norm.nz - 1);
            for (std::int64_t j = 0; j < ny; ++j) {
                const std::int64_t jj = std::min(j, norm.ny - 1);
                for (std::int64_t i = 0; i < nx; ++i) {
                    const std::int64_t ii = std::min(i, norm.nx - 1);
                    // Half a voxel is added to reach the centre: cell (2, 0, 0) is sampled at
                    // (2.5, 0.5, 0.5).
                    const double a = x.sample(i + 0.5f, j + 0.5f, k + 0.5f);
                    const double b = y.sample(i + 0.5f, j + 0.5f, k + 0.5f);
                    const double c = z.sample(i + 0.5f, j + 0.5f, k + 0.5f);
                    norm.values[ii + norm.nx * (jj + norm.ny * kk)] = static_cast<float>(std::sqrt(a * a + b * b + c * c));
                }
            }
        }
    }
    norm.computeDisplayRange();
}

// Expects seven non-null fields of equal count: the angles in 0 to 2 are read, 3 to 6 are written.
void computeOrientationAxes(const std::vector<VolumeField*>& axes)
{
    const std::int64_t n = axes[0]->count;
    float* phi = axes[0]->values.get();
    float* theta = axes[1]->values.get();
    float* psi = axes[2]->values.get();
#pragma omp parallel for schedule(static)
    for (std::int64_t i = 0; i < n; ++i) {
        Vec3<double> u, v, w;
        // Only the first axis u is stored; v and w are dropped.
        eulerAnglesToAxes(phi[i], theta[i], psi[i], u, v, w);
        axes[3]->values[i] = static_cast<float>(u.x);
        axes[4]->values[i] = static_cast<float>(u.y);
        axes[5]->values[i] = static_cast<float>(u.z);
        // Constant, and without a display range from here; loadTufImage computes it when the field
        // is wanted.
        axes[6]->values[i] = 1.0f;
    }
    for (int k = 3; k < 6; ++k)
        axes[k]->computeDisplayRange();
}

// Signed distance in voxels, positive in solid and negative in pore. Null without a structure or
// when a distance map fails.
std::unique_ptr<VolumeField> computeDistanceField(const VolumeFieldLoadParameters& cmd, VolumeFieldHost& host)
{
    const VG* structure = host.structure();
    if (!structure || structure->size() == 0)
        return nullptr;
    // Asking the host once per material ID leaves the parallel loops with a plain table lookup.
    bool solid[16];
    for (int id = 0; id < 16; ++id)
        solid[id] = !host.isPoreMaterial(id);
    const int sx = structure->nx();
    const int sy = structure->ny();
    const int sz = structure->nz();
    VG grid;
    grid.resize(sx, sy, sz);
    // Whole planes per thread: no two threads share a byte.
#pragma omp parallel for schedule(static)
    for (int z = 0; z < sz; ++z)
        for (int y = 0; y < sy; ++y)
            for (int x = 0; x < sx; ++x)
                grid.set(x, y, z, solid[structure->get(x, y, z)] ? 1 : 0);

    // toSolid: squared distance of every voxel to the nearest solid voxel;
    // toPore after inverting the grid: to the nearest pore voxel.
    const std::array<bool, 3> periodic{false, false, false};
    const NonZero<unsigned char> feature;
    NewDistanceMap<unsigned char> toSolid(host.numberOfThreads());
    NewDistanceMap<unsigned char> toPore(host.numberOfThreads());
    if (!toSolid.compute(&grid, periodic, feature))
        return nullptr;
#pragma omp parallel for schedule(static)
    // Swaps solid and pore in place to save a second grid, so toSolid has to be computed before
    // this loop.
    for (int z = 0; z < sz; ++z)
        for (int y = 0; y < sy; ++y)
            for (int x = 0; x < sx; ++x)
                grid.set(x, y, z, grid.get(x, y, z) ? 0 : 1);
    if (!toPore.compute(&grid, periodic, feature))
        return nullptr;

    // Sized by the file's counts, like the fields of the images, not by the structure.
    auto field = std::make_unique<VolumeField>(cmd.nx, cmd.ny, cmd.nz, VolumeField::CENTERED);
    if (!field->values)
        return nullptr;
    const std::int64_t fx = field->nx;
    const std::int64_t fy = field->ny;
    const std::int64_t fz = field->nz;
    // The maps hold squared distances between voxel centres; half a voxel is taken off to measure
    // from the surface. Face neighbours across it have a squared distance of 1 and get 0.5 and
    // -0.5; a solid voxel whose nearest pore lies diagonally (2) gets about 0.914.
    auto valueAt = [&](int x, int y, int z) {
        const std::int64_t i = toSolid.index(x, y, z);
        if (solid[structure->get(x, y, z)])
            return static_cast<float>(std::sqrt(static_cast<double>(toPore.at(i))) - 0.5);
        return static_cast<float>(-(std::sqrt(static_cast<double>(toSolid.at(i))) - 0.5));
    };
    if (fx == sx && fy == sy && fz == sz) {
#pragma omp parallel for schedule(static)
        for (int z = 0; z < sz; ++z)
            for (int y = 0; y < sy; ++y)
                for (int x = 0; x < sx; ++x)
                    field->values[x + fx * (y + fy * std::int64_t(z))] = valueAt(x, y, z);
    } else {
        // Clamped indices may coincide: one thread writes them in order.
        for (int z = 0; z < sz; ++z)
            for (int y = 0; y < sy; ++y)
                for (int x = 0; x < sx; ++x) {
                    // With sx = 12 and fx = 10 the columns 9, 10 and 11 all write to 9, and the
                    // last one stays.
                    const std::int64_t i = std::min<std::int64_t>(x, fx - 1);
                    const std::int64_t j = std::min<std::int64_t>(y, fy - 1);
                    const std::int64_t k = std::min<std::int64_t>(z, fz - 1);
                    field->values[i + fx * (j + fy * k)] = valueAt(x, y, z);
                }
    }
    field->computeDisplayRange();
    field->setName(QStringLiteral("Distance"));
    field->setUnit(QStringLiteral("1"));
    field->setComponent(0);
    return field;
}

}  // namespace tessaro
