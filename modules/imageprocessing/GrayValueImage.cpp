/*
 * Keeps the single image store of the process and moves images between its slots. Loading fills
 * the current slot and drops the previous one. Kernels shift the current image to the previous
 * slot and back by handing over grid ownership, so no voxels are copied. A preview parks both
 * slots in the saved store and works on a cropped copy until it ends. Voxel access picks the grid
 * by the slot's depth flag, so flag and grid have to agree.
 */
#include "modules/imageprocessing/GrayValueImage.h"

#include "core/TSUtilityLib/Logger.h"
#include "modules/imageprocessing/GrayValueImageState.h"
#include "structure/grid/VG16.h"
#include "structure/grid/VG8.h"

#include <QElapsedTimer>

namespace tessaro {

namespace imagestore {

GrayValueImageState& state()
{
    // Constructed on the first call, so the store does not depend on the initialisation order of
    // other static objects.
    static GrayValueImageState s;
    return s;
}

// Frees the grids only; depth flag and voxel length keep their values, and callers that need them
// reset do so themselves.
void ImageSlot::release()
{
    grid8.reset();
    grid16.reset();
}

int ImageSlot::nx() const
{
    // An empty slot reports 0, so loops over its extents do nothing.
    return grid8 ? grid8->nx() : grid16 ? grid16->nx() : 0;
}

int ImageSlot::ny() const
{
    return grid8 ? grid8->ny() : grid16 ? grid16->ny() : 0;
}

int ImageSlot::nz() const
{
    return grid8 ? grid8->nz() : grid16 ? grid16->nz() : 0;
}

// Replaces only the grid of the requested depth. The slot should hold no grid of the other depth,
// because the extent getters look at grid8 first.
void ImageSlot::create(int nx, int ny, int nz, double length, bool wide)
{
    is16Bit = wide;
    if (wide)
        grid16 = std::make_unique<VG16>(nx, ny, nz);
    else
        grid8 = std::make_unique<VG8>(nx, ny, nz);
    voxelLength = length;
}

}  // namespace imagestore

using imagestore::state;

// Takes over the grid and discards both stored images. Histogram, mean and display ranges are left
// alone, so they describe the earlier image until computeHistogram runs again.
void GrayValueImage::loadFromVG16(std::unique_ptr<VG16> grid, int sourceBits, double voxelLength,
                                  const QString& sourceName)
{
    auto& s = state();
    logMessage("Data from a vg16.\n");
    s.sourceBits = sourceBits;
    s.sourceName = sourceName;
    s.current.release();
    s.previous.release();
    s.previous.voxelLength = 0.0;
    s.current.voxelLength = voxelLength;
    // Any other bit count, 12 for example, keeps the 16-bit grid without a copy.
    if (sourceBits == 8) {
        logMessage("Convert gray-value data to 8bits N = (%d, %d, %d)...", grid->nx(), grid->ny(), grid->nz());
        s.current.grid8 = std::make_unique<VG8>(*grid);
        // Source and converted copy exist side by side up to this point; the larger one is freed
        // here.
        grid.reset();
        s.current.is16Bit = false;
        logMessage("... done.\n");
    } else {
        s.current.grid16 = std::move(grid);
        s.current.is16Bit = true;
        logMessage("Use a VG16 for the image processing.\n");
    }
}

void GrayValueImage::loadFromVG8(std::unique_ptr<VG8> grid, double voxelLength, const QString& sourceName)
{
    auto& s = state();
    logMessage("Data from a vg8.\n");
    s.sourceBits = 8;
    s.sourceName = sourceName;
    s.current.release();
    s.previous.release();
    s.previous.voxelLength = 0.0;
    s.current.grid8 = std::move(grid);
    s.current.is16Bit = false;
    s.current.voxelLength = voxelLength;
}

void GrayValueImage::setFloatSource(bool flag, double minimum, double maximum)
{
    auto& s = state();
    s.floatSource = flag;
    s.floatSourceMin = minimum;
    s.floatSourceMax = maximum;
}

bool GrayValueImage::floatSource() { return state().floatSource; }
double GrayValueImage::floatSourceMin() { return state().floatSourceMin; }
double GrayValueImage::floatSourceMax() { return state().floatSourceMax; }
int GrayValueImage::sourceBits() { return state().sourceBits; }
QString GrayValueImage::sourceName() { return state().sourceName; }

void GrayValueImage::createCurrent(int nx, int ny, int nz, double voxelLength, bool is16Bit)
{
    state().current.create(nx, ny, nz, voxelLength, is16Bit);
}

GrayValueImage::GridPointer GrayValueImage::createPrevious(int nx, int ny, int nz, double voxelLength, bool is16Bit)
{
    imagestore::ImageSlot& slot = state().previous;
    slot.create(nx, ny, nz, voxelLength, is16Bit);
    if (is16Bit)
        return slot.grid16.get();
    return slot.grid8.get();
}

// Whatever the previous slot held is freed, which limits undo to one step.
void GrayValueImage::moveCurrentToPrevious()
{
    auto& s = state();
    s.previous = std::move(s.current);
    // A moved-from slot has null grids but keeps its plain members, so a fresh slot resets depth
    // and voxel length too. Until createCurrent runs, is16Bit() is false and voxelLength() is 0.
    s.current = imagestore::ImageSlot{};
}

// Replaces the current image, finished or not, with the previous one. A second call in a row would
// move an empty slot into the current one. The histogram is not restored.
void GrayValueImage::restorePrevious()
{
    auto& s = state();
    s.current = std::move(s.previous);
    s.previous = imagestore::ImageSlot{};
}

void GrayValueImage::releaseCurrent() { state().current.release(); }
void GrayValueImage::releasePrevious() { state().previous.release(); }

// Mean, display ranges and source details survive; only grids and histogram go.
void GrayValueImage::clear()
{
    auto& s = state();
    s.current.release();
    s.previous.release();
    s.histogram.clear();
}

// The full images are moved aside, while the histogram and its statistics are copied and stay
// readable until the preview computes its own. A second call before endPreview would overwrite the
// parked images and lose them.
void GrayValueImage::beginPreview(int x0, int x1, int y0, int y1, int z0, int z1)
{
    auto& s = state();
    QElapsedTimer timer;
    timer.start();
    auto& saved = s.saved;
    saved.current = std::move(s.current);
    saved.previous = std::move(s.previous);
    saved.sourceBits = s.sourceBits;
    saved.histogram = s.histogram;
    saved.grayRange = s.grayRange;
    saved.countRange = s.countRange;
    saved.meanGrayValue = s.meanGrayValue;
    // Only the grids leave the store: depth and voxel lengths stay.
    s.current = imagestore::ImageSlot{};
    s.current.is16Bit = saved.current.is16Bit;
    s.current.voxelLength = saved.current.voxelLength;
    s.previous = imagestore::ImageSlot{};
    s.previous.is16Bit = saved.previous.is16Bit;
    s.previous.voxelLength = saved.previous.voxelLength;
    // Both bounds belong to the box: x0 = 10 and x1 = 19 give 10 voxels, stored at 0 to 9.
    const int cx = x1 - x0 + 1, cy = y1 - y0 + 1, cz = z1 - z0 + 1;
    auto copyBox = [&](const auto& from, auto& to) {
        for (int z = z0; z <= z1; ++z)
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    to.set(x - x0, y - y0, z - z0, from.get(x, y, z));
    };
    if (saved.current.is16Bit) {
        logMessage("Copy gray-value data 16bits, (%d, %d, %d) - (%d, %d, %d)...", x0, y0, z0, x1, y1, z1);
        s.current.grid16 = std::make_unique<VG16>(cx, cy, cz);
        copyBox(*saved.current.grid16, *s.current.grid16);
    } else {
        logMessage("Copy gray-value data 8bits, (%d, %d, %d) - (%d, %d, %d)...", x0, y0, z0, x1, y1, z1);
        s.current.grid8 = std::make_unique<VG8>(cx, cy, cz);
        copyBox(*saved.current.grid8, *s.current.grid8);
    }
    logMessage("... done.\n");
    logMessage("copy took %d msecs\n", int(timer.elapsed()));
}

void GrayValueImage::endPreview()
{
    auto& s = state();
    // Frees the preview's grids before the parked images return. Without a preceding beginPreview
    // the store would end up empty.
    clear();
    auto& saved = s.saved;
    s.current = std::move(saved.current);
    s.previous = std::move(saved.previous);
    saved.current = imagestore::ImageSlot{};
    saved.previous = imagestore::ImageSlot{};
    s.sourceBits = saved.sourceBits;
    s.histogram = std::move(saved.histogram);
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
    saved.histogram.clear();
    s.grayRange = saved.grayRange;
    s.countRange = saved.countRange;
    s.meanGrayValue = saved.meanGrayValue;
}

bool GrayValueImage::hasCurrent() { return state().current.hasImage(); }
int GrayValueImage::nx() { return state().current.nx(); }
int GrayValueImage::ny() { return state().current.ny(); }
int GrayValueImage::nz() { return state().current.nz(); }
int GrayValueImage::previousNx() { return state().previous.nx(); }
int GrayValueImage::previousNy() { return state().previous.ny(); }
int GrayValueImage::previousNz() { return state().previous.nz(); }

std::uint16_t GrayValueImage::value(int x, int y, int z)
{
    const auto& c = state().current;
    return c.is16Bit ? c.grid16->get(x, y, z) : c.grid8->get(x, y, z);
}

std::uint16_t GrayValueImage::previousValue(int x, int y, int z)
{
    const auto& p = state().previous;
    return p.is16Bit ? p.grid16->get(x, y, z) : p.grid8->get(x, y, z);
}

// An 8-bit slot keeps the low byte, so 300 is stored as 44; kernels have to clamp beforehand if
// they want saturation.
void GrayValueImage::setValue(int x, int y, int z, std::uint16_t value)
{
    auto& c = state().current;
    if (c.is16Bit)
        c.grid16->set(x, y, z, value);
    else
        c.grid8->set(x, y, z, static_cast<unsigned char>(value));
}

void GrayValueImage::setPreviousValue(int x, int y, int z, std::uint16_t value)
{
    auto& p = state().previous;
    if (p.is16Bit)
        p.grid16->set(x, y, z, value);
    else
        p.grid8->set(x, y, z, static_cast<unsigned char>(value));
}

bool GrayValueImage::is16Bit() { return state().current.is16Bit; }
bool GrayValueImage::previousIs16Bit() { return state().previous.is16Bit; }
double GrayValueImage::voxelLength() { return state().current.voxelLength; }
double GrayValueImage::previousVoxelLength() { return state().previous.voxelLength; }
bool GrayValueImage::hasPrevious() { return state().previous.hasImage(); }
// The pointer follows the grid, not the slot: it stays valid when the image moves to the previous
// slot, and dangles once the grid is released or replaced.
VG8* GrayValueImage::current8() { return state().current.grid8.get(); }
VG16* GrayValueImage::current16() { return state().current.grid16.get(); }
VG8* GrayValueImage::previous8() { return state().previous.grid8.get(); }
VG16* GrayValueImage::previous16() { return state().previous.grid16.get(); }

// Returns a copy, up to 65536 entries for a 16-bit image, so loops should fetch it once.
std::vector<GrayValueImage::HistogramEntry> GrayValueImage::histogram() { return state().histogram; }
double GrayValueImage::meanGrayValue() { return state().meanGrayValue; }
std::pair<double, double> GrayValueImage::grayRange() { return state().grayRange; }
std::pair<double, double> GrayValueImage::countRange() { return state().countRange; }

}  // namespace tessaro
