/*
 * Lets the user choose which connected components get a new material ID and which domain sides
 * they must touch. The inputs created with the group are read, written and checked through it,
 * while the six face check boxes stand outside it and are moved to and from the "FaceConnected"
 * list by hand. readFromMap() uses group and faces, so buildWidgets() must have run before
 * settings are loaded.
 */
#include "generators/processing/dialogs/MarkComponentsDlg.h"

#include "core/startup/MessageBox.h"
#include "core//settings/SettingsMap.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/MaterialIDInput.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>

#include <algorithm>
#include <vector>

namespace tessaro {

// Without a parent the dialog opens on the main window, like every settings
// dialog.
MarkComponentsDlg::MarkComponentsDlg(QWidget* parent)
    : TDialog(parent ? parent : programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Mark Connected Components"));
    createButtons();
    loadCurrentSettings();
}

QLayout* MarkComponentsDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    group = new InputGroup(this);
    material = new MaterialIDInput(group, QStringLiteral("Material ID"), QStringLiteral("Material"), QString());
    newMaterial =
        new MaterialIDInput(group, QStringLiteral("New Material ID"), QStringLiteral("NewMaterial"), QString());
    // Labels and stored values are parallel lists: "Face" goes with 6 and "Face, Edge or Vertex"
    // with 26, so both must keep the same order.
    neighborhood = new ComboInput(group, QStringLiteral("Neighborhood Mode"), QStringLiteral("NeighborhoodMode"),
                                  QStringLiteral("Face;Face, Edge or Vertex"), QStringLiteral("6;26"), QString());
    connection = new ComboInput(group, QStringLiteral("Mark components connected to"),
                                QStringLiteral("ConnectionMode"), QStringLiteral("all chosen sides;any chosen side"),
                                QStringLiteral("AND;OR"), QString());
    material->addToLayout(grid, 0, 0);
    newMaterial->addToLayout(grid, 1, 0);
    neighborhood->addToLayout(grid, 2, 0);
    connection->addToLayout(grid, 3, 0);

    auto* box = new QGroupBox(QStringLiteral("Connected Sides"));
    auto* boxGrid = new QGridLayout(box);
    // Minus faces in row 0, plus faces in row 1; the list runs X-, X+, Y-, ...
    const char* const names[6] = {"X-", "X+", "Y-", "Y+", "Z-", "Z+"};
    for (int f = 0; f < 6; ++f) {
        faces[static_cast<std::size_t>(f)] = new QCheckBox(QString::fromLatin1(names[f]));
        // f % 2 picks the sign and f / 2 the axis: f = 3, which is Y+, lands in row 1, column 1.
        boxGrid->addWidget(faces[static_cast<std::size_t>(f)], f % 2, f / 2);
    }
    grid->addWidget(box, 5, 0, 1, 3);
    return grid;
}

bool MarkComponentsDlg::readFromMap(SettingsMap& map)
{
    group->read(map);
    // Without the key the list is empty and the loop below leaves the boxes as they are.
    const std::vector<bool> list =
        map.contains(QStringLiteral("FaceConnected")) ? map.getBoolVector(QStringLiteral("FaceConnected"))
                                                      : std::vector<bool>();
    // A shorter list sets only the first boxes, and entries past the sixth are ignored, which
    // keeps faces[f] in range.
    for (std::size_t f = 0; f < std::min<std::size_t>(list.size(), 6); ++f)
        faces[f]->setChecked(list[f]);
    return true;
}

bool MarkComponentsDlg::writeToMap(SettingsMap& map)
{
    group->write(map);
    std::vector<bool> list;
    // Follows the order of faces, so the six flags match what readFromMap() expects.
    for (const QCheckBox* box : faces)
        list.push_back(box->isChecked());
    map.put(QStringLiteral("FaceConnected"), list);
    return true;
}

bool MarkComponentsDlg::extraCheck()
{
    return group->check(message);
}

}  // namespace tessaro
