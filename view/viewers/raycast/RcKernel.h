#pragma once

#include "view/overlays/ClipVars.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro {

// The view-state side of one kind of ray-cast picture: the clip box and the
// readiness of the ray caster's data.
class RcKernel : public ClipVars
{
    Q_OBJECT

public:
    explicit RcKernel(const QString& name, Vars* parent = nullptr);
    ~RcKernel() override;

    bool isReady() const { return m_ready; }

    // The ray caster counts cells in 16 bits and holds at most this many
    // along an axis.
    static constexpr std::int64_t largestAxis = 32767;
    // True when nx x ny x nz fits; otherwise logs the line "<subject> has NX x
    // NY x NZ <unit>; the <view> draws at most 32767 <unit> along each axis."
    // and answers false, so that nothing is ever cut to 16 bits.
    static bool fitsTheRayCaster(const std::string& subject, std::int64_t nx, std::int64_t ny, std::int64_t nz,
                                 const std::string& unit, const std::string& view);

signals:
    void invalid();

public slots:
    void invalidate();

protected:
    // The group read, with the flags that maps before release 5 did not
    // hold set to false instead of being read.
    void readWithNewerFlags(SettingsMap& map, int version, const std::vector<VarBool*>& newer);

    bool m_ready = false;
};

}  // namespace tessaro
