#pragma once

#include "app/viewcommands/ViewOptions.h"
#include "gui/dialogs/TDialog.h"

#include <QColor>
#include <QPushButton>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace tessaro {

// A button that shows a colour and lets the user pick another one.
class ColorPickerButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ColorPickerButton(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

signals:
    void colorChanged(QColor color);

private:
    void pick();

    QColor m_color{Qt::black};
};

// "View Options": edits the block "Tessaro:OutputOptions" and applies it
// through the command of that name after OK and Apply.
class ViewDialog : public TDialog
{
    Q_OBJECT

public:
    // parent null takes the main window.
    explicit ViewDialog(QWidget* parent = nullptr);

    QString commandName() override { return QStringLiteral("Tessaro:OutputOptions"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    // Runs the options, resizes the main window, tells about a changed
    // stereo mode and keeps the start-up 3D view among the start-up settings.
    bool applySettings() override;

    // The main window's resize handler puts its size here.
    void setGuiArea(int width, int height);
    // The main window's cache of the 3D component count; the dialog marks
    // it unknown when the counting choices change. None installed: nothing.
    static void setComponentCountReset(std::function<void()> reset);

    const ViewOptions& options() const { return m_options; }
    bool stereoChanged() const { return m_stereoChanged; }

    // "Tessaro Fonts "
    QSpinBox* guiFontSpin = nullptr;
    QSpinBox* legendFontSpin = nullptr;
    QSpinBox* resultFontSpin = nullptr;
    // "Data View"
    QCheckBox* count3dCheck = nullptr;
    QCheckBox* count2dCheck = nullptr;
    QLabel* poreOnceLabel = nullptr;
    QCheckBox* poreOnceCheck = nullptr;
    QCheckBox* periodicChecks[3] = {nullptr, nullptr, nullptr};
    QRadioButton* neighbourhoodRadios[3] = {nullptr, nullptr, nullptr};
    QComboBox* componentModeCombo = nullptr;
    // "Visualization"
    QComboBox* structureViewCombo = nullptr;
    QComboBox* surfaceModeCombo = nullptr;
    QCheckBox* previewStlCheck = nullptr;
    QCheckBox* vertexArrayCheck = nullptr;
    QComboBox* stereoCombo = nullptr;
    QCheckBox* shadowsCheck = nullptr;
    QCheckBox* disableLodCheck = nullptr;
    QCheckBox* writeAllKeysCheck = nullptr;
    QCheckBox* swapRedBlueCheck = nullptr;
    QSpinBox* roundnessSpin = nullptr;
    QComboBox* particleSchemeCombo = nullptr;
    ColorPickerButton* flightColorButton = nullptr;
    ColorPickerButton* depositedColorButton = nullptr;
    // "Image"
    QComboBox* dimBox2dAlignCombo = nullptr;
    QComboBox* orientationCombo = nullptr;
    QLineEdit* emDecayEdit = nullptr;
    QLineEdit* emDepthEdit = nullptr;
    ColorPickerButton* legendBackgroundButton = nullptr;
    // User, time, direction, depth, title.
    QCheckBox* statusChecks[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    QComboBox* dimBox3dAxesCombo = nullptr;
    QComboBox* dimBox3dAlignCombo = nullptr;
    QComboBox* dimBox3dAngleCombo = nullptr;
    QLineEdit* dimBox3dResolutionEdit = nullptr;
    ColorPickerButton* boundingBoxColorButton = nullptr;
    QSpinBox* boundingBoxThicknessSpin = nullptr;
    QCheckBox* quaternionCheck = nullptr;
    QCheckBox* simpleScaleBarCheck = nullptr;
    QSpinBox* guiWidthSpin = nullptr;
    QSpinBox* guiHeightSpin = nullptr;
    QComboBox* logoAlignCombo = nullptr;
    ColorPickerButton* legendColorButton = nullptr;
    QComboBox* legendSideCombo = nullptr;
    QDoubleSpinBox* legendStretchSpin = nullptr;
    // "Metrology"
    ColorPickerButton* metrologyColorButton = nullptr;
    QDoubleSpinBox* metrologyAngleSpin = nullptr;

public slots:
    void countClicked();
    void changeComponentMode(int mode);
    void changeCount3dValue();
    void particleColorModeChanged();

protected:
    QLayout* buildWidgets() override;

private:
    void recordToWidgets();
    void widgetsToRecord();

    ViewOptions m_options;
    bool m_stereoChanged = false;
};

}  // namespace tessaro
