/*
 * Defines the data behind the image store: a slot owning a grid with its depth and voxel length,
 * the state with two such slots plus histogram results, and the set of values parked during a
 * preview. Slots can be moved but not copied, since they own their grids through unique_ptr.
 */
#pragma once

#include "modules/imageprocessing/GrayValueImage.h"
#include "structure/grid/VG16.h"
#include "structure/grid/VG8.h"

// The members behind GrayValueImage; only the store's own files include this.
namespace tessaro::imagestore {

struct ImageSlot
{
    std::unique_ptr<VG8> grid8;
    std::unique_ptr<VG16> grid16;
    bool is16Bit = false;
    double voxelLength = 0.0;

    bool hasImage() const { return grid8 || grid16; }
    void release();
    int nx() const;
    int ny() const;
    int nz() const;
    void create(int nx, int ny, int nz, double length, bool wide);
};

// A member added here takes part in a preview only if beginPreview saves it and endPreview
// restores it.
struct SavedStore
{
    ImageSlot current;
    ImageSlot previous;
    int sourceBits = 8;
    std::vector<GrayValueImage::HistogramEntry> histogram;
    std::pair<double, double> grayRange{0.0, 0.0};
    std::pair<double, double> countRange{0.0, 0.0};
    double meanGrayValue = 0.0;
};

struct GrayValueImageState
{
    ImageSlot current;
    ImageSlot previous;
    int sourceBits = 8;
    QString sourceName;
    std::vector<GrayValueImage::HistogramEntry> histogram;
    std::pair<double, double> grayRange{0.0, 0.0};
    std::pair<double, double> countRange{0.0, 0.0};
    double meanGrayValue = 0.0;
    bool floatSource = false;
    double floatSourceMin = 0.0;
    double floatSourceMax = 0.0;
    SavedStore saved;
};

GrayValueImageState& state();

}  // namespace tessaro::imagestore
