#pragma once

#include "gui/dialogs/TDialog.h"

class QCheckBox;
class QGridLayout;
class QLabel;

namespace tessaro {

class BoolInput;
class DoubleInput;
class InputGroup;
class MaterialChooserInput;
class TextInput;

// The rows the two pore size dialogs share: result file, bin size with its
// physical length, the write-files switch and the two fluid rows. The
// fractions have no widget: the dialogs always write 10, 50, 90.
class PoreSizeDialogBase : public TDialog
{
    Q_OBJECT

public:
    PoreSizeDialogBase();
    ~PoreSizeDialogBase() override;

    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    InputGroup* inputs = nullptr;
    TextInput* fileName = nullptr;
    DoubleInput* binSize = nullptr;
    QLabel* physicalBinSize = nullptr;
    BoolInput* writeFiles = nullptr;
    MaterialChooserInput* smallPores = nullptr;
    MaterialChooserInput* largePores = nullptr;

public slots:
    void setPhysLen(double binSizeInVoxels);
    void writeTstChecked(bool on);

protected:
    // Rows 0 and 1, then the files switch and the fluids from filesRow on.
    void addCommonRows(QGridLayout* grid, int filesRow, const QString& filesLabel);
    virtual void readExtra(SettingsMap&) {}
    virtual void writeExtra(SettingsMap&) {}
};

}  // namespace tessaro
