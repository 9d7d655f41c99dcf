#pragma once

#include "gui/dialogs/TDialog.h"

#include <QString>

class QGridLayout;
class QLabel;
class QTabWidget;

namespace tessaro {

class BoolInput;
class ComboInput;
class DoubleInput;
class InputGroup;
class LengthUnitBox;
class UintInput;

namespace Textavo {

class ThreadInput;

// The settings dialog of the plain, twill and satin weave commands; the kind
// (0 plain, 1 twill, 2 satin) fixed at construction picks the command block,
// the visible kind-specific inputs and the repeat of the preview. The
// "Domain" page previews one unit cell: lengths, voxel counts and the length
// error that the voxel length causes.
class SimpleWeaveDLG : public TDialog
{
    Q_OBJECT

public:
    explicit SimpleWeaveDLG(int weaveKind);
    ~SimpleWeaveDLG() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    // OK and Apply run the cross-input check; false leaves its message.
    bool checkInputs() override { return extraCheck(); }
    bool extraCheck();

    int weaveKind() const { return m_kind; }

    // The widgets, for the panel's tests and for scripted filling.
    InputGroup* mainGroup = nullptr;
    InputGroup* twillGroup = nullptr;
    InputGroup* satinGroup = nullptr;
    ThreadInput* weftThread = nullptr;
    ThreadInput* warpThread = nullptr;
    DoubleInput* weftPitch = nullptr;
    DoubleInput* warpPitch = nullptr;
    DoubleInput* wireOverlap = nullptr;
    LengthUnitBox* unitBox = nullptr;
    DoubleInput* weftMeshes = nullptr;
    DoubleInput* warpMeshes = nullptr;
    DoubleInput* crimpFactor = nullptr;
    DoubleInput* weftBroadening = nullptr;
    DoubleInput* warpBroadening = nullptr;
    DoubleInput* inflowRegion = nullptr;
    DoubleInput* outflowRegion = nullptr;
    UintInput* twillFactor1 = nullptr;
    UintInput* twillFactor2 = nullptr;
    UintInput* twillWeftShift = nullptr;
    UintInput* satinFactor = nullptr;
    UintInput* satinWeftShift = nullptr;
    DoubleInput* weftLateral = nullptr;
    DoubleInput* warpLateral = nullptr;
    UintInput* threadShift = nullptr;
    DoubleInput* cellLengthX = nullptr;
    DoubleInput* cellLengthY = nullptr;
    QLabel* errorLabelX = nullptr;
    QLabel* errorLabelY = nullptr;
    DoubleInput* voxelLength = nullptr;
    UintInput* nx = nullptr;
    UintInput* ny = nullptr;
    UintInput* nz = nullptr;
    QLabel* sizeLabelX = nullptr;
    QLabel* sizeLabelY = nullptr;
    QLabel* sizeLabelZ = nullptr;
    ComboInput* weaveType = nullptr;
    QTabWidget* tabs = nullptr;

protected:
    QLayout* buildWidgets() override;

private slots:
    void calculateWeave();
    void tabChanged(int index);
    void weftPitchChanged(double pitch);
    void warpPitchChanged(double pitch);
    void weftMeshCountChanged(double meshes);
    void warpMeshCountChanged(double meshes);
    void dutchChanged(int index);
    void satinChanged(int factor);

private:
    void clearPreview();

    int m_kind = 0;
};

}  // namespace Textavo
}  // namespace tessaro
