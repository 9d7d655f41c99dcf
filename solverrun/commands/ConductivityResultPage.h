#pragma once

#include <QString>

namespace tessaro {

class SettingsMap;

// The HTML result page of the conduction and diffusion solves from their
// result map alone; mode 0 thermal, 1 electrical, 2 diffusion.
QString conductivityResultPage(SettingsMap& results, int mode);

}  // namespace tessaro
