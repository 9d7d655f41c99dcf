/*
 * Lets the user pick the y-axis quantity and the chord directions for a stored chord-length
 * result, then passes the choice to the Lacuvar module. The constructor first notes which
 * directions the run's input had switched on, and createOptionsLayout uses these flags to grey out
 * the rest. The input group made there carries the values for writeInputs and readInputs.
 */
#include "gui/results/postprocessing/ChordLengthWidget.h"

#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>
#include <QGroupBox>

namespace tessaro {

ChordLengthWidget::ChordLengthWidget(ResultPage page)
    : PostProcessingWidget(std::move(page))
{
    // The flags must be read before buildLayout, because createOptionsLayout depends on them. A
    // key that is absent counts as a direction not computed, so its input ends up disabled.
    SettingsMap input = m_page.inputMap;
    m_directionX = input.getBool(QStringLiteral("DirectionEnabledX"), false);
    m_directionY = input.getBool(QStringLiteral("DirectionEnabledY"), false);
    m_directionZ = input.getBool(QStringLiteral("DirectionEnabledZ"), false);
    m_faceDiagonals = input.getBool(QStringLiteral("DirectionEnabledFaceDiagonals"), false);
    m_volumeDiagonals = input.getBool(QStringLiteral("DirectionEnabledVolumeDiagonals"), false);
    buildLayout();
}

QLayout* ChordLengthWidget::createOptionsLayout()
{
    m_group = new InputGroup(this);
    const QString none;
    auto* grid = new QGridLayout;
    auto* yAxis = new ComboInput(m_group, QStringLiteral("Y-Axis"), QStringLiteral("YAxis"),
                                 QStringLiteral("Cumulative Number;Normalized Number;Number of Chords"),
                                 QStringLiteral("CumulativeNumber;NormalizedNumber;NumberOfChords"), none);
    yAxis->addToLayout(grid, 0, 0);

    // Returns the new input so that a caller can disable it at once. It holds none by reference
    // and so must not outlive this method.
    auto check = [this, &none](QGridLayout* boxGrid, const char* caption, const char* key, int row, int column) {
        auto* input = new BoolInput(m_group, QLatin1String(caption), QLatin1String(key), none);
        input->addToLayout(boxGrid, row, column);
        return input;
    };
    auto* main = new QGroupBox(QStringLiteral("Main Directions"));
    auto* mainGrid = new QGridLayout(main);
    // The main directions have one flag each and are disabled singly. For example, a run with only
    // DirectionEnabledX set leaves Y and Z grey.
    check(mainGrid, "X", "DirectionX", 0, 0)->setEnabled(m_directionX);
    check(mainGrid, "Y", "DirectionY", 0, 3)->setEnabled(m_directionY);
    check(mainGrid, "Z", "DirectionZ", 0, 6)->setEnabled(m_directionZ);

    m_faceGroup = new QGroupBox(QStringLiteral("Face Diagonals"));
    auto* faceGrid = new QGridLayout(m_faceGroup);
    // In the keys P stands for + and M for -, so the caption -X+Y goes with FaceMXPY. Each of the
    // three coordinate planes has two diagonals, one per column.
    check(faceGrid, "+X+Y", "FacePXPY", 0, 0);
    check(faceGrid, "+X+Z", "FacePXPZ", 1, 0);
    check(faceGrid, "+Y+Z", "FacePYPZ", 2, 0);
    check(faceGrid, "-X+Y", "FaceMXPY", 0, 3);
    check(faceGrid, "-X+Z", "FaceMXPZ", 1, 3);
    check(faceGrid, "-Y+Z", "FaceMYPZ", 2, 3);

    m_volumeGroup = new QGroupBox(QStringLiteral("Volume Diagonals"));
    auto* volumeGrid = new QGridLayout(m_volumeGroup);
    // Four entries cover all volume diagonals, because the opposite sign pattern describes the
    // same line: -X-Y-Z is +X+Y+Z run backwards.
    check(volumeGrid, "+X+Y+Z", "VolumePXPYPZ", 0, 0);
    check(volumeGrid, "+X+Y-Z", "VolumePXPYMZ", 1, 0);
    check(volumeGrid, "+X-Y+Z", "VolumePXMYPZ", 0, 3);
    check(volumeGrid, "-X+Y+Z", "VolumeMXPYPZ", 1, 3);

    grid->addWidget(main, 1, 0, 1, 3);
    grid->addWidget(m_faceGroup, 2, 0, 1, 3);
    grid->addWidget(m_volumeGroup, 3, 0, 1, 3);
    // Each kind of diagonal has just one flag in the input map. Disabling the group box also
    // disables the check boxes inside it.
    m_faceGroup->setEnabled(m_faceDiagonals);
    m_volumeGroup->setEnabled(m_volumeDiagonals);
    return grid;
}

void ChordLengthWidget::writeInputs(SettingsMap& map)
{
    m_group->write(map);
}

void ChordLengthWidget::readInputs(SettingsMap& map)
{
    m_group->read(map);
}

void ChordLengthWidget::runPostProcessing(SettingsMap& options)
{
    runTwin(options, QStringLiteral("Lacuvar"));
}

}  // namespace tessaro
