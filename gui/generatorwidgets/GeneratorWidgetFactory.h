#pragma once

#include <QString>

namespace tessaro {

class GeneratorSettingsWidget;

// A new settings widget for a generator type name in an object-list mode, or
// null for a name without one. The caller places it and so owns it.
GeneratorSettingsWidget* createGeneratorWidget(const QString& generatorName, int mode);

// The resource path of a generator type's picture; ":/DefaultObject" for an
// unknown name.
QString generatorIcon(const QString& generatorName);

}  // namespace tessaro
