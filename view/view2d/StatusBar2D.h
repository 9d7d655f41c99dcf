#pragma once

#include "view/vars/Vars.h"

#include <QPoint>

namespace tessaro {

// The switches of the status strip below the 2D picture; the strip is
// shown while its menu flag is on and the picture is wide enough.
class StatusBar2D : public Vars
{
    Q_OBJECT

public:
    explicit StatusBar2D(Vars* parent = nullptr);

    VarBool userInfoShown;
    VarBool dateInfoShown;
    VarBool directionInfoShown;
    VarBool depthInfoShown;
    VarBool structureTitleShown;

    // The window's "Status Bar" entry; outside the saved switches, so view
    // states keep only the five.
    VarBool shown;

    VarBase* clone() const override;

    // Where the strip lies in the composed image; set at every composition.
    QPoint origin;
};

}  // namespace tessaro
