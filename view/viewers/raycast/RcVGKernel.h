#pragma once

#include "view/viewers/raycast/RcKernel.h"
#include "view/viewers/raycast/VarDoubleVector.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class ColorOptions;
class SRBitField;
class TS;

// The voxel structure ray cast as material blocks ("Raycast"): the
// transparency method, per-material opacities and the image effects.
class RcVGKernel : public RcKernel
{
    Q_OBJECT

public:
    // A plain set of variables without connections (view snapshots).
    explicit RcVGKernel(Vars* parent = nullptr);
    // The kernel of the ray-cast renderer: it follows the structure, the
    // material colours and visibility, and its own variables.
    RcVGKernel(TS* ts, ColorOptions* options, Vars* parent = nullptr);
    ~RcVGKernel() override;

    // 0 None, 1 Surface, 2 Volume.
    Var<int> transparencyMethod;
    // Opacity of material IDs 0..15.
    VarDoubleVector transparencies;
    Var<double> transparencyScaling;
    VarBool drawOutlines;
    VarBool depthDarkening;
    VarBool drawHalo;
    VarBool globalLight;

    // Maps before release 5 had no halo or global light. A stored list of
    // another length than 16 is cut or filled up with 0.5.
    void read(SettingsMap& map, int version) override;

    // The label volume of the structure, built on first use; null without
    // a structure or without the core object.
    SRBitField* bitField();
    // The label that stands for visible pore voxels.
    int poreCode() const { return m_poreCode; }
    // 16 RGBA entries.
    const std::vector<float>& colorTable() const { return m_colorTable; }
    // 8 labels of 4 bits per word, x fastest.
    const std::vector<std::uint32_t>& labelWords() const { return m_words; }

public slots:
    void slotVGChanged();
    void slotFiberColorsChanged();
    void slotTMethodChanged();
    void slotTLengthChanged();
    void slotClipChanged();

private:
    void buildBitField();
    void fillColorTable();

    TS* m_ts = nullptr;
    ColorOptions* m_options = nullptr;
    std::vector<float> m_colorTable;
    std::vector<std::uint32_t> m_words;
    std::unique_ptr<SRBitField> m_field;
    int m_poreCode = 0;
};

}  // namespace tessaro
