#pragma once

#include "gui/generatorwidgets/panels/GeneratorModePanel.h"

namespace tessaro {

// The grain module's panel: create, pile, pack, distribute, sinter and grow grains, roughen, add binder.
class PsammelGUI : public GeneratorModePanel
{
    Q_OBJECT

public:
    explicit PsammelGUI(QWidget* parent = nullptr);

public slots:
    void grainModeChanged(int key);
};

}  // namespace tessaro
