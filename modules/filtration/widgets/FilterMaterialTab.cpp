/*
 * Offers a row with a solid or porous choice and a permeability for each material ID found in the
 * structure. The constructor collects the IDs once and buildPage creates their rows, so rows exist
 * only for presentIDs and the other entries keep null pointers. Every change of a radio button
 * runs updateEnabled, which adjusts the fields and reports all materials through SolidChanged.
 * Reading, writing and checking convert between these rows and the map.
 */
#include "modules/filtration/widgets/FilterMaterialTab.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "gui/inputs/MaterialIcon.h"
#include "structure/grid/VG.h"

#include <QButtonGroup>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

FilterMaterialTab::FilterMaterialTab(QWidget* parent)
    : QWidget(parent)
{
    // Without a structure in memory the list stays empty and the page shows only its headings.
    if (const VG* vg = TS::instance().getVG()) {
        for (int id = kFirstID; id <= kLastID; ++id) {
            if (vg->voxelCount(id) > 0)
                presentIDs.push_back(id);
        }
    }
    buildPage();
}

FilterMaterialTab::~FilterMaterialTab() = default;

bool FilterMaterialTab::present(int materialID) const
{
    return std::find(presentIDs.begin(), presentIDs.end(), materialID) != presentIDs.end();
}

// An ID outside 1 to 13 gives a shared empty row, so the button and edit accessors return null for
// it, as they do for an ID that is in range but absent.
const FilterMaterialTab::Row& FilterMaterialTab::row(int materialID) const
{
    static const Row none;
    return materialID >= kFirstID && materialID <= kLastID ? rows[std::size_t(materialID)] : none;
}

void FilterMaterialTab::buildPage()
{
    auto* page = new QWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(page);
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Solid")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Porous")), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Permeability")), 0, 4);
    int r = 1;
    for (int id : presentIDs) {
        Row& entry = rows[std::size_t(id)];
        grid->addWidget(new QLabel(QStringLiteral("Material ID %1").arg(id)), r, 0);
        auto* icon = new QLabel;
        icon->setPixmap(makeMaterialIcon(id));
        grid->addWidget(icon, r, 1);
        entry.solid = new QRadioButton;
        entry.porous = new QRadioButton;
        // Radio buttons with the same parent exclude each other by default. A group per row limits
        // this to the two buttons of one material.
        auto* pair = new QButtonGroup(this);
        pair->addButton(entry.solid);
        pair->addButton(entry.porous);
        // Set before the buttons are connected: updateEnabled visits all present IDs and would
        // meet the null pointers of rows not yet built.
        entry.solid->setChecked(true);
        entry.permeability = new QLineEdit(QStringLiteral("0"));
        auto* validator = new QDoubleValidator(0.0, 1e100, 20, entry.permeability);
        validator->setNotation(QDoubleValidator::ScientificNotation);
        entry.permeability->setValidator(validator);
        grid->addWidget(entry.solid, r, 2);
        grid->addWidget(entry.porous, r, 3);
        grid->addWidget(entry.permeability, r, 4);
        grid->addWidget(new QLabel(QStringLiteral("m<sup>2</sup>")), r, 5);
        connect(entry.solid, &QRadioButton::toggled, this, &FilterMaterialTab::updateEnabled);
        connect(entry.porous, &QRadioButton::toggled, this, &FilterMaterialTab::updateEnabled);
        ++r;
    }
    updateEnabled();
}

void FilterMaterialTab::updateEnabled()
{
    for (int id : presentIDs) {
        const Row& entry = rows[std::size_t(id)];
        const bool solid = entry.solid->isChecked();
        entry.permeability->setEnabled(!solid);
        // The second argument is true for porous, despite the signal's name. It is sent for every
        // present ID, changed or not, and one click toggles both buttons of a row, so receivers
        // get repeated reports.
        emit SolidChanged(id, !solid);
    }
}

bool FilterMaterialTab::isPorous(int materialID) const
{
    const Row& entry = row(materialID);
    return entry.porous && entry.porous->isChecked();
}

void FilterMaterialTab::readFromMap(SettingsMap& map)
{
    {
        // Blocks only the signals of this tab. The buttons still reach updateEnabled, but
        // SolidChanged stays silent until the call after this block reports the final state.
        const QSignalBlocker blocker(this);
        for (int id : presentIDs) {
            Row& entry = rows[std::size_t(id)];
            const std::vector<double> v = map.getDoubleVector(QStringLiteral("MaterialID%1").arg(id));
            // A missing entry and a zero both mean solid. Of the stored values only the first
            // counts, and it is shown with six digits: 1.23456789e-12 becomes 1.23457e-12.
            if (v.empty() || v[0] == 0.0) {
                entry.solid->setChecked(true);
                entry.permeability->setText(QStringLiteral("0"));
            } else {
                entry.porous->setChecked(true);
                entry.permeability->setText(QString::number(v[0], 'g', 6));
            }
        }
    }
    updateEnabled();
}

bool FilterMaterialTab::writeToMap(SettingsMap& map)
{
    const QSignalBlocker blocker(this);
    for (int id = kFirstID; id <= kLastID; ++id) {
        const Row& entry = rows[std::size_t(id)];
        // present has to be tested first, since the buttons of an absent ID are null. All 13 IDs
        // are written, so values left in the map by another structure are overwritten with zeros.
        const double k = present(id) && !entry.solid->isChecked() ? entry.permeability->text().toDouble() : 0.0;
        // Permeable voxels are isotropic here.
        map.put(QStringLiteral("MaterialID%1").arg(id), std::vector<double>{k, k, k});
    }
    return true;
}

bool FilterMaterialTab::check(QString& message)
{
    for (int id : presentIDs) {
        const Row& entry = rows[std::size_t(id)];
        // Text that is not a number converts to 0 and fails here too.
        if (entry.porous->isChecked() && entry.permeability->text().toDouble() == 0.0) {
            message = QStringLiteral("Permeability has to be non-zero for permeable voxel.");
            return false;
        }
    }
    return true;
}

}  // namespace tessaro
