#pragma once

#include <QString>

namespace tessaro {

// Tool tips shared by the stiffness panels.
QString directionStiffnessToolTip();
QString pmaToolTip();
QString originalSystemToolTip();
QString norrisToolTip();

}  // namespace tessaro
