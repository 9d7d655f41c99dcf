#pragma once

#include "gui/generatorwidgets/BaseFiberGeneratorWidget.h"

namespace tessaro {

// Bundles of short fibres: the bundle page with its centre, and the fibre page with length, coupling and rounded ends.
class BundleShortFiberGeneratorWidget : public BaseFiberGeneratorWidget
{
    Q_OBJECT

public:
    BundleShortFiberGeneratorWidget(const QString& profileName, int mode);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(const SettingsMap* map) override;

private:
    const int m_mode;
};

}  // namespace tessaro
