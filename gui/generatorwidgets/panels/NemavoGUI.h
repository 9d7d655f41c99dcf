#pragma once

#include "gui/generatorwidgets/panels/GeneratorModePanel.h"

namespace tessaro {

// The fibre module's panel: create, pile and distribute fibres, add binder.
class NemavoGUI : public GeneratorModePanel
{
    Q_OBJECT

public:
    explicit NemavoGUI(QWidget* parent = nullptr);

public slots:
    void fiberModeChanged(int key);
};

}  // namespace tessaro
