#pragma once

#include "gui/generatorwidgets/BaseFiberGeneratorWidget.h"

namespace tessaro {

// Straight fibres across the domain: thickness, profile and orientation; no length, coupling or centre.
class InfFiberGeneratorWidget : public BaseFiberGeneratorWidget
{
    Q_OBJECT

public:
    explicit InfFiberGeneratorWidget(const QString& profileName);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(const SettingsMap* map) override;

private:
    const int m_mode;
};

}  // namespace tessaro
