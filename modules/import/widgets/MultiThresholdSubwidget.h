#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QSlider;
class QSpinBox;

namespace tessaro {

class ConstituentMaterial;
class MaterialChooserInput;
class SettingsMap;

// Relays one threshold's slider and spin box: slider moves and single spin
// steps are forwarded at once, typed values only when editing finishes.
class QSpinBoxPosition : public QObject
{
    Q_OBJECT

public:
    QSpinBoxPosition(int index, int value) : index(index), value(value) {}

    int index;
    int value;

public slots:
    void sliderChanged(int v);
    void spinBoxChanged(int v);
    void spinBoxEditingFinished();

signals:
    void sendSpinBoxPos(int th_val);
};

// The threshold panel of a grey-value import: up to 15 ascending thresholds
// and one material per grey range, kept in the block "Ingrevo:Threshold" of
// the current settings. It places its controls into the host's grid and is
// never shown itself.
class MultiThresholdSubwidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxThresholds = 15;

    MultiThresholdSubwidget(QGridLayout* grid, std::uint32_t grayMin, std::uint32_t grayMax, bool noAutoStore,
                            int initialCount);
    ~MultiThresholdSubwidget() override;

    // 0 manual, 1 OTSU, 2 k-means; the change signal of the chooser fires.
    void setMethodIndex(int index);
    void setMethodChoiceDisabled(bool on);
    void setThresholdEditsDisabled(bool on);
    // On: changes are only signalled, the host stores the block.
    void setNoAutoStore(bool on) { m_noAutoStore = on; }
    void blockRelaySignals(bool on);
    // The thresholds 1 to count, in row order.
    std::vector<double> thresholdValues() const;
    // Count and thresholds from "ThresholdValue" of the block.
    void readThresholdsFromSettings();
    void applyAutomaticThresholds(int method);
    void pushNeighbours(int index);
    void writeToMap(SettingsMap& map);
    void storeAndNotify();

    int count() const { return m_count; }
    int otsuLimit() const { return m_otsuLimit; }
    QSpinBox* countBox() const { return m_countBox; }
    QComboBox* methodBox() const { return m_methodBox; }
    QSpinBox* thresholdBox(int i) const { return m_boxes[static_cast<std::size_t>(i)]; }
    QSlider* thresholdSlider(int i) const { return m_sliders[static_cast<std::size_t>(i)]; }
    MaterialChooserInput* materialRow(int i) const { return m_materials[static_cast<std::size_t>(i)]; }

    const QString settingsKey = QStringLiteral("Ingrevo:Threshold");

public slots:
    void slotValueChanged(int n);
    void thresholdChanged(int i);
    void thresholdMethodChanged(int m);
    void switchTo8Bit(std::uint32_t grayMinNew, std::uint32_t grayMaxNew);
    void materialChanged(int i);

signals:
    void changeThreshold();

private:
    void setThreshold(int i, int value);
    // Shows the threshold rows 0 to n - 1 and the material rows 0 to n.
    void showRows(int n);
    bool relaysBlocked() const;
    QString otsuItemText() const;

    int m_otsuLimit = 4;
    bool m_noAutoStore = false;
    std::uint32_t m_grayMin = 0;
    std::uint32_t m_grayMax = 0;
    int m_count = 0;
    QSpinBox* m_countBox = nullptr;
    QComboBox* m_methodBox = nullptr;
    std::array<QLabel*, maxThresholds> m_labels{};
    std::array<QSpinBox*, maxThresholds> m_boxes{};
    std::array<QSlider*, maxThresholds> m_sliders{};
    std::array<std::unique_ptr<QSpinBoxPosition>, maxThresholds> m_relays;
    std::array<MaterialChooserInput*, maxThresholds + 1> m_materials{};
};

// The thresholds and the materials of ranges 0 to n from the block of the
// current settings, each material starting as undefined.
void readThresholdSettings(std::vector<double>& thresholds, std::vector<ConstituentMaterial>& materials);

}  // namespace tessaro
