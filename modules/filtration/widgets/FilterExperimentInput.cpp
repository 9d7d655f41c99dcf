/*
 * Lets the user pick one of two single-pass tests, whose parameter pages share one grid cell with
 * one page visible at a time. The combo drives indexChanged, which swaps the pages and emits
 * expTypeChanged without an argument; a listener asks currentType for the result. The combo index
 * also decides which page chosenInput hands to write, read and check.
 */
#include "modules/filtration/widgets/FilterExperimentInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/InputGroup.h"
#include "modules/filtration/widgets/SinglePassConstPInput.h"
#include "modules/filtration/widgets/SinglePassInput.h"

#include <QGridLayout>

namespace tessaro {

FilterExperimentInput::FilterExperimentInput(InputGroup* group)
{
    // The order matters: it gives the combo index, the names of the two groups and the test for
    // index 0 in indexChanged and chosenInput.
    const QString words = QStringLiteral("SinglePassConstFlow;SinglePassConstPressure");
    typeKeywords = words.split(QLatin1Char(';'));
    typeCombo = new ComboInput(QString(), QStringLiteral("Type"),
                               QStringLiteral("Single Pass - Constant Flow Rate;Single Pass - Constant Pressure"),
                               words, QString());
    guiGroup = new InputGroup(this, QStringLiteral("GUI"));
    auto* flowGroup = new InputGroup(this, typeKeywords[0]);
    auto* pressureGroup = new InputGroup(this, typeKeywords[1]);
    guiGroup->add(flowGroup);
    guiGroup->add(pressureGroup);
    singlePass = new SinglePassInput(flowGroup);
    singlePassConstP = new SinglePassConstPInput(pressureGroup);

    auto* grid = new QGridLayout(this);
    typeCombo->addToLayout(grid, 0, 0);
    singlePass->addToLayout(grid, 1, 1);
    singlePassConstP->addToLayout(grid, 1, 1);

    connect(typeCombo, &QComboBox::currentIndexChanged, this, &FilterExperimentInput::indexChanged);
    // Hides one of the two pages from the start, as the connection only reacts to later changes.
    indexChanged(typeCombo->currentIndex());
    if (group)
        group->add(this);
}

FilterExperimentInput::~FilterExperimentInput() = default;

// Any index other than 0, including the -1 of a combo without selection, means constant pressure,
// just as in chosenInput.
void FilterExperimentInput::indexChanged(int index)
{
    singlePass->setVisible(index == 0);
    singlePassConstP->setVisible(index != 0);
    emit expTypeChanged();
}

QString FilterExperimentInput::currentType() const
{
    return typeCombo->getCurrentKey();
}

DialogInput* FilterExperimentInput::chosenInput() const
{
    if (typeCombo->currentIndex() == 0)
        return singlePass;
    return singlePassConstP;
}

void FilterExperimentInput::write(SettingsMap& map)
{
    typeCombo->write(map);
    guiGroup->write(map);
    chosenInput()->write(map);
}

void FilterExperimentInput::read(SettingsMap& map)
{
    // The type has to be read first, because chosenInput depends on the combo index.
    typeCombo->read(map);
    guiGroup->read(map);
    chosenInput()->read(map);
}

bool FilterExperimentInput::check(QString& message)
{
    bool ok = true;
    QString text;
    if (!typeCombo->check(text)) {
        message += text + QStringLiteral("\n");
        ok = false;
    }
    text.clear();
    // Only the visible page is checked; wrong values on the hidden one do not stop the dialog,
    // though write still stores them in the group.
    if (!chosenInput()->check(text)) {
        message += text + QStringLiteral("\n");
        ok = false;
    }
    return ok;
}

void FilterExperimentInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column, 1, 3);
}

}  // namespace tessaro
