#pragma once

#include "gui/dialogs/TDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaro {

class ComboInput;
class HistogramWidget;
class InputGroup;
class MaterialIDInput;
class TadWidget;

// The settings of "Substrel:AnalyzeObjects". The objects come either from
// analytic data (in memory or a .tad file) or from a label grid file; in file
// mode only the file, its voxel length, the contact switch, the volume
// switch and the histogram are written, so a block recorded from a file run
// carries no analytic-data keys.
class AnalyzeObjectsDialogs : public TDialog
{
    Q_OBJECT

public:
    AnalyzeObjectsDialogs();
    ~AnalyzeObjectsDialogs() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    // The framework's check on OK and Apply is this dialog's extraCheck.
    bool checkInputs() override { return extraCheck(); }
    bool extraCheck();

    // The suffix of the file name; the voxel-length row is shown only for
    // "leS" (case-sensitive), the one format without a voxel length.
    QString updateFileType();

    QLineEdit* resultFile = nullptr;
    QComboBox* objectData = nullptr;
    QGroupBox* tadImport = nullptr;
    QComboBox* tadSource = nullptr;
    TadWidget* tad = nullptr;
    QGroupBox* fileImport = nullptr;
    QLineEdit* fileName = nullptr;
    QPushButton* browseButton = nullptr;
    QLabel* voxelLengthLabel = nullptr;
    QLineEdit* voxelLength = nullptr;
    ComboInput* materialMode = nullptr;
    MaterialIDInput* materialID = nullptr;
    QLabel* overlapLabel = nullptr;
    QComboBox* overlap = nullptr;
    QCheckBox* contacts = nullptr;
    QGroupBox* volumeGroup = nullptr;
    HistogramWidget* histogram = nullptr;
    QCheckBox* orientation = nullptr;
    QCheckBox* writeVG32 = nullptr;
    // True while the object-data combo shows the label grid file.
    bool fileMode = false;

public slots:
    void obModeChanged(int index);
    void tadModeChanged(int index);
    void browseClicked();
    void materialModeChanged(int index);

protected:
    QLayout* buildWidgets() override;

private:
    InputGroup* m_group = nullptr;
};

}  // namespace tessaro
