#pragma once

#include "view/viewers/raycast/RcIsovalueKernel.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tessaro {

class ColorOptions;
class SRRectilinearGrid;
class TS;
class VolumeField;

// The voxel structure ray cast as one smoothed surface per material
// ("MultiColorSmooth"); one material may be drawn transparent.
class RcVGMultiSmoothKernel : public RcIsovalueKernel
{
    Q_OBJECT

public:
    // A plain set of variables without connections (view snapshots).
    explicit RcVGMultiSmoothKernel(Vars* parent = nullptr);
    // The renderer's kernel: it follows the structure, the material colours
    // and visibility, and its own variables.
    RcVGMultiSmoothKernel(TS* ts, ColorOptions* options, Vars* parent = nullptr);
    ~RcVGMultiSmoothKernel() override;

    VarBool transparency;
    // Alpha of the table entries at and above the isovalue.
    Var<double> transparencyColor;
    // The material drawn transparent.
    Var<int> color;
    VarBool drawOutlines;
    VarBool depthDarkening;
    VarBool drawHalo;
    VarBool globalLight;

    // Maps before release 5 had no halo or global light.
    void read(SettingsMap& map, int version) override;

    // One grid per present, visible material, by material ID.
    const std::map<int, std::unique_ptr<SRRectilinearGrid>>& grids() const { return m_grids; }
    // Node values of each material's smoothed indicator field.
    const std::map<int, std::unique_ptr<std::uint16_t[]>>& data() const { return m_data; }
    // 64 RGBA entries of material k.
    const std::vector<float>& colorTable(int k) const { return m_tables[std::size_t(k & 15)]; }
    // Builds the grids from the structure in memory; nothing without one.
    void generate();
    // The smoothed indicator field of material k (cells, 0..65535).
    std::unique_ptr<VolumeField> smoothMaterial(int k) const;

public slots:
    void setColorTable();
    void slotIsovalueChanged(double value);
    void slotClipChanged();
    void slotVGChanged();
    void slotVisibility();

private:
    void dropGrids();

    TS* m_ts = nullptr;
    ColorOptions* m_options = nullptr;
    std::map<int, std::unique_ptr<SRRectilinearGrid>> m_grids;
    std::map<int, std::unique_ptr<std::uint16_t[]>> m_data;
    std::array<std::vector<float>, 16> m_tables;
};

}  // namespace tessaro
