#pragma once

#include "gui/inputs/MaterialComboInput.h"

namespace tessaro {

// One material ID of the structure, 0 to 15; item i stands for ID i, so the
// stored value is the current index. Items show the ID's colour icon and the
// material's name. Owners connect updateMaterialIDs to the core's and the
// colour options' change signals; the input connects nothing itself.
class MaterialIDInput : public MaterialComboInput
{
    Q_OBJECT

public:
    MaterialIDInput(InputGroup* group, const QString& label, const QString& key, const QString& toolTip);
    MaterialIDInput(const QString& label, const QString& key, const QString& toolTip);

    void write(SettingsMap& map) override;
    // An ID outside 0..15 is ignored.
    void read(SettingsMap& map) override;

public slots:
    void setCurrentIndex(int index);
    // Rebuilds the items with the current names and colours, keeping the pick.
    void updateMaterialIDs();

protected:
    void updateFixedMirror() override;

private:
    void addItems16();
};

}  // namespace tessaro
