#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class BoolInput;
class DoubleInput;
class FileInput;
class InputGroup;
class LengthUnitBox;
class MaterialChooserInput;
class MaterialIDInput;
class ValueDistributionInput;

// "Roughen Surface Options": the settings of moduleWord + ":RoughenSurface".
// The grain material row names the ID the grains will take: the smallest of
// 1 .. 15 without voxels in the structure (15 when all are used or there is
// no structure).
class RoughenSurfaceDialog : public TDialog
{
    Q_OBJECT

public:
    explicit RoughenSurfaceDialog(const QString& moduleWord, QWidget* parent = nullptr);

    QString commandName() override { return m_commandName; }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override { return extraCheck(); }
    bool extraCheck();

    static int grainMaterialId();

    LengthUnitBox* unitBox = nullptr;
    InputGroup* group = nullptr;
    MaterialIDInput* roughenedMaterial = nullptr;
    MaterialChooserInput* grainMaterial = nullptr;
    DoubleInput* grainsPerCubicMeter = nullptr;
    ValueDistributionInput* radius = nullptr;
    BoolInput* saveAsTad = nullptr;
    FileInput* tadFile = nullptr;

protected:
    QLayout* buildWidgets() override;

private:
    QString m_commandName;
};

}  // namespace tessaro
