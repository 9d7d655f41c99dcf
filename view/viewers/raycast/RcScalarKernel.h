#pragma once

#include "view/viewers/raycast/RcScalarKernelState.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace tessaro {

class SRRectilinearGrid;
class TS;

// The scalar-field kernel of the ray-cast renderer: the state plus the ray
// caster's grid built from the selected fields, kept up to date in place
// where a change allows it. Without the core object it is a plain state
// that follows no structure.
class RcScalarKernel : public RcScalarKernelState
{
    Q_OBJECT

public:
    explicit RcScalarKernel(TS* ts = nullptr, Vars* parent = nullptr);
    ~RcScalarKernel() override;

    // Builds the grid; it stays null (and the kernel not ready) without a
    // valid colour field or without clip data.
    void prepare();
    SRRectilinearGrid* grid() const { return m_grid.get(); }
    const std::uint16_t* colorData() const { return m_colorData; }
    const std::uint16_t* clipData() const { return m_clipData; }
    const std::uint16_t* lineData() const { return m_lineData; }
    // One bit per cell of the grid (the clip field's counts), x fastest; empty
    // when every material is shown.
    const std::vector<std::uint32_t>& mask() const { return m_mask; }

public slots:
    void slotVGChanged();
    void slotClipChanged();
    void updateLines();
    void slotIsovalue();
    void slotClipField();
    void slotVfColorsChanged();
    void slotVfClipChanged();

private:
    void releaseBuffers();
    std::uint16_t* keep(std::unique_ptr<std::uint16_t[]> data);
    std::vector<float> colorTableRGBA();

    TS* m_ts;
    std::unique_ptr<SRRectilinearGrid> m_grid;
    std::uint16_t* m_colorData = nullptr;
    std::uint16_t* m_lineData = nullptr;
    std::uint16_t* m_clipData = nullptr;
    // Every array handed out, each once.
    std::set<std::uint16_t*> m_dataBuffers;
    std::vector<std::unique_ptr<std::uint16_t[]>> m_owned;
    std::vector<std::uint32_t> m_mask;
};

}  // namespace tessaro
