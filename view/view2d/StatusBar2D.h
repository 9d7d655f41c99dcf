#pragma once

#include "view/vars/Vars.h"

namespace tessaro {

// The switches of the status strip below the 2D picture.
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
};

}  // namespace tessaro
