#pragma once

#include "view/viewers/raycast/RcIsovalueKernel.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class ColorOptions;
class SRScalarsField;
class TS;
class VolumeField;

// The structure as one smoothed surface of all visible materials together
// ("Smooth"), in the colour of material 1. The ray-cast renderer uses the
// per-material kernel instead; this one stands for itself.
class RcVGSmoothKernel : public RcIsovalueKernel
{
    Q_OBJECT

public:
    RcVGSmoothKernel(TS* ts, ColorOptions* options, Vars* parent = nullptr);
    ~RcVGSmoothKernel() override;

    // Builds the node field; nothing without a structure.
    void prepare();
    SRScalarsField* field() const { return m_field.get(); }
    const std::uint16_t* data() const { return m_data.get(); }
    // The smoothed indicator field of every visible material (cells).
    std::unique_ptr<VolumeField> smoothVisible() const;

public slots:
    void setColorTable();
    void slotVGChanged();
    // Visibility takes effect with the next preparation.
    void slotVisibility() {}

private:
    TS* m_ts;
    ColorOptions* m_options;
    std::unique_ptr<SRScalarsField> m_field;
    std::unique_ptr<std::uint16_t[]> m_data;
    std::vector<float> m_table;
};

}  // namespace tessaro
