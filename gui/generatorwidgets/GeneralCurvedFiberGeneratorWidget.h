#pragma once

#include "gui/generatorwidgets/BaseFiberGeneratorWidget.h"

namespace tessaro {

// Curved fibres whose profile ("Elliptical", "Cellulose", "Rectangular") also turns from segment to segment: fibre, curl and torsion pages.
class GeneralCurvedFiberGeneratorWidget : public BaseFiberGeneratorWidget
{
    Q_OBJECT

public:
    explicit GeneralCurvedFiberGeneratorWidget(const QString& profileName);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(const SettingsMap* map) override;
};

}  // namespace tessaro
