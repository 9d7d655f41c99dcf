/*
 * Builds the form for the chord length settings and copies it to and from a settings map by hand,
 * key by key. The constructor puts the widgets in place before the current settings are loaded,
 * because readFromMap() writes straight into them. Both copy methods use the same two key tables,
 * so an array index ties a checkbox to its key in either direction. The checkable group and its
 * two radio buttons are folded into a single text value on writing and unfolded again on reading.
 */
#include "modules/poreanalysis/dialogs/ChordLengthDialog.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/MaterialIDInput.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// Parallel to directions: entry d is the key of directions[d] and belongs to label d in
// buildWidgets(). Reordering one of the three alone would store a choice under another direction's
// key.
const char* const kDirectionKeys[5] = {"DirectionEnabledX", "DirectionEnabledY", "DirectionEnabledZ",
                                       "DirectionEnabledFaceDiagonals", "DirectionEnabledVolumeDiagonals"};
const char* const kPeriodicKeys[3] = {"PeriodicX", "PeriodicY", "PeriodicZ"};

}  // namespace

ChordLengthDialog::ChordLengthDialog() : TDialog(nullptr, Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Chord Length Distribution"));
    // Called here and not in the base constructor, where a virtual call would not yet reach this
    // class's overrides. The widget pointers stay null until buildWidgets() has run, so loading
    // has to come second.
    createButtons();
    loadCurrentSettings();
}

ChordLengthDialog::~ChordLengthDialog() = default;

QLayout* ChordLengthDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    fileNameEdit = new QLineEdit;
    grid->addWidget(new QLabel(QStringLiteral("Result File Name (*.tsr) ")), 0, 1);
    grid->addWidget(fileNameEdit, 0, 2, 1, 2);
    materialInput = new MaterialIDInput(QStringLiteral("Chord MaterialID"), QStringLiteral("ChordMaterialID"),
                                        QStringLiteral("Compute chords in the chosen MaterialID."));
    materialInput->addToLayout(grid, 1, 1);

    auto* directionBox = new QGroupBox(QStringLiteral("Chord directions"));
    auto* dl = new QVBoxLayout(directionBox);
    const char* const names[5] = {"Direction X", "Direction Y", "Direction Z", "All face diagonals",
                                  "All volume diagonals"};
    for (int d = 0; d < 5; ++d) {
        directions[d] = new QCheckBox(QLatin1String(names[d]));
        directions[d]->setChecked(true);
        dl->addWidget(directions[d]);
    }
    // The three boxes stand side by side over rows 2 to 6: directions in columns 1 and 2,
    // periodicity in column 3, the per-voxel group in columns 4 to 6.
    grid->addWidget(directionBox, 2, 1, 5, 2);

    auto* periodicBox = new QGroupBox(QStringLiteral("Periodicity"));
    auto* pl = new QVBoxLayout(periodicBox);
    const char* const axes[3] = {"Periodic X", "Periodic Y", "Periodic Z"};
    for (int a = 0; a < 3; ++a) {
        periodic[a] = new QCheckBox(QLatin1String(axes[a]));
        pl->addWidget(periodic[a]);
    }
    grid->addWidget(periodicBox, 2, 3, 5, 1);

    perVoxelGroup = new QGroupBox(QStringLiteral("Per-voxel chord length computation"));
    perVoxelGroup->setCheckable(true);
    perVoxelGroup->setChecked(true);
    perVoxelGroup->setToolTip(QStringLiteral("Outputs a scalar field storing, for each voxel,\nthe length of the minimum "
                                             "or maximum chord\nthrough that voxel over all chosen directions."));
    auto* vl = new QGridLayout(perVoxelGroup);
    minimumButton = new QRadioButton(QStringLiteral("Minimum over chosen directions"));
    maximumButton = new QRadioButton(QStringLiteral("Maximum over chosen directions"));
    vl->addWidget(minimumButton, 1, 1);
    vl->addWidget(maximumButton, 2, 1);
    grid->addWidget(perVoxelGroup, 2, 4, 5, 3);
    connect(perVoxelGroup, &QGroupBox::toggled, this, &ChordLengthDialog::perVoxelGroupBoxToggled);
    return grid;
}

void ChordLengthDialog::perVoxelGroupBoxToggled(bool on)
{
    minimumButton->setEnabled(on);
    maximumButton->setEnabled(on);
}

bool ChordLengthDialog::writeToMap(SettingsMap& map)
{
    materialInput->write(map);
    map.put(QStringLiteral("Fractions"), QStringLiteral("10, 50, 90"), QStringLiteral("%"));
    for (int a = 0; a < 3; ++a)
        map.put(QLatin1String(kPeriodicKeys[a]), periodic[a]->isChecked() ? 1 : 0);
    map.put(QStringLiteral("FileName"), fileNameEdit->text());
    for (int d = 0; d < 5; ++d)
        map.put(QLatin1String(kDirectionKeys[d]), directions[d]->isChecked() ? 1 : 0);
    // DISABLED stands unless the group is checked and one of its buttons is too, so a button left
    // selected in an unchecked group is not stored.
    QString mode = QStringLiteral("DISABLED");
    if (perVoxelGroup->isChecked()) {
        if (minimumButton->isChecked())
            mode = QStringLiteral("MIN");
        else if (maximumButton->isChecked())
            mode = QStringLiteral("MAX");
    }
    map.put(QStringLiteral("PerVoxelChordLengthMode"), mode);
    return true;
}

bool ChordLengthDialog::readFromMap(SettingsMap& map)
{
    materialInput->read(map);
    map.getString(QStringLiteral("Fractions"), QStringLiteral("10, 50, 90"));
    for (int a = 0; a < 3; ++a)
        periodic[a]->setChecked(map.getBool(QLatin1String(kPeriodicKeys[a]), false));
    fileNameEdit->setText(map.getString(QStringLiteral("FileName"), QString()));
    for (int d = 0; d < 5; ++d)
        directions[d]->setChecked(map.getBool(QLatin1String(kDirectionKeys[d]), false));
    // Start from "checked, minimum" and correct from there. The text is lowercased first, so "MAX"
    // matches "max" and selects the other button, "MIN" changes nothing, and "DISABLED" or an
    // unknown word unchecks the group. Minimum then stays preselected for when the user checks the
    // group again.
    perVoxelGroup->setChecked(true);
    minimumButton->setChecked(true);
    const QString mode = map.getString(QStringLiteral("PerVoxelChordLengthMode"), QString()).toLower();
    if (mode == QLatin1String("max")) {
        perVoxelGroup->setChecked(true);
        maximumButton->setChecked(true);
    } else if (mode != QLatin1String("min")) {
        perVoxelGroup->setChecked(false);
    }
    return true;
}

}  // namespace tessaro
