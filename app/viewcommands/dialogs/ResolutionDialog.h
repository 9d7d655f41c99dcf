#pragma once

#include "gui/dialogs/TSDialog.h"

#include <QSize>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace tessaro {

class CropSettings;
class ResolutionSettings;
class SettingsMap;

// "Image Size": the size, borders and transparency of a saved 3D image,
// edited on the caller's records and kept under "SaveImageDialog".
class ResolutionDialog : public TSDialog
{
    Q_OBJECT

public:
    // current: the 3D view's size; empty takes it from the view host.
    ResolutionDialog(ResolutionSettings* resolution, CropSettings* crop, bool* transparency, QSize current = {});

    // Width and height of a preset index (1024 x 800 for a separator or
    // unknown index); true for the 16:9 presets.
    static QSize presetSize(int index);
    static bool isWide(int index);

    QRadioButton* currentButton = nullptr;
    QRadioButton* keepAspectButton = nullptr;
    QRadioButton* customButton = nullptr;
    QRadioButton* presetButton = nullptr;
    QSpinBox* widthSpin = nullptr;
    QSpinBox* heightSpin = nullptr;
    QComboBox* presetCombo = nullptr;
    QLabel* warningIcon = nullptr;
    QLabel* warningText = nullptr;
    QCheckBox* cropCheck = nullptr;
    QComboBox* unitCombo = nullptr;
    QSpinBox* borders[4] = {nullptr, nullptr, nullptr, nullptr};  // top, bottom, left, right
    QCheckBox* transparencyCheck = nullptr;

public slots:
    void modeChanged();
    void widthChanged();
    void clickedOk() override;
    void clickedSave() override;
    void clickedLoad() override;
    void dialogToMap(SettingsMap* map);
    bool mapToDialog(SettingsMap* map);
    void cropModeChanged(bool on);
    // The file parts of save and load.
    bool saveFile(const QString& fileName);
    void loadFile(const QString& fileName);

protected:
    QLayout* buildWidgets() override;

private:
    void readWidgets();
    void showSettings();
    void divisibilityWarning(int width, int height);

    ResolutionSettings* m_resolution;
    CropSettings* m_crop;
    bool* m_transparency;
    QSize m_current;
};

}  // namespace tessaro
