#pragma once

#include "view/overlays/ClipVars.h"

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
