#pragma once

#include "gui/generatorwidgets/BaseFiberGeneratorWidget.h"

namespace tessaro {

// Straight fibres of finite length; the object-list mode goes to the generator, and the pile modes hide the centre (still written).
class ShortFiberGeneratorWidget : public BaseFiberGeneratorWidget
{
    Q_OBJECT

public:
    ShortFiberGeneratorWidget(const QString& profileName, int mode);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(const SettingsMap* map) override;

public slots:
    // true withdraws the centre kind "On Current Objects".
    void SetOCS(bool noCurrentObjects) override;

private:
    const int m_mode;
};

}  // namespace tessaro
