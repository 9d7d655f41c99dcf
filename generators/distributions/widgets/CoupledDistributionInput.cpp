/*
 * Puts a coupled distribution into a settings form as one line: the column names and an edit
 * button. The held distribution is in display units, and only the columns flagged in unitColumns
 * are scaled by unitFactor. read and setDistribution convert stored values on the way in; write
 * and getDistribution convert a copy on the way out. The dialog edits the held object in place,
 * under the same headers that the line shows.
 */
#include "generators/distributions/widgets/CoupledDistributionInput.h"

#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/CoupledDistributionDialog.h"
#include "generators/distributions/widgets/DistributionLineLayout.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>

namespace tessaro {

CoupledDistributionInput::CoupledDistributionInput(InputGroup* group, const QStringList& nameList,
                                                   const QString& keyText, double factor, const QString& unit,
                                                   const QList<bool>& columns)
    : CoupledDistributionInput(nameList, keyText, factor, unit, columns)
{
    // The delegated constructor has finished here, so the group receives an object whose label and
    // button exist. A null group is allowed and leaves the input ungrouped.
    if (group)
        group->add(this);
}

CoupledDistributionInput::CoupledDistributionInput(const QStringList& nameList, const QString& keyText,
                                                   double factor, const QString& unit, const QList<bool>& columns)
    : unitFactor(factor)
    , unitLabel(unit)
    , unitColumns(columns)
    , key(keyText)
{
    namesLabel = new QLabel;
    editButton = makeEditButton(QStringLiteral("Edit the count-distribution"));
    // Needs namesLabel, because setNames writes the label text through updateText.
    setNames(nameList);
    connect(editButton, &QToolButton::clicked, this, &CoupledDistributionInput::startDialog);
}

CoupledDistributionInput::~CoupledDistributionInput()
{
    // A grid with a parent widget makes that widget the owner of the label and button, which Qt
    // then deletes with it. They therefore go through deleteUnplacedPart instead of a plain
    // delete.
    deleteUnplacedPart(namesLabel);
    deleteUnplacedPart(editButton);
}

void CoupledDistributionInput::write(SettingsMap& map)
{
    // The values are written one level down, under key. Each push needs its pop(1), or later
    // entries would end up under this key too.
    map.push(key);
    getDistribution().write(map);
    map.pop(1);
}

void CoupledDistributionInput::read(SettingsMap& map)
{
    // Read into a separate object, as the map holds stored units; setDistribution then converts
    // them for display.
    CoupledDistribution stored;
    map.push(key);
    stored.read(map);
    map.pop(1);
    setDistribution(stored);
}

bool CoupledDistributionInput::check(QString&)
{
    // Accepts whatever is held and leaves the message alone; the probabilities are checked when
    // the dialog is confirmed.
    return true;
}

void CoupledDistributionInput::addToLayout(QGridLayout* grid, int row, int column)
{
    // Spans four grid columns in one row: the names in the first, nothing in the second, the
    // button across the last two.
    grid->addWidget(namesLabel, row, column);
    grid->addWidget(editButton, row, column + 2, 1, 2);
}

int CoupledDistributionInput::rowCount()
{
    return 1;
}

void CoupledDistributionInput::setGUIMode(Mode)
{
}

bool CoupledDistributionInput::isUnitColumn(int column) const
{
    // The flag list may be shorter than the number of columns; those beyond its end count as
    // having no unit.
    return column < unitColumns.size() && unitColumns[column];
}

void CoupledDistributionInput::setUnit(const QString& unit, double factor)
{
    const double old = unitFactor;
    unitFactor = factor;
    for (int k = 0; k < distribution.columnCount(); ++k) {
        if (!isUnitColumn(k))
            continue;
        // transform is given k + 1, one above the index into unitColumns, just as the dialog's
        // table keeps the probabilities in column 0. The two calls undo the old factor, which must
        // not be zero, and apply the new one.
        distribution.transform(1.0 / old, 1.0, k + 1);
        distribution.transform(unitFactor, 1.0, k + 1);
    }
    unitLabel = unit;
    updateText();
}

void CoupledDistributionInput::setNames(const QStringList& nameList)
{
    names = nameList;
    updateText();
}

QStringList CoupledDistributionInput::headers() const
{
    QStringList result;
    for (qsizetype k = 0; k < names.size(); ++k) {
        // With flags false, true and unit "nm", the names "A" and "B" become "A" and "B [nm]". An
        // empty unit adds no brackets.
        const bool withUnit = isUnitColumn(static_cast<int>(k)) && !unitLabel.isEmpty();
        result << (withUnit ? names[k] + QStringLiteral(" [") + unitLabel + QStringLiteral("]") : names[k]);
    }
    return result;
}

void CoupledDistributionInput::updateText()
{
    namesLabel->setText(headers().join(QStringLiteral(", ")));
}

void CoupledDistributionInput::setDistribution(const CoupledDistribution& stored)
{
    // The factor is saved before unitFactor is set to 1, which marks the new values as stored
    // units. setUnit then scales them once and restores unitFactor. Its arguments are unit first,
    // factor second.
    const double factor = unitFactor;
    unitFactor = 1.0;
    distribution = stored;
    setUnit(unitLabel, factor);
}

CoupledDistribution CoupledDistributionInput::getDistribution() const
{
    // Scales a copy, so the values held for display stay as they are.
    CoupledDistribution stored = distribution;
    for (int k = 0; k < stored.columnCount(); ++k)
        if (isUnitColumn(k))
            stored.transform(1.0 / unitFactor, 1.0, k + 1);
    return stored;
}

void CoupledDistributionInput::show()
{
    setPartVisible(namesLabel, true);
    setPartVisible(editButton, true);
}

void CoupledDistributionInput::hide()
{
    setPartVisible(namesLabel, false);
    setPartVisible(editButton, false);
}

void CoupledDistributionInput::startDialog()
{
    CoupledDistributionDialog dialog(&distribution, headers());
    dialog.exec();
    updateText();
}

}  // namespace tessaro
