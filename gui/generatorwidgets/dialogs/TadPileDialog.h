/*
 * Declares a modal form over one command's settings block: the command name given at construction
 * fixes the variant, readFromMap and writeToMap carry values between the block and the input
 * widgets, and checkInputs judges the inputs. The private slots react to changes in the widgets,
 * and the fields at the end of the public list hold state beside them. The widgets are public, so
 * code outside the class can set and read them directly.
 */
#pragma once

#include "gui/dialogs/TDialog.h"

#include <QString>

class QGroupBox;
class QLabel;
class QTabWidget;

namespace tessaro {

class BoolInput;
class ComboInput;
class DomainWidget;
class DoubleInput;
class FileInput;
class InputGroup;
class LengthUnitBox;
class MaterialChooserInput;
class OverlapModeInput;
class StopCriterionInput;
class TadObjectWidget;
class TemperatureUnitBox;
class TextInput;
class UintInput;

// The settings of piling objects under gravity into a domain, in three
// variants by command name: grains ("Psammel:PileTAD"), fibres
// ("Nemavo:PileTAD") and the paper lay-down ("Chartane:LayDown"). It only
// reads and writes the command's block; the panel runs the command.
class TadPileDialog : public TDialog
{
    Q_OBJECT

public:
    explicit TadPileDialog(const QString& commandName);
    ~TadPileDialog() override;

    QString commandName() override { return m_commandName; }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    // 1 grains, 5 fibres, 3 paper: also the object-type table's mode.
    int variant() const { return m_variant; }

    // The pointers start as null, so a use before the widget has been created fails on a null
    // pointer and not on a stray address.
    InputGroup* temperatureGroup = nullptr;
    InputGroup* mainGroup = nullptr;
    InputGroup* pileGroup = nullptr;
    InputGroup* layDownGroup = nullptr;
    QTabWidget* tabs = nullptr;
    LengthUnitBox* unitBox = nullptr;
    TemperatureUnitBox* temperature = nullptr;
    MaterialChooserInput* overlapMaterial = nullptr;
    BoolInput* inExisting = nullptr;
    BoolInput* keepStructure = nullptr;
    BoolInput* findStableMinimum = nullptr;
    UintInput* checkLength = nullptr;
    ComboInput* pileMode = nullptr;
    UintInput* positioningTrials = nullptr;
    DoubleInput* loosenObjects = nullptr;
    DoubleInput* liftObjects = nullptr;
    ComboInput* initialPosition = nullptr;
    FileInput* startFile = nullptr;
    ComboInput* materialIdMode = nullptr;
    ComboInput* direction = nullptr;
    BoolInput* deformFibers = nullptr;
    UintInput* numberOfDeformations = nullptr;
    UintInput* randomSeed = nullptr;
    TextInput* resultFileName = nullptr;
    StopCriterionInput* stopCriterion = nullptr;
    OverlapModeInput* overlapMode = nullptr;
    DomainWidget* domain = nullptr;
    TadObjectWidget* objects = nullptr;
    QGroupBox* stopBox = nullptr;
    QGroupBox* positionBox = nullptr;
    QLabel* countLabel = nullptr;
    int savedPosition = 0;
    bool savedKeepStructure = false;
    bool densityNeeded = false;

protected:
    // A virtual call made while the TDialog constructor runs would not reach this override, so the
    // widgets can only be built once that constructor has finished.
    QLayout* buildWidgets() override;

private slots:
    void inCurrent(bool checked);
    void posModeChanged(int mode);
    void pileModeChanged(int mode);
    void showDensity(bool useG);
    void checkMinChanged(bool checked);
    void showTemp(bool weightPercentages);
    void materialChanged();
    void isoDistChanged(double isoDist);
    void setOverlapMa();

private:
    // True for variant 3 and false for 1 and 5.
    bool paper() const { return m_variant == 3; }

    // Members are initialised in the order of their declaration, so the name is ready when the
    // initialiser of m_variant runs. Both are const: another command needs another dialog.
    const QString m_commandName;
    const int m_variant;
};

}  // namespace tessaro
