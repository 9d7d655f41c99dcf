/*
 * Edits surface tension and contact angles, either one angle for all materials or one for each of
 * the IDs 1 to 15, the latter optionally with a curvature radius. The wetting angles are the
 * stored quantity; the non-wetting edits mirror them as 180 minus the angle, and two slots keep
 * both sides in step. The mode combo drives m_mode, which decides what is visible, what write
 * stores and what check tests. Construction builds the widgets, connects them, loads the built-in
 * defaults and then runs the slots once to bring everything into a consistent state.
 */
#include "modules/twophase/dialogs/YoungLaplaceBox.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "gui/inputs/MaterialIcon.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStringList>

namespace tessaro {

namespace {

// The position of a word is the index of its combo item and the value of m_mode, so both lists
// must keep the same order.
const QStringList& materialModeWords()
{
    static const QStringList words{QStringLiteral("CONSTANT_CA"), QStringLiteral("MULTIPLE_CA_SCHULZ"),
                                   QStringLiteral("MULTIPLE_CA_RNVK")};
    return words;
}

// Pads the ID to two digits, so stem "ContactAngle" with ID 3 gives "ContactAngle03".
QString idKey(const char* stem, int id)
{
    return QLatin1String(stem) + zeroPaddedNumber(id, 2);
}

QLineEdit* doubleEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    // The validator has no range; limits are tested in check.
    edit->setValidator(new QDoubleValidator(edit));
    return edit;
}

// An empty or unreadable edit counts as 0.
double editValue(const QLineEdit* edit)
{
    return edit->text().trimmed().toDouble();
}

// Keeps six significant digits: 70.528766 becomes "70.5288".
QString gText(double v)
{
    return QString::number(v, 'g', 6);
}

}  // namespace

YoungLaplaceBox::YoungLaplaceBox()
    : QGroupBox(QStringLiteral("Interface Parameters"))
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Interfacial / Surface Tension [N/m]:")), 0, 0);
    m_tension = doubleEdit(this);
    grid->addWidget(m_tension, 0, 1);
    auto* modeLabel = new QLabel(QStringLiteral("Material Mode"));
    m_modeCombo = new QComboBox(this);
    m_modeCombo->addItems({QStringLiteral("Constant Contact Angle"), QStringLiteral("Multiple Contact Angle"),
                           QStringLiteral("Multiple Contact Angle, RNVK")});
    const QString tip = QStringLiteral(
        "Constant Contact Angle: assigns the same Contact Angle to each material. [1]\nMultiple Contact Angle: "
        "assigns a different Contact Angle to each material. Uses planar surface assumption. [2]\n"
        "Multiple Contact Angle, RNVK: assigns a different Contact Angle to each material. Uses circular fiber "
        "assumption.\n\n"
        "[1] Journal article (2008): numerical determination of two-phase material parameters of a gas diffusion "
        "layer from tomography images.\n"
        "[2] Journal article (2015): pore-morphology-based simulation of drainage with a locally variable contact "
        "angle.");
    modeLabel->setToolTip(tip);
    m_modeCombo->setToolTip(tip);
    grid->addWidget(modeLabel, 1, 0);
    grid->addWidget(m_modeCombo, 1, 1);
    m_wettingLabel = new QLabel(QStringLiteral("Wetting Phase Contact Angle [") + degreeSign() + QStringLiteral("]:"));
    m_nonWettingLabel =
        new QLabel(QStringLiteral("Non-Wetting Phase Contact Angle [") + degreeSign() + QStringLiteral("]:"));
    m_wetting = doubleEdit(this);
    m_nonWetting = doubleEdit(this);
    grid->addWidget(m_wettingLabel, 2, 0);
    grid->addWidget(m_wetting, 2, 1);
    grid->addWidget(m_nonWettingLabel, 3, 0);
    grid->addWidget(m_nonWetting, 3, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Created without a parent; the scroll area takes ownership in setWidget below.
    auto* table = new QWidget;
    auto* tGrid = new QGridLayout(table);
    tGrid->addWidget(new QLabel(QStringLiteral("ID")), 0, 0);
    tGrid->addWidget(new QLabel(QStringLiteral("Wetting Phase CA [") + degreeSign() + QStringLiteral("]:")), 0, 1);
    tGrid->addWidget(new QLabel(QStringLiteral("Non-Wetting Phase CA [") + degreeSign() + QStringLiteral("]:")), 0,
                     2);
    m_radiusHeader = new QLabel(QStringLiteral("Solid Curvature Radius [Vox]"));
    // The heading spans two columns, the shape choice and the radius edit.
    tGrid->addWidget(m_radiusHeader, 0, 3, 1, 2);
    for (int id = 0; id < 16; ++id) {
        auto* icon = new QLabel;
        icon->setPixmap(makeMaterialIcon(id));
        tGrid->addWidget(icon, id + 1, 0);
        // ID 0 gets dashes instead of inputs, and its m_rows entry is never filled. Loops over
        // m_rows must therefore start at 1.
        if (id == 0) {
            for (int c = 1; c <= 4; ++c)
                tGrid->addWidget(new QLabel(QStringLiteral("---")), 1, c);
            continue;
        }
        Row& row = m_rows[std::size_t(id)];
        row.wetting = doubleEdit(table);
        row.nonWetting = doubleEdit(table);
        row.shape = new QComboBox(table);
        // The second entry is spelled so on screen.
        row.shape->addItems({QStringLiteral("curved"), QStringLiteral("straigth")});
        row.radius = doubleEdit(table);
        // Grid row 0 holds the headings, so each ID sits one row lower than its number.
        tGrid->addWidget(row.wetting, id + 1, 1);
        tGrid->addWidget(row.nonWetting, id + 1, 2);
        tGrid->addWidget(row.shape, id + 1, 3);
        tGrid->addWidget(row.radius, id + 1, 4);
    }
    m_scroll->setWidget(table);
    grid->addWidget(m_scroll, 4, 0, 1, 2);

    connect(m_wetting, &QLineEdit::textChanged, this, &YoungLaplaceBox::wpAngleChanged);
    connect(m_nonWetting, &QLineEdit::textChanged, this, &YoungLaplaceBox::nwpAngleChanged);
    connect(m_modeCombo, &QComboBox::currentIndexChanged, this, &YoungLaplaceBox::materialModeChanged);
    for (int id = 1; id < 16; ++id) {
        const Row& row = m_rows[std::size_t(id)];
        connect(row.wetting, &QLineEdit::textChanged, this, &YoungLaplaceBox::wpAngleChanged);
        connect(row.nonWetting, &QLineEdit::textChanged, this, &YoungLaplaceBox::nwpAngleChanged);
        connect(row.shape, &QComboBox::currentIndexChanged, this, &YoungLaplaceBox::curvedMaterialChanged);
    }
    loadCapillaryPressureSettings();
    // Setting a text or index that is already there emits no signal, so loading alone might not
    // run these slots. Calling them directly makes sure that the mirrored angles, m_mode, the
    // visibility and the enabled radii match the inputs.
    wpAngleChanged();
    materialModeChanged();
    curvedMaterialChanged();
}

// Fills the inputs from the built-in defaults. Missing numbers become 0, and an unknown mode word
// keeps the current item. The shape choices are not loaded and stay at "curved", their first
// entry.
void YoungLaplaceBox::loadCapillaryPressureSettings()
{
    SettingsMap& defaults = SettingsStore::instance().builtinDefaults;
    const QString block = QStringLiteral("Imbuvar:CapillaryPressure");
    defaults.push(block);
    m_tension->setText(gText(defaults.getDouble(QStringLiteral("SurfaceTension"), 0.0)));
    m_wetting->setText(gText(defaults.getDouble(QStringLiteral("ContactAngle"), 0.0)));
    const int mode = int(materialModeWords().indexOf(defaults.getString(QStringLiteral("MaterialMode"), QString())));
    if (mode >= 0)
        m_modeCombo->setCurrentIndex(mode);
    for (int id = 1; id < 16; ++id) {
        const Row& row = m_rows[std::size_t(id)];
        row.wetting->setText(gText(defaults.getDouble(idKey("ContactAngle", id), 0.0)));
        row.radius->setText(gText(defaults.getDouble(idKey("CurvatureRadius", id), 0.0)));
    }
    // The defaults object is shared through the store, so the block opened above has to be closed
    // again.
    defaults.pop(block);
}

// Derives the non-wetting angles from the wetting ones, for example 110 from 70. The slot serves
// the global edit and all rows, so a change in one of them recomputes every mirror. An empty
// wetting edit counts as 0 and gives 180.
void YoungLaplaceBox::wpAngleChanged()
{
    {
        const QSignalBlocker blocker(m_nonWetting);
        m_nonWetting->setText(gText(180.0 - editValue(m_wetting)));
        // Blocked like the global pair: deriving the entered angle back from
        // its 6-digit mirror would round what was typed or read.
        for (int id = 1; id < 16; ++id) {
            const Row& row = m_rows[std::size_t(id)];
            const QSignalBlocker rowBlocker(row.nonWetting);
            row.nonWetting->setText(gText(180.0 - editValue(row.wetting)));
        }
    }
    emit changed();
}

// The reverse direction: a non-wetting angle of 120 sets the wetting one to 60. This step is what
// makes such an entry count, because write and check look only at the wetting edits. The wetting
// edits are blocked so that wpAngleChanged does not rewrite the field being typed in.
void YoungLaplaceBox::nwpAngleChanged()
{
    {
        const QSignalBlocker blocker(m_wetting);
        m_wetting->setText(gText(180.0 - editValue(m_nonWetting)));
        for (int id = 1; id < 16; ++id) {
            const Row& row = m_rows[std::size_t(id)];
            const QSignalBlocker rowBlocker(row.wetting);
            row.wetting->setText(gText(180.0 - editValue(row.nonWetting)));
        }
    }
    emit changed();
}

void YoungLaplaceBox::materialModeChanged()
{
    // write and check go by this copy, so it has to follow each change of the combo.
    m_mode = m_modeCombo->currentIndex();
    const bool global = m_mode == 0;
    const bool radii = m_mode == 2;
    for (QWidget* w : std::initializer_list<QWidget*>{m_wettingLabel, m_wetting, m_nonWettingLabel, m_nonWetting})
        w->setVisible(global);
    // The global angles and the table exclude each other; the radius columns appear only in mode
    // 2.
    m_scroll->setVisible(!global);
    m_radiusHeader->setVisible(radii);
    for (int id = 1; id < 16; ++id) {
        m_rows[std::size_t(id)].shape->setVisible(radii);
        m_rows[std::size_t(id)].radius->setVisible(radii);
    }
}

// Only a curved material, entry 0, has a radius to enter. For the other shape the edit is disabled
// but keeps its text.
void YoungLaplaceBox::curvedMaterialChanged()
{
    for (int id = 1; id < 16; ++id)
        m_rows[std::size_t(id)].radius->setEnabled(m_rows[std::size_t(id)].shape->currentIndex() == 0);
}

bool YoungLaplaceBox::read(SettingsMap& map)
{
    m_tension->setText(gText(map.getDouble(QStringLiteral("SurfaceTension"), 0.0)));
    m_wetting->setText(gText(map.getDouble(QStringLiteral("ContactAngle"), 0.0)));
    // Starting from item 0 means that a missing or unknown mode word ends up as the constant
    // angle. The combo's signal updates m_mode and the visibility.
    m_modeCombo->setCurrentIndex(0);
    const QString mode = map.getString(QStringLiteral("MaterialMode"), QString());
    const int index = int(materialModeWords().indexOf(mode));
    if (index == 1 || index == 2) {
        m_modeCombo->setCurrentIndex(index);
        for (int id = 1; id < 16; ++id) {
            const Row& row = m_rows[std::size_t(id)];
            // Setting the text triggers wpAngleChanged, which refreshes the non-wetting side; that
            // side has no key of its own.
            row.wetting->setText(gText(map.getDouble(idKey("ContactAngle", id), 0.0)));
            if (index != 2)
                continue;
            const QString key = idKey("CurvatureRadius", id);
            // The same key holds either the word "straight" or a number, so the word is tested
            // before the value is read as a radius.
            if (map.getString(key, QString()) == QLatin1String("straight")) {
                row.shape->setCurrentIndex(1);
                row.radius->setText(QStringLiteral("0.0"));
            } else {
                row.shape->setCurrentIndex(0);
                row.radius->setText(gText(map.getDouble(key, 0.0)));
            }
        }
    }
    curvedMaterialChanged();
    return true;
}

// Stores only what the current mode uses: a single ContactAngle in mode 0, or one angle per ID in
// the other modes, with the radii added in mode 2. Inputs hidden by the mode are left out.
bool YoungLaplaceBox::write(SettingsMap& map)
{
    map.put(QStringLiteral("SurfaceTension"), editValue(m_tension), QString());
    map.put(QStringLiteral("MaterialMode"), materialModeWords().value(m_mode));
    if (m_mode == 0) {
        map.put(QStringLiteral("ContactAngle"), editValue(m_wetting), QString());
        return true;
    }
    for (int id = 1; id < 16; ++id) {
        const Row& row = m_rows[std::size_t(id)];
        if (m_mode == 1)
            map.put(idKey("ContactAngle", id), editValue(row.wetting), QString());
        else
            map.put(idKey("ContactAngle", id), QString::number(editValue(row.wetting), 'g', map.precision));
    }
    if (m_mode == 2)
        for (int id = 1; id < 16; ++id) {
            const Row& row = m_rows[std::size_t(id)];
            if (row.shape->currentIndex() == 1)
                map.put(idKey("CurvatureRadius", id), QStringLiteral("straight"));
            else
                map.put(idKey("CurvatureRadius", id), editValue(row.radius), QString());
        }
    return true;
}

bool YoungLaplaceBox::check(QString& message) const
{
    // An empty tension edit counts as 0 and is rejected here.
    if (!(editValue(m_tension) > 0.0)) {
        message = QStringLiteral("Interfacial / Surface tension must be positive.");
        return false;
    }
    // Both limits are allowed: 0 and 90 pass, 90.5 fails. An empty angle reads as 0 and passes.
    const auto outside = [](double a) { return a < 0.0 || a > 90.0; };
    if (m_mode == 1 || m_mode == 2) {
        // The loop tests all 15 IDs, whether or not a material is in use, and stops at the first
        // angle out of range.
        for (int id = 1; id < 16; ++id)
            if (outside(editValue(m_rows[std::size_t(id)].wetting))) {
                message = QStringLiteral("All wetting phase contact angles must be in the interval [0,90].");
                return false;
            }
    } else if (outside(editValue(m_wetting))) {
        message = QStringLiteral("Wetting phase contact angle must be in the interval [0,90].");
        return false;
    }
    return true;
}

}  // namespace tessaro
