#pragma once

#include "view/vars/Vars.h"

#include <QPoint>

namespace tessaro {

// The switches of the status strip below the 2D picture; the strip is
// shown while any of them is on.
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

    VarBase* clone() const override;

    // Where the strip lies in the composed image; set at every composition.
    QPoint origin;
};

}  // namespace tessaro
