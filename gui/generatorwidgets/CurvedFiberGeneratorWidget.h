#pragma once

#include "gui/generatorwidgets/BaseFiberGeneratorWidget.h"

namespace tessaro {

// Curved fibres of one cross-section ("Circular", "Hollow", "Rosetta", "Angular"): the fibre page and the curl page.
class CurvedFiberGeneratorWidget : public BaseFiberGeneratorWidget
{
    Q_OBJECT

public:
    explicit CurvedFiberGeneratorWidget(const QString& profileName);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(const SettingsMap* map) override;
};

}  // namespace tessaro
