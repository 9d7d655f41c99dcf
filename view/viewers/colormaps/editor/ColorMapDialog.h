#pragma once

#include "gui/dialogs/TDialog.h"

#include <QString>

#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace tessaro {

class ColorGradientPicker;
class ContourViewState;
class GraphEdit;
class HistogramEditor;
class LinkedLineDoubleSliderBox;
class TVFColorSettings;
class VolumeField;

// "Color Map" of the renderers that colour a scalar field: the histogram of
// the shown field over the colour range with two handles, the lower and
// upper value, the transparency curve (ray-cast volumes only), the colour
// strip and the built-in presets. Its settings are the colour-list block
// under the colour map's name; OK and Apply write it and make the colour map
// reload it, so the renderer takes exactly what was stored.
//
//   ColorMapDialog dialog(contourState, false, page);
//   dialog.show();   // fills the editors from the current settings
class ColorMapDialog : public TDialog
{
    Q_OBJECT

public:
    // Where the shown field comes from.
    enum Source { StandAlone = 0, ContourView = 1, RayCast = 2 };

    // The contour view's colour map and colour field.
    ColorMapDialog(ContourViewState& state, bool withTransparency, QWidget* parent = nullptr);
    // The ray-cast scalar kernel's colour map; the field is that kernel's.
    ColorMapDialog(TVFColorSettings& settings, bool withTransparency, QWidget* parent = nullptr);
    // No colour map: "Color Dialog" with the transparency section, nothing
    // applied.
    explicit ColorMapDialog(QWidget* parent = nullptr);

    Source source() const { return m_source; }
    bool hasTransparency() const { return m_withTransparency; }
    TVFColorSettings* colorSettings() const { return m_settings; }

    HistogramEditor* histogram() const { return m_histogram; }
    ColorGradientPicker* colorEditor() const { return m_colors; }
    GraphEdit* transparencyEditor() const { return m_transparency; }
    LinkedLineDoubleSliderBox* valueRange() const { return m_range; }
    QComboBox* presetBox() const { return m_presets; }
    QLabel* lowerLabel() const { return m_lowerLabel; }
    QLabel* upperLabel() const { return m_upperLabel; }
    QLabel* lowerUnitLabel() const { return m_lowerUnit; }
    QLabel* upperUnitLabel() const { return m_upperUnit; }

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    // The colour map reloads the stored block; the 3D view redraws.
    bool applySettings() override;
    void show() override;

    // 512 bars of the values in lo..hi (a value of hi in the last bar),
    // divided by the largest bar below the tallest one, or by the tallest
    // when all counted bars are equal. Nothing counts when hi <= lo.
    static std::vector<float> fieldHistogram(const VolumeField& field, double lo, double hi);
    // The profile shown before a field is: three random tables of 25, 50
    // and 100 values summed with weights 1/2, 1/4, 1/8 over 1000 bars.
    static std::vector<float> initialProfile();

public slots:
    void SelectionChanged(std::vector<float> data, int size, double from, double to);
    void slotColorsChanged();
    void loadPreset();

protected:
    QLayout* buildWidgets() override;
    // The views' buttons show the dialog through a QDialog pointer, which
    // passes the framework's show() by: the stored map is read here then.
    void showEvent(QShowEvent* event) override;

private:
    void init();
    VolumeField* shownField() const;

    Source m_source;
    bool m_withTransparency;
    TVFColorSettings* m_settings = nullptr;
    bool m_readForShow = false;
    ContourViewState* m_contour = nullptr;
    QString m_name;

    HistogramEditor* m_histogram = nullptr;
    ColorGradientPicker* m_colors = nullptr;
    GraphEdit* m_transparency = nullptr;
    LinkedLineDoubleSliderBox* m_range = nullptr;
    QComboBox* m_presets = nullptr;
    QLabel* m_lowerLabel = nullptr;
    QLabel* m_upperLabel = nullptr;
    QLabel* m_lowerUnit = nullptr;
    QLabel* m_upperUnit = nullptr;
};

}  // namespace tessaro
