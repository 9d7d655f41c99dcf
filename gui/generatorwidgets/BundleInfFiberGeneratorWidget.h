#pragma once

#include "gui/generatorwidgets/BaseFiberGeneratorWidget.h"

namespace tessaro {

// Bundles of straight fibres across the domain: the bundle page, and a fibre page whose profile angle replaces the fibre orientation.
class BundleInfFiberGeneratorWidget : public BaseFiberGeneratorWidget
{
    Q_OBJECT

public:
    explicit BundleInfFiberGeneratorWidget(const QString& profileName);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(const SettingsMap* map) override;

private:
    const int m_mode;
};

}  // namespace tessaro
