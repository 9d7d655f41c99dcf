/*
 * Pushes each voxel that is not soft through the displacement field as a box, adds its overlap
 * with a stretched grid to per-colour fractions, then turns those fractions into one colour per
 * cell and output files. writeDeformedGeometry drives it: depositVoxelBoxes runs first, and the
 * DeformedCells it returns tells either route where each colour's fraction lies. The fractions
 * themselves stay in the solution's components from 3 on and in the percentages image, so both
 * images must stay unchanged between the deposit and the route. The structure route thresholds and
 * resamples, while the composite route keeps the solver grid and marks mixed cells with pair
 * colours.
 */
#include "tools/fftsolver/output/DeformedGeometry.h"

#include "tools/fftsolver/geometry/DynamicGeometry.h"
#include "tools/fftsolver/images/FFTImage.h"
#include "tools/fftsolver/images/MpiExchange.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/output/DeformedDataWriter.h"
#include "tools/fftsolver/output/VtiWriter.h"
#include "tools/fftsolver/output/VtkWriter.h"
#include "tools/fftsolver/output/ZurWriter.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>

namespace tessaro::fft {

namespace {

using kernels::ElasticityHyperelasticityImage;
using Ratio = boost::rational<std::uint64_t>;

// The cells a box [lo, hi) in cell coordinates touches and their 1-D weights.
struct AxisCover
{
    // Index of the lowest touched cell; weights[l] belongs to cell first + l. It may be negative
    // or past the grid until cellIndex has mapped it.
    std::int64_t first = 0;
    std::vector<double> weights;
};

// Cell k spans [k, k + 1], and each weight is the covered part of one cell. For lo = 2.3 and hi =
// 3.5 the first cell is 2 and the weights are 0.7 and 0.5, which add up to the box length 1.2.
// Expects lo <= hi.
AxisCover cover(double lo, double hi)
{
    AxisCover a;
    const double c0 = std::ceil(lo), c1 = std::ceil(hi);
    const std::int64_t d = std::int64_t(c1) - std::int64_t(c0);
    // A lower bound exactly on a cell border still starts one cell early, with weight 0: [2, 3]
    // gives first = 1 and weights 0 and 1. The deposit loop drops such zero weights.
    a.first = std::int64_t(c0) - 1;
    for (std::int64_t l = 0; l <= d; ++l) {
        // The min matters when the box lies inside one cell: for [2.2, 2.6] the distance to the
        // border is 0.8, but only 0.4 is covered.
        if (l == 0)
            a.weights.push_back(std::min(c0 - lo, hi - lo));
        else if (l == d)
            a.weights.push_back(1.0 - (c1 - hi));
        else
            a.weights.push_back(1.0);
    }
    return a;
}

// The cell index on an axis, wrapped when the axis is periodic; -1 when
// it lies outside a non-periodic axis.
std::int64_t cellIndex(std::int64_t index, std::uint64_t n, bool periodic)
{
    const auto i32 = static_cast<std::int32_t>(index);
    if (periodic) {
        // The remainder takes the sign of the dividend in C++, so a negative index needs n added:
        // with n = 8, index -1 becomes 7 and index 9 becomes 1.
        std::int64_t r = std::int64_t(i32) % std::int64_t(n);
        return r < 0 ? r + std::int64_t(n) : r;
    }
    return i32 >= 0 && std::uint64_t(i32) < n ? i32 : -1;
}

// An image that is absent or has size zero becomes a default view, so callers need no null check.
// The routes pass the view on only when some colours have their accumulators there.
FieldView percentageView(const DeformedGeometryInput& input)
{
    return input.percentages && input.percentages->size() ? input.percentages->fieldView() : FieldView{};
}

}  // namespace

// The first three components hold the displacement, so 6 components per point leave room for 3
// colours, and 5 colours then need 2 extra components. Both subtractions are bounded because the
// unsigned values would wrap below zero. depositVoxelBoxes splits the colours by the same rule.
std::uint64_t colourPercentageComponents(std::uint64_t colours, std::uint64_t componentsPerPoint)
{
    const std::uint64_t free = componentsPerPoint > 3 ? componentsPerPoint - 3 : 0;
    return colours - std::min(colours, free);
}

// The index is a position in colours, not a colour value, and must be below accumulated: a fluid
// colour appended by the deposit has no accumulator. With mainCount = 3, index 1 reads component 4
// of the solution and index 4 reads component 1 of the percentages image.
double DeformedCells::accumulator(const DeformedGeometryInput& input, std::uint64_t index, std::uint64_t x,
                                  std::uint64_t y, std::uint64_t z) const
{
    if (index < mainCount)
        return input.field.point(x, y, z)[3 + index];
    return input.percentages->at(index - mainCount, x, y, z);
}

DeformedCells depositVoxelBoxes(const DeformedGeometryInput& input, ColorImage<unsigned char>& deformedGeometry)
{
    const FieldView& f = input.field;
    const ColorImage<unsigned char>& image = *input.colours;
    // x runs over slices, y over rows and z over columns; the arrays below use the same axis
    // order.
    const std::array<std::uint64_t, 3> n{f.slices, f.rows, f.columns};
    const std::array<double, 3> h{image.getResolutionX(), image.getResolutionY(), image.getResolutionZ()};
    const std::array<double, 3> g{image.getOriginX(), image.getOriginY(), image.getOriginZ()};
    const auto& N = input.deformedExtents;
    const auto& o = input.deformedOrigin;

    DeformedCells cells;
    for (int a = 0; a < 3; ++a)
        cells.cellLengths[a] = double(N[a]) * h[a] / double(n[a]);
    const auto& H = cells.cellLengths;
    cells.colours = input.presentColours;
    // Taken before the fluid colour may be appended, so that an appended fluid gets an index equal
    // to accumulated and no storage.
    cells.accumulated = cells.colours.size();
    // Maps a colour to its position in colours, with -1 for absent ones. A colour listed twice
    // keeps its first position.
    std::array<int, 256> index;
    index.fill(-1);
    for (std::size_t i = 0; i < cells.colours.size(); ++i)
        if (index[cells.colours[i]] < 0)
            index[cells.colours[i]] = int(i);
    if (index[input.fluidColour] < 0) {
        index[input.fluidColour] = int(cells.colours.size());
        cells.colours.push_back(input.fluidColour);
    }
    cells.fluidIndex = std::uint64_t(index[input.fluidColour]);
    const std::uint64_t free = f.componentsPerPoint > 3 ? f.componentsPerPoint - 3 : 0;
    cells.mainCount = std::min(free, cells.accumulated);
    const std::uint64_t extra = cells.accumulated - cells.mainCount;
    // Colours past mainCount are written through toPercentages, which exists only when the image
    // does, so its presence and width are settled before any deposit.
    if (extra > 0 && (!input.percentages || input.percentages->getComponents() < extra))
        fatalInputError("The deformed geometry needs " + std::to_string(extra) +
                        " colour fractions beyond the solution's components");

    // The deposit only adds, so values left in these components by the solve or by an earlier
    // deposit would end up in the fractions.
    ElasticityHyperelasticityImage::clearColorPercentagesKernel(f, cells.mainCount);
    if (input.percentages)
        input.percentages->fill(0.0);

    std::array<bool, 256> hybrid{};
    // Without memberFraction no colour is marked hybrid, so the empty function is never called;
    // such a voxel is then handled by its own colour like any other.
    if (input.memberFraction)
        for (unsigned char c : input.hybridColours)
            hybrid[c] = true;
    // The solid materials a hybrid voxel's volume goes to.
    std::vector<std::uint64_t> solidMembers;
    for (std::uint64_t i = 0; i < cells.accumulated; ++i)
        if (!(input.isSoft && input.isSoft(cells.colours[i])))
            solidMembers.push_back(i);
    std::vector<std::pair<std::uint64_t, double>> shares;

    if (input.solution == nullptr)
        fatalInputError("The deformed geometry needs the solution image its accumulators lie in");
    // A box reaches cells of any slab: their shares go to the processes
    // that hold them.
    std::optional<MpiExchange> toPercentages;
    if (input.percentages != nullptr)
        toPercentages.emplace(*input.percentages, 10);
    MpiExchange toSolution(*input.solution, 11);
    DeformDataFile records(input.recordFileName, input.writeRecords, n);
    for (std::uint64_t z = 0; z < n[2]; ++z)
        for (std::uint64_t y = 0; y < n[1]; ++y)
            for (std::uint64_t x = f.sliceBegin; x < f.sliceEnd; ++x) {
                const unsigned char c = image.at(x, y, z);
                // Soft voxels deposit nothing and leave no record; the space they occupied is
                // filled only by boxes that move into it.
                if (input.isSoft && input.isSoft(c))
                    continue;
                shares.clear();
                if (hybrid[c]) {
                    // Soft members are left out and the rest is not rescaled: a voxel with solid
                    // fractions 0.6 and 0.3 passes on 0.9 of its box volume.
                    for (std::uint64_t i : solidMembers) {
                        const double share = input.memberFraction(x, y, z, cells.colours[i]);
                        if (share > 0.0)
                            shares.push_back({i, share});
                    }
                } else if (index[c] >= 0 && std::uint64_t(index[c]) < cells.accumulated) {
                    shares.push_back({std::uint64_t(index[c]), 1.0});
                }
                if (shares.empty())
                    continue;
                const double* u = f.point(x, y, z);
                // The upper face on an axis moves with the lower corner of the next voxel, so
                // neighbouring boxes share that face. Where no next point is within range, the
                // voxel's own displacement is used and the box keeps its undeformed length on that
                // axis.
                const double* ux1 = x + 1 < f.sliceEnd ? f.point(x + 1, y, z) : u;
                const double* uy1 = y + 1 < n[1] ? f.point(x, y + 1, z) : u;
                const double* uz1 = z + 1 < n[2] ? f.point(x, y, z + 1) : u;
                // Physical positions become cell coordinates. With g = 0, h = 1, x = 4,
                // displacements 0.2 and 0.3, o = -1 and H = 1.2, the box runs from 5.2 / 1.2 =
                // 4.33 to 6.3 / 1.2 = 5.25, covering 0.67 of cell 4 and 0.25 of cell 5.
                const AxisCover cx = cover((g[0] + h[0] * x + u[0] - o[0]) / H[0],
                                           (g[0] + h[0] * (x + 1) + ux1[0] - o[0]) / H[0]);
                const AxisCover cy = cover((g[1] + h[1] * y + u[1] - o[1]) / H[1],
                                           (g[1] + h[1] * (y + 1) + uy1[1] - o[1]) / H[1]);
                const AxisCover cz = cover((g[2] + h[2] * z + u[2] - o[2]) / H[2],
                                           (g[2] + h[2] * (z + 1) + uz1[2] - o[2]) / H[2]);
                for (std::size_t l = 0; l < cx.weights.size(); ++l) {
                    const std::int64_t ix = cellIndex(cx.first + std::int64_t(l), n[0], input.periodic[0]);
                    for (std::size_t m = 0; m < cy.weights.size(); ++m) {
                        const std::int64_t iy = cellIndex(cy.first + std::int64_t(m), n[1], input.periodic[1]);
                        for (std::size_t q = 0; q < cz.weights.size(); ++q) {
                            const std::int64_t iz = cellIndex(cz.first + std::int64_t(q), n[2], input.periodic[2]);
                            // The box is axis-aligned, so the product of the three covered lengths
                            // is the part of the cell's volume it fills.
                            const double w = cx.weights[l] * cy.weights[m] * cz.weights[q];
                            // Volume that moves past a non-periodic border is dropped here; on a
                            // periodic axis cellIndex has already brought it back in at the other
                            // side.
                            if (!(w > 0.0) || ix < 0 || iy < 0 || iz < 0)
                                continue;
                            for (const auto& [i, share] : shares) {
                                if (i < cells.mainCount)
                                    toSolution.at(3 + i, std::uint64_t(ix), std::uint64_t(iy), std::uint64_t(iz)) +=
                                        w * share;
                                else
                                    toPercentages->at(i - cells.mainCount, std::uint64_t(ix), std::uint64_t(iy),
                                                     std::uint64_t(iz)) += w * share;
                            }
                            // The record holds the purely geometric weight, without the material
                            // share, and is written once per voxel and cell however many materials
                            // the voxel has.
                            if (input.writeRecords)
                                records.addEntry({x, y, z}, {std::uint64_t(ix), std::uint64_t(iy), std::uint64_t(iz)},
                                                 w);
                        }
                    }
                }
            }
    // The accumulators may be read only after both exchanges, since contributions for cells held
    // elsewhere are still on their way until then.
    if (toPercentages)
        toPercentages->exchange();
    toSolution.exchange();

    // Resizing comes first because the fill, origin and cell lengths have to apply to the final
    // grid. The fluid fill is a starting state that either route later replaces.
    if (deformedGeometry.getGlobalExtentX() != n[0] || deformedGeometry.getGlobalExtentY() != n[1] ||
        deformedGeometry.getGlobalExtentZ() != n[2])
        deformedGeometry.setSize(n[0], n[1], n[2]);
    deformedGeometry.fill(input.fluidColour);
    deformedGeometry.setOrigin(o[0], o[1], o[2]);
    deformedGeometry.setResolution(H[0], H[1], H[2]);
    return cells;
}

// Expects the cells that depositVoxelBoxes returned for this same input and extents without a
// zero, since the resampling factors divide by them. On return deformedGeometry holds the cell
// colours before resampling, not the grid written to fileName.
std::array<std::uint64_t, 3> writeDeformedStructure(const DeformedGeometryInput& input, const DeformedCells& cells,
                                                    ColorImage<unsigned char>& deformedGeometry,
                                                    const std::string& fileName, const std::string& resamplingMode,
                                                    bool writeVolumeInformation)
{
    const ColorImage<unsigned char>& image = *input.colours;
    const FieldView& f = input.field;
    const std::array<std::uint64_t, 3> n{f.slices, f.rows, f.columns};
    const auto& N = input.deformedExtents;
    FieldView extra = percentageView(input);
    kernels::ColourFractions fractions;
    fractions.field = f;
    fractions.colours = cells.colours;
    fractions.mainCount = cells.mainCount;
    fractions.extraCount = cells.accumulated - cells.mainCount;
    fractions.backgroundIndex = cells.fluidIndex;
    fractions.percentages = fractions.extraCount > 0 ? &extra : nullptr;

    // The threshold stays 0 when there is no soft phase. With one, it decides how full a cell must
    // be to count as solid.
    double t = 0.0;
    if (input.hasSoftPhase) {
        if (resamplingMode != "Volume") {
            t = 0.5;
        } else {
            const std::uint64_t total = n[0] * n[1] * n[2];
            // Counted here: the image's colour statistics may be stale.
            std::uint64_t background = 0;
            for (std::uint64_t x = image.getSlabStartX(); x < image.getSlabEndX(); ++x)
                for (std::uint64_t y = 0; y < n[1]; ++y)
                    for (std::uint64_t z = 0; z < n[2]; ++z)
                        background += image.at(x, y, z) == image.getSpecialColor() ? 1 : 0;
            mpiAllReduce(nullptr, &background, 1, 0, 0, 0);
            const std::uint64_t solid = total - background;
            const std::uint64_t deformedTotal = N[0] * N[1] * N[2];
            double lo = 0.0, hi = 1.0;
            t = 0.5;
            // Bisection for the threshold at which the filled cells have the volume of the
            // undeformed solid. It relies on the count falling as t grows: too many filled cells
            // raise the lower bound. Ten halvings narrow the interval to 1/1024.
            for (int step = 0; step < 10; ++step) {
                std::uint64_t count = ElasticityHyperelasticityImage::countFilledVoxelsKernel(fractions, t);
                mpiAllReduce(nullptr, &count, 1, 0, 0, 0);
                // A cell is worth deformedTotal / total voxels; multiplying out keeps the
                // comparison in integers. With total = 1000, deformedTotal = 1728 and solid = 600,
                // 348 filled cells are too many and 347 are not.
                if (deformedTotal * count > total * solid)
                    lo = t;
                else
                    hi = t;
                t = (lo + hi) / 2.0;
            }
        }
    }
    ElasticityHyperelasticityImage::dominantColorKernel(fractions, t, deformedGeometry.byteView());

    std::array<Ratio, 3> factor;
    for (int a = 0; a < 3; ++a) {
        // Exact fractions avoid rounding the target size. With n = 10 and N = 12 the factor is
        // 5/6, so 10 cells become 12 voxels. If the solve ran on 10 voxels for an input of 20, the
        // factor is 5/12 and the result has 24, the deformed box in input voxels.
        factor[a] = Ratio(n[a], N[a]);
        if (input.inputResampled)
            factor[a] *= Ratio(n[a], input.inputGrid[a]);
    }
    ColorImage<unsigned char> resampled("ResampledDeformedGeometry");
    if (resamplingMode == "Volume")
        resampled.assignKeepingLabel(deformedGeometry.downsampleSophisticated(factor[0], factor[1], factor[2]));
    else if (resamplingMode == "Symmetry")
        resampled.assignKeepingLabel(deformedGeometry.downsample(factor[0], factor[1], factor[2]));
    else
        fatalInputError("Unknown resampling mode " + resamplingMode);
    resampled.setOrigin(input.deformedOrigin[0], input.deformedOrigin[1], input.deformedOrigin[2]);
    resampled.setHeaderText(image.getHeaderText());
    resampled.exportTst(fileName);

    if (writeVolumeInformation) {
        deformedGeometry.setHeaderText(image.getHeaderText());
        deformedGeometry.exportTst(removeExtension(fileName) + "_boxel.tst");
        ZurWriter zur(removeExtension(fileName) + ".zur", image.getVoxelLength(), n[0], n[1], n[2]);
        // The field name carries the position in colours, not the colour value, and skipped soft
        // colours leave gaps: if only position 0 is soft, the names start at Fraction_1.
        for (std::uint64_t i = 0; i < cells.accumulated; ++i) {
            if (input.isSoft && input.isSoft(cells.colours[i]))
                continue;
            zur.addField<double>(
                "Fraction_" + std::to_string(i), nullptr, nullptr,
                [&input, &cells, i](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t,
                                    std::uint64_t, double* out) { out[0] = cells.accumulator(input, i, x, y, z); },
                {0}, "1", "");
        }
        zur.announceExport();
    }
    return {resampled.getGlobalExtentX(), resampled.getGlobalExtentY(), resampled.getGlobalExtentZ()};
}

void writeDeformedComposite(const DeformedGeometryInput& input, const DeformedCells& cells,
                            ColorImage<unsigned char>& deformedGeometry, const std::string& fileName,
                            bool writeVolumeInformation)
{
    const FieldView& f = input.field;
    const std::array<std::uint64_t, 3> n{f.slices, f.rows, f.columns};
    const std::vector<unsigned char>& materials = input.presentColours;

    std::vector<kernels::InterfaceEntry> table;
    std::map<unsigned char, std::pair<unsigned char, unsigned char>> pairs = input.compositePairs;
    if (pairs.empty() && !materials.empty()) {
        int c = int(*std::max_element(materials.begin(), materials.end())) + 1;
        // The highest colour the generated pairs will use. Materials 0, 1 and 2 start at c = 3 and
        // end at 5, with 3 for (0, 1), 4 for (0, 2) and 5 for (1, 2). Checking first keeps the
        // cast to a byte below from wrapping onto a material colour.
        const int needed = c + int(materials.size() * (materials.size() - 1) / 2) - 1;
        if (materials.size() > 1 && needed > 255)
            fatalInputError("The deformed geometry needs composite colours up to " + std::to_string(needed) +
                            ", beyond 255");
        for (std::size_t p = 0; p < materials.size(); ++p)
            for (std::size_t q = p + 1; q < materials.size(); ++q)
                pairs[static_cast<unsigned char>(c++)] = {materials[p], materials[q]};
    }
    std::vector<unsigned char> compositeColours;
    // The map is walked in ascending composite colour, so table and compositeColours share one
    // order, and the order inside each pair is kept.
    for (const auto& [composite, pair] : pairs) {
        table.push_back({composite, pair.first, pair.second});
        compositeColours.push_back(composite);
    }

    // The deformed cells as a geometry of their own: its composite voxels
    // keep their fractions, which its volume information writes.
    DynamicGeometry geometry;
    geometry.writeVolumeInformation = writeVolumeInformation;
    geometry.writeNormalInformation = false;
    geometry.writeEulerAngles = false;
    ColorImage<unsigned char>& real = geometry.realVoxelImage();
    real.assignKeepingLabel(ColorImage<unsigned char>(n[0], n[1], n[2], "RealVoxelImage", input.fluidColour));
    real.setResolution(cells.cellLengths[0], cells.cellLengths[1], cells.cellLengths[2]);
    real.setOrigin(input.deformedOrigin[0], input.deformedOrigin[1], input.deformedOrigin[2]);
    // The inverse of materials: colour to position. Both are handed over together and have to
    // agree.
    std::map<unsigned char, std::uint64_t> materialIndex;
    for (std::size_t i = 0; i < materials.size(); ++i)
        materialIndex[materials[i]] = i;
    geometry.setMaterialTables(materialIndex, materials);
    geometry.setHybridTables(pairs, compositeColours);

    FieldView extra = percentageView(input);
    kernels::ColourFractions fractions;
    fractions.field = f;
    fractions.colours = cells.colours;
    fractions.mainCount = cells.mainCount;
    fractions.extraCount = cells.accumulated - cells.mainCount;
    fractions.backgroundIndex = cells.fluidIndex;
    fractions.percentages = fractions.extraCount > 0 ? &extra : nullptr;
    ElasticityHyperelasticityImage::assignInterfaceColorsKernel(fractions, real.byteView(), table);

    // No cell has a record yet; then every cell's fractions by colour, the
    // fluid's share included (records are appended under a lock).
    geometry.initVolumeInformation(compositeColours, materials.size());
    ElasticityHyperelasticityImage::addColorFractionsKernel(
        fractions, input.fluidColour,
        [&geometry](std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char colour, double value) {
            geometry.setVolume(x, y, z, colour, value);
        });

    const std::string extension = extensionOf(fileName);
    if (extension == "vtk" || extension == "vti") {
        std::unique_ptr<DataWriter> writer;
        if (extension == "vtk")
            writer = std::make_unique<VtkWriter>(fileName, false, n[0], n[1], n[2]);
        else
            writer = std::make_unique<VtiWriter>(fileName, true, false, n[0], n[1], n[2]);
        // Fields are added before announceExport, and the hybrid marker is added only when volume
        // information was asked for.
        geometry.addMaterialsToFile(*writer);
        if (writeVolumeInformation)
            real.addHybridMarkerField(*writer, materials);
        geometry.addVolumeNormalInformationToFile(*writer);
        writer->announceExport();
    }
    // geometry is local to this function, so the colours are copied out whatever the file
    // extension was. They include composite colours, unlike the result of the structure route.
    deformedGeometry.assignKeepingLabel(real);
}

std::array<std::uint64_t, 3> writeDeformedGeometry(const DeformedGeometryInput& input,
                                                   ColorImage<unsigned char>& deformedGeometry,
                                                   const std::string& fileName, const std::string& resamplingMode,
                                                   bool writeVolumeInformation)
{
    const auto& N = input.deformedExtents;
    // A zero extent would give cells of length zero, and the deposit divides by that length.
    // Returning here leaves deformedGeometry and the accumulators untouched.
    if (N[0] == 0 || N[1] == 0 || N[2] == 0) {
        std::cout << "Deformed geometry with " << N[0] << " x " << N[1] << " x " << N[2]
                  << " Voxel can not be written" << std::endl;
        return {0, 0, 0};
    }
    const DeformedCells cells = depositVoxelBoxes(input, deformedGeometry);
    if (extensionOf(fileName) == "tst")
        return writeDeformedStructure(input, cells, deformedGeometry, fileName, resamplingMode,
                                      writeVolumeInformation);
    writeDeformedComposite(input, cells, deformedGeometry, fileName, writeVolumeInformation);
    // The composite route does not resample, so its grid is the solver grid and resamplingMode has
    // no effect on it.
    return {input.field.slices, input.field.rows, input.field.columns};
}

}  // namespace tessaro::fft
