/*
 * Builds and runs the rows in which a user splits gray values into materials by up to
 * maxThresholds ascending thresholds. Each threshold has a spin box, a slider and a
 * QSpinBoxPosition relay holding the current number. Both controls feed the relay, whose signal
 * reaches thresholdChanged, which keeps the neighbours in order, syncs the other control and
 * stores. A new count or method arrives in slotValueChanged or thresholdMethodChanged, which may
 * have the thresholds computed. Code that sets several thresholds at once blocks the relays
 * meanwhile, so that half-finished states are not acted on.
 */
#include "modules/import/widgets/MultiThresholdSubwidget.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "modules/imageprocessing/AutomaticThresholds.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/ThresholdMode.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/materials/ConstituentMaterial.h"
#include "view/state/ColorOptions.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

namespace tessaro {

void QSpinBoxPosition::sliderChanged(int v)
{
    // Ends the feedback loop: when thresholdChanged moves the slider to the relay's value, the
    // slider reports back and stops here.
    if (v == value)
        return;
    value = v;
    emit sendSpinBoxPos(index);
}

void QSpinBoxPosition::spinBoxChanged(int v)
{
    // A change by one, as from an arrow click, is passed on at once. A larger jump is only
    // remembered: replacing 100 by 50 passes through 5 while typing, and acting on that 5 would
    // drag the lower thresholds down. The final number is sent by spinBoxEditingFinished.
    const bool step = v == value + 1 || v == value - 1;
    value = v;
    if (step)
        emit sendSpinBoxPos(index);
}

// Can also come without a change, for example on loss of focus. thresholdChanged then finds both
// controls equal to the relay and stores nothing.
void QSpinBoxPosition::spinBoxEditingFinished() { emit sendSpinBoxPos(index); }

MultiThresholdSubwidget::MultiThresholdSubwidget(QGridLayout* grid, std::uint32_t grayMin, std::uint32_t grayMax,
                                                 bool noAutoStore, int initialCount)
    : m_otsuLimit(GrayValueImage::is16Bit() ? 2 : 4), m_noAutoStore(noAutoStore), m_grayMin(grayMin),
      m_grayMax(grayMax)
{
    const int lo = static_cast<int>(grayMin);
    const int hi = static_cast<int>(grayMax);
    // The relays get hi as well, because the controls are set to hi before they are connected and
    // so cannot report it.
    for (int i = 0; i < maxThresholds; ++i)
        m_relays[static_cast<std::size_t>(i)] = std::make_unique<QSpinBoxPosition>(i, hi);

    m_countBox = new QSpinBox;
    m_countBox->setRange(1, maxThresholds);
    m_countBox->setValue(std::clamp(initialCount, 1, maxThresholds));
    grid->addWidget(m_countBox, 0, 1);

    grid->addWidget(new QLabel(QStringLiteral("Threshold Method")), 1, 0);
    m_methodBox = new QComboBox;
    // The item order has to match the ThresholdMode values, since the current index is compared
    // with them directly.
    m_methodBox->addItems({QStringLiteral("Manual Threshold"), otsuItemText(), QStringLiteral("KMeans")});
    grid->addWidget(m_methodBox, 1, 1, 1, 3);

    // The user's colours, not those of the views' current scheme.
    const auto& userColors = ColorOptions::instance().colors.userColors;
    const auto channel = [&userColors](int id, int c) {
        return static_cast<int>(userColors[static_cast<std::size_t>(id)][static_cast<std::size_t>(c)] & 0xff);
    };
    // n thresholds separate n + 1 materials, hence one more material than threshold rows.
    for (int i = 0; i <= maxThresholds; ++i) {
        const QString id = zeroPaddedNumber(i, 2);
        const QString tip = i == 0
            ? QStringLiteral("This material is assigned to all voxels with a gray-value <= than Threshold1 value.")
            : QStringLiteral("This material is assigned to all voxels with a gray-value > than Threshold%1 value.")
                  .arg(i);
        auto* row = new MaterialChooserInput(QStringLiteral("Material %1 (ID %2)").arg(i + 1).arg(id),
                                             QStringLiteral("Material") + id,
                                             channel(i, 0), channel(i, 1), channel(i, 2), true, true, true, true,
                                             tip);
        row->setMaterialID(true, i);
        ConstituentMaterial start;
        if (i == 0)
            start.setPore();
        else
            start.setManualSolid();
        row->slotSetMaterial(start);
        // Materials take the even rows from 2 on and thresholds the odd rows from 3 on, so
        // Threshold1 in row 3 stands between materials 1 and 2 in rows 2 and 4.
        row->addToLayout(grid, 2 * i + 2, 0);
        m_materials[static_cast<std::size_t>(i)] = row;
        // Connected after the start material is set, so that building the row does not write it to
        // the settings.
        connect(row, qOverload<int>(&MaterialChooserInput::materialChanged), this,
                [this, i](int) { materialChanged(i); });
    }
    for (int i = 0; i < maxThresholds; ++i) {
        const auto k = static_cast<std::size_t>(i);
        m_labels[k] = new QLabel(QStringLiteral("Threshold%1").arg(i + 1));
        m_boxes[k] = new QSpinBox;
        m_boxes[k]->setRange(lo, hi);
        m_boxes[k]->setValue(hi);
        // Only a display suffix: a stored 100 reads as 100.5, meaning that gray value 100 falls
        // below the threshold and 101 above it.
        m_boxes[k]->setSuffix(QStringLiteral(".5"));
        m_sliders[k] = new QSlider(Qt::Horizontal);
        m_sliders[k]->setRange(lo, hi);
        m_sliders[k]->setValue(hi);
        grid->addWidget(m_labels[k], 2 * i + 3, 0);
        grid->addWidget(m_boxes[k], 2 * i + 3, 1);
        grid->addWidget(m_sliders[k], 2 * i + 3, 2);
        QSpinBoxPosition* relay = m_relays[k].get();
        connect(m_sliders[k], &QSlider::valueChanged, relay, &QSpinBoxPosition::sliderChanged);
        connect(m_boxes[k], &QSpinBox::valueChanged, relay, &QSpinBoxPosition::spinBoxChanged);
        connect(m_boxes[k], &QSpinBox::editingFinished, relay, &QSpinBoxPosition::spinBoxEditingFinished);
        connect(relay, &QSpinBoxPosition::sendSpinBoxPos, this, &MultiThresholdSubwidget::thresholdChanged);
    }
    connect(m_countBox, &QSpinBox::valueChanged, this, &MultiThresholdSubwidget::slotValueChanged);
    connect(m_methodBox, &QComboBox::currentIndexChanged, this, &MultiThresholdSubwidget::thresholdMethodChanged);
    // m_count must be set before the call, which uses it as the previous count. As both are equal
    // here, no threshold is copied; the call shows the right rows and stores the start state.
    m_count = m_countBox->value();
    slotValueChanged(m_countBox->value());
}

MultiThresholdSubwidget::~MultiThresholdSubwidget() = default;

QString MultiThresholdSubwidget::otsuItemText() const
{
    return QStringLiteral("OTSU (up to %1 thresholds)").arg(m_otsuLimit);
}

// Acts like a choice by the user: if the index changes, thresholdMethodChanged runs. Setting the
// current index again does nothing.
void MultiThresholdSubwidget::setMethodIndex(int index) { m_methodBox->setCurrentIndex(index); }

void MultiThresholdSubwidget::setMethodChoiceDisabled(bool on) { m_methodBox->setDisabled(on); }

void MultiThresholdSubwidget::setThresholdEditsDisabled(bool on)
{
    // Hidden rows are included, so a row shown later already has the right state.
    for (int i = 0; i < maxThresholds; ++i) {
        m_boxes[static_cast<std::size_t>(i)]->setDisabled(on);
        m_sliders[static_cast<std::size_t>(i)]->setDisabled(on);
    }
}

void MultiThresholdSubwidget::blockRelaySignals(bool on)
{
    // Blocks only what the relays emit. Their slots still run, so each value keeps following its
    // controls.
    for (auto& relay : m_relays)
        relay->blockSignals(on);
}

// A caller that silenced the relays keeps them silent through the nested
// updates: unblocking here would let a loaded value that is one step from
// the old one push its neighbours and store mid-load.
bool MultiThresholdSubwidget::relaysBlocked() const { return m_relays.front()->signalsBlocked(); }

std::vector<double> MultiThresholdSubwidget::thresholdValues() const
{
    std::vector<double> values;
    // Whole numbers without the displayed .5, and only for the thresholds in use.
    for (int i = 0; i < m_count; ++i)
        values.push_back(m_relays[static_cast<std::size_t>(i)]->value);
    return values;
}

// Spin box and slider follow; the relay takes the value through its slots.
void MultiThresholdSubwidget::setThreshold(int i, int value)
{
    // Qt clamps both controls to their range, so the relay can end up with a limit instead of the
    // value passed in.
    m_boxes[static_cast<std::size_t>(i)]->setValue(value);
    m_sliders[static_cast<std::size_t>(i)]->setValue(value);
}

void MultiThresholdSubwidget::showRows(int n)
{
    for (int i = 0; i < maxThresholds; ++i) {
        const bool shown = i < n;
        const auto k = static_cast<std::size_t>(i);
        m_labels[k]->setVisible(shown);
        m_boxes[k]->setVisible(shown);
        m_sliders[k]->setVisible(shown);
        if (shown)
            m_materials[k]->showInput();
        else
            m_materials[k]->hideInput();
    }
    // The loop stops one short of the last material, which is hidden here first. The next line
    // then shows material n, the one above the highest threshold; with n equal to maxThresholds it
    // is the same row and ends up visible.
    m_materials[maxThresholds]->hideInput();
    m_materials[static_cast<std::size_t>(n)]->showInput();
}

void MultiThresholdSubwidget::slotValueChanged(int n)
{
    // Refuses a count above the OTSU limit by putting back m_count, which still holds the old
    // count. The blocker keeps this from calling the slot again.
    if (m_methodBox->currentIndex() == OTSU && n > m_otsuLimit) {
        const QSignalBlocker block(m_countBox);
        m_countBox->setValue(m_count);
        return;
    }
    showRows(n);

    // Added thresholds start at the last one in use, which keeps the order: with 50 and 80, going
    // from 2 to 4 gives 50, 80, 80, 80. The max guards against index -1.
    const int last = m_relays[static_cast<std::size_t>(std::max(m_count, 1) - 1)]->value;
    const int method = m_methodBox->currentIndex();
    if (method == FixedThreshold) {
        const bool wasBlocked = relaysBlocked();
        blockRelaySignals(true);
        for (int i = m_count; i < n; ++i)
            setThreshold(i, last);
        blockRelaySignals(wasBlocked);
        setThresholdEditsDisabled(false);
    } else {
        applyAutomaticThresholds(method);
        setThresholdEditsDisabled(true);
    }
    // Updated before the signal goes out, so that a receiver calling thresholdValues gets the new
    // number of values.
    m_count = n;
    storeAndNotify();
}

void MultiThresholdSubwidget::pushNeighbours(int index)
{
    auto value = [this](int j) { return m_relays[static_cast<std::size_t>(j)]->value; };
    const bool wasBlocked = relaysBlocked();
    blockRelaySignals(true);
    // Both loops stop at the first pair in order, which is enough because the list was ascending
    // before the change. With 50, 80, 120, raising the first to 100 gives 100, 100, 120; lowering
    // the last to 60 gives 50, 60, 60.
    for (int j = index + 1; j < maxThresholds && value(j) < value(j - 1); ++j)
        setThreshold(j, value(j - 1));
    for (int j = index; j >= 1 && value(j) < value(j - 1); --j)
        setThreshold(j - 1, value(j));
    blockRelaySignals(wasBlocked);
}

void MultiThresholdSubwidget::thresholdChanged(int i)
{
    // Runs before anything is stored, so the settings receive an ascending list.
    pushNeighbours(i);
    const auto k = static_cast<std::size_t>(i);
    const int v = m_relays[k]->value;
    // The control the user moved already shows v, so normally just one of the two branches runs
    // and the change is stored once.
    if (m_boxes[k]->value() != v) {
        m_boxes[k]->setValue(v);
        storeAndNotify();
    }
    if (m_sliders[k]->value() != v) {
        m_sliders[k]->setValue(v);
        storeAndNotify();
    }
}

void MultiThresholdSubwidget::thresholdMethodChanged(int m)
{
    if (m == FixedThreshold) {
        setThresholdEditsDisabled(false);
        return;
    }
    if (m == OTSU && m_countBox->value() > m_otsuLimit) {
        // The cap comes before the computation, which takes its count from the box. With the
        // signal blocked slotValueChanged does not run, so rows and m_count are updated by hand.
        const QSignalBlocker block(m_countBox);
        m_countBox->setValue(m_otsuLimit);
        // The rows follow the capped count at once: left at the old count, a
        // refused larger count would spring back above the limit.
        showRows(m_otsuLimit);
        m_count = m_otsuLimit;
    }
    applyAutomaticThresholds(m);
    setThresholdEditsDisabled(true);
    storeAndNotify();
}

void MultiThresholdSubwidget::applyAutomaticThresholds(int method)
{
    std::vector<double> values;
    if (method == OTSU)
        values = multiOtsuThresholds(m_countBox->value() + 1);
    else if (method == KMeans)
        values = kMeansThresholds(m_countBox->value() + 1).thresholds;
    else
        return;
    const bool wasBlocked = relaysBlocked();
    blockRelaySignals(true);
    // The method may return fewer values than requested; the remaining thresholds then keep their
    // numbers.
    const int n = std::min<int>(m_countBox->value(), static_cast<int>(values.size()));
    for (int i = 0; i < n; ++i)
        setThreshold(i, static_cast<int>(values[static_cast<std::size_t>(i)]));
    blockRelaySignals(wasBlocked);
}

void MultiThresholdSubwidget::switchTo8Bit(std::uint32_t grayMinNew, std::uint32_t grayMaxNew)
{
    // Asks the image for its depth, so the image must already be converted when this is called.
    m_otsuLimit = GrayValueImage::is16Bit() ? 2 : 4;
    m_methodBox->setItemText(OTSU, otsuItemText());
    m_grayMin = grayMinNew;
    m_grayMax = grayMaxNew;
    const int lo = static_cast<int>(grayMinNew);
    const int hi = static_cast<int>(grayMaxNew);
    const bool wasBlocked = relaysBlocked();
    // Narrowing a range can itself change a value, for example from 30000 to 255, and make the
    // control report it. The relays stay silent until all thresholds are at the new maximum.
    blockRelaySignals(true);
    for (int i = 0; i < maxThresholds; ++i) {
        const auto k = static_cast<std::size_t>(i);
        m_boxes[k]->setRange(lo, hi);
        m_sliders[k]->setRange(lo, hi);
        setThreshold(i, hi);
    }
    blockRelaySignals(wasBlocked);
}

void MultiThresholdSubwidget::writeToMap(SettingsMap& map)
{
    // The prefix is state of the map itself. It has to be reset at the end, or later keys would
    // land below settingsKey.
    map.setPrefix(settingsKey);
    const int n = m_countBox->value();
    std::vector<double> values;
    for (int i = 0; i < n; ++i)
        values.push_back(m_boxes[static_cast<std::size_t>(i)]->value());
    map.put(QStringLiteral("ThresholdValue"), values);
    // Inclusive bound: 3 thresholds are written with materials 0 to 3.
    for (int i = 0; i <= n; ++i)
        m_materials[static_cast<std::size_t>(i)]->write(map);
    map.put(QStringLiteral("ThresholdMode"), thresholdModeName(m_methodBox->currentIndex()));
    map.resetPrefix();
}

void MultiThresholdSubwidget::storeAndNotify()
{
    // The flag only suppresses writing; the signal goes out either way.
    if (!m_noAutoStore)
        writeToMap(SettingsStore::instance().current);
    emit changeThreshold();
}

void MultiThresholdSubwidget::materialChanged(int i)
{
    SettingsMap& map = SettingsStore::instance().current;
    map.setPrefix(settingsKey);
    // Writes just the one material that changed and leaves the thresholds in the settings alone.
    m_materials[static_cast<std::size_t>(i)]->write(map);
    map.resetPrefix();
}

void MultiThresholdSubwidget::readThresholdsFromSettings()
{
    SettingsMap& map = SettingsStore::instance().current;
    map.setPrefix(settingsKey);
    // Copied before the count box is touched, because a new count runs slotValueChanged, which may
    // overwrite this very key.
    const std::vector<double> values = map.getDoubleVector(QStringLiteral("ThresholdValue"));
    map.resetPrefix();
    blockRelaySignals(true);
    m_countBox->setValue(std::clamp(static_cast<int>(values.size()), 1, maxThresholds));
    // Read back from the box, which can hold less than asked for: it is capped at maxThresholds,
    // and slotValueChanged may refuse the count under OTSU. With nothing stored the count becomes
    // 1 and n is 0, so no value is loaded.
    const int n = std::min<int>(m_countBox->value(), static_cast<int>(values.size()));
    for (int i = 0; i < n; ++i)
        setThreshold(i, static_cast<int>(values[static_cast<std::size_t>(i)]));
    blockRelaySignals(false);
}

// Reads the settings without needing a widget. Both vectors are replaced, and materials ends up
// one longer than thresholds: two thresholds give Material00 to Material02, and an empty list
// still gives Material00.
void readThresholdSettings(std::vector<double>& thresholds, std::vector<ConstituentMaterial>& materials)
{
    thresholds.clear();
    materials.clear();
    SettingsMap& map = SettingsStore::instance().current;
    map.setPrefix(QStringLiteral("Ingrevo:Threshold"));
    thresholds = map.getDoubleVector(QStringLiteral("ThresholdValue"));
    for (std::size_t i = 0; i <= thresholds.size(); ++i) {
        ConstituentMaterial material;
        material.read(map, Release2017, QStringLiteral("Material") + zeroPaddedNumber(static_cast<int>(i), 2));
        materials.push_back(material);
    }
    map.resetPrefix();
}

}  // namespace tessaro
