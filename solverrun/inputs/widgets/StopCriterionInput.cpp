/*
 * Offers a choice of stop criteria as radio buttons, with a value edit beside each one except fill
 * to rim, plus a separate run time limit. Widgets exist for every criterion, offered or not; the
 * offered flags decide what is shown, stored, checked and reported. Toggling a radio shows or
 * hides its edit, and for grammage and density also signals whether a material density is needed.
 * Reading sets the criterion first and then the values, while check() looks at the run time and
 * the value of the chosen criterion.
 */
#include "solverrun/inputs/widgets/StopCriterionInput.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/text/TextFormat.h"
#include "gui/inputs/InputGroup.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QIntValidator>

namespace tessaro {

namespace {

// Indexed by Criterion, so the order must follow the enum. The middle three words double as the
// settings keys of their values.
const char* const stopCriterionKeyWords[StopCriterionInput::CriterionCount] = {
    "NumberOfObjects", "SolidVolumePercentage", "Grammage", "Density", "FillToRim"};

}  // namespace

StopCriterionInput::StopCriterionInput(InputGroup* group, QObject* parent, bool number, bool solidVolumePercentage,
                                       bool grammage, bool density, bool fillToRim, bool maximalRunTime,
                                       const QString& grammageToolTip)
    : QObject(parent)
    , offered{number, solidVolumePercentage, grammage, density, fillToRim}
    , runTimeOffered(maximalRunTime)
{
    radios[Number] = new QRadioButton("Fixed Object Number");
    radios[SolidVolumePercentage] = new QRadioButton("Object Solid Volume Percentage");
    radios[Grammage] = new QRadioButton(unitMarkupToText("Grammage [g/m%pow2]"));
    radios[Density] = new QRadioButton(unitMarkupToText("Density [g/cm%pow3]"));
    radios[FillToRim] = new QRadioButton("Fill To Rim");
    // Fill to rim is the last criterion and has no value, so the edits stop one short of the
    // radios.
    for (int i = 0; i < FillToRim; ++i)
        edits[i] = new QLineEdit;
    edits[Number]->setValidator(new QIntValidator(edits[Number]));
    for (int i = SolidVolumePercentage; i < FillToRim; ++i)
        edits[i]->setValidator(new QDoubleValidator(edits[i]));
    runTimeLabel = new QLabel("Maximal Run Time [h]");
    runTimeEdit = new QLineEdit;
    runTimeEdit->setValidator(new QDoubleValidator(runTimeEdit));

    // Checked before the signals are connected, so no slot runs and the other edits must be hidden
    // by hand. Number is checked even if it is not offered; getCriterion() then returns an empty
    // string until setCriterion() or the user picks an offered one.
    radios[Number]->setChecked(true);
    for (int i = SolidVolumePercentage; i < FillToRim; ++i)
        setPartVisible(edits[i], false);

    const QString svpTip = "The 'Object Solid Volume Percentage': (object voxels) / (all voxels) * 100.0\n"
                           "For porous materials: the Porosity = 1.0 - (Object Solid Volume Percentage) / 100.0.";
    radios[SolidVolumePercentage]->setToolTip(svpTip);
    edits[SolidVolumePercentage]->setToolTip(svpTip);
    radios[FillToRim]->setToolTip("Fill the specified volume as much as possible.");
    radios[Grammage]->setToolTip(grammageToolTip);
    edits[Grammage]->setToolTip(grammageToolTip);
    runTimeEdit->setToolTip("Stops after this time even if the specified SVP or object-number is not reached.");

    // Fill to rim needs no connection: it has no edit of its own, and checking it unchecks the
    // previous radio, whose slot hides that edit.
    connect(radios[Number], &QRadioButton::toggled, this, &StopCriterionInput::numberActive);
    connect(radios[SolidVolumePercentage], &QRadioButton::toggled, this, &StopCriterionInput::svpActive);
    connect(radios[Grammage], &QRadioButton::toggled, this, &StopCriterionInput::grammageActive);
    connect(radios[Density], &QRadioButton::toggled, this, &StopCriterionInput::densityActive);
    if (group)
        group->add(this);
}

StopCriterionInput::~StopCriterionInput()
{
    for (auto& r : radios)
        deleteUnplacedPart(r);
    for (auto& e : edits)
        deleteUnplacedPart(e);
    deleteUnplacedPart(runTimeLabel);
    deleteUnplacedPart(runTimeEdit);
}

QString StopCriterionInput::getCriterion() const
{
    // A checked radio counts only if its criterion is offered; otherwise the result is an empty
    // string.
    for (int i = 0; i < CriterionCount; ++i) {
        if (offered[i] && radios[i]->isChecked())
            return stopCriterionKeyWords[i];
    }
    return QString();
}

void StopCriterionInput::setCriterion(const QString& keyWord)
{
    for (int i = 0; i < CriterionCount; ++i) {
        if (offered[i] && keyWord == stopCriterionKeyWords[i]) {
            radios[i]->setChecked(true);
            return;
        }
    }
    // The key word is unknown or its criterion is not offered, so the first offered one is taken.
    // With density and fill to rim offered, "Grammage" selects density. If nothing is offered, the
    // radios stay as they are.
    for (int i = 0; i < CriterionCount; ++i) {
        if (offered[i]) {
            radios[i]->setChecked(true);
            return;
        }
    }
}

void StopCriterionInput::write(SettingsMap& map)
{
    map.put(keys::StoppingCriterion, getCriterion());
    if (offered[Number])
        map.put(keys::NumberOfObjects, edits[Number]->text().toInt());
    // The value of each offered criterion is stored, not just that of the chosen one, so values
    // typed for the others survive a write and read. The object number is handled apart because it
    // is an integer.
    for (int i = SolidVolumePercentage; i < FillToRim; ++i) {
        if (offered[i])
            map.put(stopCriterionKeyWords[i], edits[i]->text().toDouble());
    }
    if (runTimeOffered)
        map.put(keys::MaximalTime, runTimeEdit->text().toDouble());
}

void StopCriterionInput::read(SettingsMap& map)
{
    // An absent or unoffered key word still ends in a valid choice through the fallback in
    // setCriterion().
    setCriterion(map.getString(keys::StoppingCriterion));
    if (offered[Number])
        edits[Number]->setText(QString::number(map.getInt(keys::NumberOfObjects)));
    for (int i = SolidVolumePercentage; i < FillToRim; ++i) {
        if (offered[i])
            edits[i]->setText(QString::number(map.getDouble(stopCriterionKeyWords[i]), 'g', 6));
    }
    if (runTimeOffered)
        runTimeEdit->setText(QString::number(map.getDouble(keys::MaximalTime), 'g', 6));
}

bool StopCriterionInput::check(QString& message)
{
    // Text that is not a number converts to 0, so an empty run time is refused as well.
    if (runTimeOffered && !(runTimeEdit->text().toDouble() > 0.0)) {
        message = "The maximal run-time must be larger than 0.";
        return false;
    }
    // Same order as Criterion, up to but without FillToRim.
    const char* const negative[FillToRim] = {"A negative number of objects is not allowed.",
                                             "A negative SVF is not allowed.", "A negative grammage is not allowed.",
                                             "A negative density is not allowed."};
    for (int i = 0; i < FillToRim; ++i) {
        // A negative value of a criterion that is not chosen does not block the dialog. Zero
        // passes, and so does empty text, which converts to 0.
        if (offered[i] && radios[i]->isChecked() && edits[i]->text().toDouble() < 0.0) {
            message = negative[i];
            return false;
        }
    }
    return true;
}

void StopCriterionInput::addToLayout(QGridLayout* grid, int row, int column)
{
    // The control takes six rows from the given one, whatever is offered: the value criteria in
    // the first four, fill to rim at row + 4 and the run time at row + 5.
    for (int i = 0; i < FillToRim; ++i) {
        grid->addWidget(radios[i], row + i, column);
        grid->addWidget(edits[i], row + i, column + 1, 1, 2);
    }
    grid->addWidget(radios[FillToRim], row + 4, column);
    grid->addWidget(runTimeLabel, row + 5, column);
    grid->addWidget(runTimeEdit, row + 5, column + 1, 1, 2);
    // Parts that are not offered are placed like the rest and hidden afterwards, which keeps the
    // row numbers fixed.
    for (int i = 0; i < CriterionCount; ++i) {
        if (offered[i])
            continue;
        setPartVisible(radios[i], false);
        if (i < FillToRim)
            setPartVisible(edits[i], false);
    }
    if (!runTimeOffered) {
        setPartVisible(runTimeLabel, false);
        setPartVisible(runTimeEdit, false);
    }
}

void StopCriterionInput::numberActive(bool on)
{
    setPartVisible(edits[Number], on);
}

void StopCriterionInput::svpActive(bool on)
{
    setPartVisible(edits[SolidVolumePercentage], on);
}

void StopCriterionInput::grammageActive(bool on)
{
    setPartVisible(edits[Grammage], on);
    // Density emits the same signal. Qt unchecks the old radio before it reports the new one, so a
    // change from density to grammage gives false and then true, and the last value received is
    // right.
    emit needMaterialDensity(on);
}

void StopCriterionInput::densityActive(bool on)
{
    setPartVisible(edits[Density], on);
    emit needMaterialDensity(on);
}

void StopCriterionInput::useable(Criterion c, bool keepCurrent)
{
    // Hides the radio without unchecking it, so a hidden criterion that was chosen remains the one
    // reported and written. The argument must be a criterion with an edit, that is, one below
    // FillToRim.
    if (keepCurrent) {
        setPartVisible(radios[c], false);
        setPartVisible(edits[c], false);
        return;
    }
    setPartVisible(radios[c], true);
    // The edit returns only together with a checked radio, as the toggled slots would have it.
    setPartVisible(edits[c], radios[c]->isChecked());
}

void StopCriterionInput::grammageUseable(bool keepCurrent)
{
    useable(Grammage, keepCurrent);
}

void StopCriterionInput::densityUseable(bool keepCurrent)
{
    useable(Density, keepCurrent);
}

void StopCriterionInput::changeSVPLabel(bool add)
{
    // Only the visible wording changes; the stored key word stays the same.
    radios[SolidVolumePercentage]->setText(add ? "Add Object Solid Volume Percentage"
                                               : "Object Solid Volume Percentage");
}

}  // namespace tessaro
