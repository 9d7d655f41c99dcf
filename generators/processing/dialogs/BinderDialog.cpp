/*
 * Builds the input form for the AddBinder command, exchanges its values with a settings map and
 * checks them. The inputs hang on one InputGroup, which reads and writes them by key. The stopping
 * criterion decides which target field shows and which densities are needed; changes of criterion,
 * binder or temperature lead to updateDensity, which fills the density fields from the material
 * data base or opens them for typing. A change of binder also recomputes the material ID shown
 * beside it.
 */
#include "generators/processing/dialogs/BinderDialog.h"

#include "app/core/TS.h"
#include "core/startup/MessageBox.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/TemperatureUnitBox.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/materialdb/PropertyBlockReaders.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterials.h"
#include "structure/materials/DensityProperty.h"

#include <QGridLayout>
#include <QGroupBox>

namespace tessaro {

namespace {

// The superscript three is appended as a code point, which keeps the source plain ASCII.
const QString kDensityUnit = QStringLiteral("g/cm") + QChar(0x00B3);

}  // namespace

// The data base is read in the initializer list, so it is there before loading the settings or a
// signal can ask for a density.
BinderDialog::BinderDialog(const QString& moduleWord, QWidget* parent)
    : TDialog(parent ? parent : programMainWindow(), Qt::WindowFlags(), true, false)
    , m_commandName(moduleWord + QStringLiteral(":AddBinder"))
    , m_dataBase(readMaterialDataBase(false))
{
    setWindowTitle(QStringLiteral("Add Binder"));
    createButtons();
    loadCurrentSettings();
}

QLayout* BinderDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    group = new InputGroup(this);
    criterion = new ComboInput(group, QStringLiteral("Stopping Criterion"), QStringLiteral("StoppingCriterion"),
                               QStringLiteral("Solid Volume Percentage;Weight Percentage;Grammage"),
                               QStringLiteral("SolidVolumePercentage;WeightPercentage;Grammage"), QString());
    criterion->addToLayout(grid, 0, 0);
    solidVolumePercentage = new DoubleInput(group, QStringLiteral("Desired Solid Volume Percentage"),
                                            QStringLiteral("SolidVolumePercentage"), QStringLiteral("%"), QString(),
                                            QString());
    weightPercentage = new DoubleInput(
        group, QStringLiteral("Desired Weight Percentage"), QStringLiteral("WeightPercentage"), QStringLiteral("%"),
        QStringLiteral("Weight percentage of the binder in relation to the overall weight of the resulting structure"),
        QString());
    grammage = new DoubleInput(group, QStringLiteral("Desired Grammage"), QStringLiteral("Grammage"),
                               QStringLiteral("g/m") + QChar(0x00B2), QString(), QString());
    // The three targets share one grid cell. weightModeChanged hides them all and shows the one
    // that fits the criterion, so they must not be visible together.
    solidVolumePercentage->addToLayout(grid, 1, 0);
    weightPercentage->addToLayout(grid, 1, 0);
    grammage->addToLayout(grid, 1, 0);
    binderMaterial = new MaterialChooserInput(group, QStringLiteral("Binder Material"), QStringLiteral("BinderMaterial"),
                                              false, false, true, false, QString());
    binderMaterial->addToLayout(grid, 2, 0);

    auto* temperatureGrid = new QGridLayout;
    temperature = new TemperatureUnitBox(group, QStringLiteral("Temperature"));
    temperature->addToLayout(temperatureGrid, 0, 0);
    temperature->setToolTip(QStringLiteral("The density of the constituent materials might be temperature dependent."));
    // The box may come without a unit part, hence the test. The choice is hidden because the
    // densities are looked up in degrees Celsius.
    if (temperature->unitBox)
        temperature->unitBox->hide();
    grid->addLayout(temperatureGrid, 3, 0, 1, 3);

    materialDensity = new DoubleInput(group, QStringLiteral("Material Density"), QStringLiteral("MaterialDensity"),
                                      kDensityUnit, QString(), QString());
    materialDensity->addToLayout(grid, 4, 0);
    binderDensity = new DoubleInput(group, QStringLiteral("Binder Density"), QStringLiteral("BinderDensity"),
                                    kDensityUnit, QString(), QString());
    binderDensity->addToLayout(grid, 5, 0);

    auto* box = new QGroupBox(QStringLiteral("Periodicity"));
    box->setToolTip(QStringLiteral("Give the periodicity of the geometry."));
    auto* boxGrid = new QGridLayout(box);
    const char* const axisLabels[3] = {"X-Direction", "Y-Direction", "Z-Direction"};
    const char* const axisKeys[3] = {"PeriodicX", "PeriodicY", "PeriodicZ"};
    for (int a = 0; a < 3; ++a) {
        periodic[a] = new BoolInput(group, QString::fromLatin1(axisLabels[a]), QString::fromLatin1(axisKeys[a]),
                                    QString());
        periodic[a]->addToLayout(boxGrid, 0, 2 * a);
    }
    grid->addWidget(box, 6, 0, 1, 3);

    // The connections come last: the slots use the density fields and the temperature box, which
    // have to exist before the first signal arrives.
    connect(criterion, &QComboBox::currentIndexChanged, this, &BinderDialog::weightModeChanged);
    connect(binderMaterial, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this,
            &BinderDialog::updateDensity);
    connect(binderMaterial, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this,
            &BinderDialog::materialChanged);
    connect(temperature, qOverload<double>(&TemperatureUnitBox::temperatureChanged), this,
            &BinderDialog::updateDensity);
    return grid;
}

bool BinderDialog::readFromMap(SettingsMap& map)
{
    group->read(map);
    // Called by hand because Qt sends currentIndexChanged only when the index really changes; a
    // map with the criterion already selected would leave fields and densities stale. A density
    // read from the map is replaced here if the data base supplies one for the criterion.
    weightModeChanged();
    materialChanged();
    return true;
}

bool BinderDialog::writeToMap(SettingsMap& map)
{
    // No input of this form stands for this key, so the group would not write it.
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"), QString());
    group->write(map);
    return true;
}

bool BinderDialog::extraCheck()
{
    // The text goes into message and the result is false, so each refusal below is a single
    // return.
    const auto fail = [this](const char* text) {
        message = QString::fromLatin1(text);
        return false;
    };
    // Only the fields the criterion uses are tested, so a bad value in a hidden field does not
    // block the dialog. Both ends of the percentage ranges pass, and so does a grammage of 0, but
    // a density of 0 is refused. Weight percentage needs both densities, grammage just that of the
    // binder.
    switch (criterion->currentIndex()) {
    case 0:
        if (solidVolumePercentage->getValue() < 0.0 || solidVolumePercentage->getValue() > 100.0)
            return fail("The desired solid volume percentage must be in the range from 0 to 100.");
        break;
    case 1:
        if (weightPercentage->getValue() < 0.0 || weightPercentage->getValue() > 100.0)
            return fail("The desired weight percentage must be in the range from 0 to 100.");
        if (materialDensity->getValue() <= 0.0)
            return fail("The material density must be positive.");
        if (binderDensity->getValue() <= 0.0)
            return fail("The binder density must be positive.");
        break;
    case 2:
        if (grammage->getValue() < 0.0)
            return fail("A negative grammage is not allowed.");
        if (binderDensity->getValue() <= 0.0)
            return fail("The binder density must be positive.");
        break;
    default:
        break;
    }
    return true;
}

void BinderDialog::weightModeChanged()
{
    updateDensity();
    solidVolumePercentage->hide();
    weightPercentage->hide();
    grammage->hide();
    // The cases follow the order of the entries given to the criterion input in buildWidgets;
    // reordering that list means changing this switch, extraCheck and updateDensity too.
    switch (criterion->currentIndex()) {
    case 0:
        solidVolumePercentage->show();
        break;
    case 1:
        weightPercentage->show();
        break;
    case 2:
        grammage->show();
        break;
    default:
        break;
    }
}

// Looks up a solid's density at the temperature in the box and reports through state how far it
// can be used: 1 for a value that varies with temperature, 2 for a fixed one, 4 for a temperature
// outside the table, 0 for no density. With 4 a number is still returned, so callers must test
// state and not the value. Callers divide by 1000 for g/cm³, as in 2500 to 2.5.
double BinderDialog::dataBaseDensity(const QString& solidName, int& state)
{
    state = 0;
    const std::unique_ptr<SettingsMap> entry = getDataBaseMaterial(solidName, m_dataBase);
    DensityProperty density;
    if (!entry || !readSolidDensityFromDataBase(entry.get(), density))
        return 0.0;
    // The box and the data base's tables both hold degrees Celsius.
    density.setTemperature(temperature->value);
    switch (density.state()) {
    case PropertyState::TempRange:
        state = 1;
        break;
    case PropertyState::FixedTemp:
        state = 2;
        break;
    case PropertyState::OutOfRange:
        state = 4;
        break;
    default:
        return 0.0;
    }
    return density.value();
}

// Averages the densities of the materials in the grid, weighted by volume. Fractions 0.3 at 2500
// and 0.1 at 1500 give 0.75 + 0.15 = 0.9, and 0.9 / 0.4 = 2.25 g/cm³. Dividing by the summed
// fraction keeps skipped material types, and the space they fill, out of the mean. Whenever no
// mean can be formed, the number already in the field comes back with computed false.
double BinderDialog::meanStructureDensity(bool& computed, bool& temperatureDependent)
{
    computed = false;
    temperatureDependent = false;
    const double shown = materialDensity->getValue();
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return shown;
    double sum = 0.0;
    double fraction = 0.0;
    bool dependent = false;
    for (int id = 0; id < 16; ++id) {
        if (vg->voxelCount(id) == 0)
            continue;
        const ConstituentMaterial m = structureMaterial(id);
        if (m.materialType != 1 && m.materialType != 2)
            continue;
        int state = 0;
        const double rho = dataBaseDensity(m.solidName, state);
        // One material without a usable density spoils the whole mean, so a partial sum is dropped
        // rather than shown.
        if (state != 1 && state != 2)
            return shown;
        const double f = vg->volumeFraction(id);
        sum += f * rho / 1000.0;
        fraction += f;
        dependent = dependent || state == 1;
    }
    // Reached with 0 when no voxel belongs to a counted type; the division below would then have
    // no valid result.
    if (fraction == 0.0)
        return shown;
    computed = true;
    temperatureDependent = dependent;
    return sum / fraction;
}

void BinderDialog::updateDensity()
{
    // Both fields start hidden and only the criterion's branches bring them back, so solid volume
    // percentage, index 0, shows neither.
    materialDensity->setGUIMode(Hidden);
    binderDensity->setGUIMode(Hidden);
    bool temperatureFlag = false;
    const int index = criterion->currentIndex();
    if (index == 1) {
        bool computed = false;
        bool dependent = false;
        const double mean = meanStructureDensity(computed, dependent);
        materialDensity->setValue(mean);
        // A computed mean is locked against editing. Otherwise the field opens for typing, and
        // setValue has just put back the number it already held.
        materialDensity->setGUIMode(computed ? Fixed : Active);
        temperatureFlag = dependent;
    }
    if (index == 1 || index == 2) {
        int state = 0;
        const double rho = dataBaseDensity(binderMaterial->getMaterial().solidName, state);
        if (state == 1 || state == 2) {
            binderDensity->setValue(rho / 1000.0);
            binderDensity->setGUIMode(Fixed);
        } else {
            // The value is left alone here, so what the user typed survives a change of
            // temperature or criterion.
            binderDensity->setGUIMode(Active);
        }
        // State 4 counts as well: the box has to stay visible so that the user can move the
        // temperature back into the table's range.
        temperatureFlag = temperatureFlag || state == 1 || state == 4;
    }
    if (temperatureFlag) {
        temperature->show();
        // The box's show brings all its parts back; the unit choice stays out.
        if (temperature->unitBox)
            temperature->unitBox->hide();
    } else {
        temperature->hide();
    }
}

// Finds the ID to show for the binder by letting a local ConstituentMaterials table propose IDs,
// so the structure's own table is not written. The first proposal from 0 to 15 without voxels in
// the grid wins. 0 is also the answer when there is no grid or no proposal is free, so a caller
// cannot tell that case from a real 0.
int BinderDialog::binderMaterialId(const ConstituentMaterial& binder)
{
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return 0;
    ConstituentMaterials scratch;
    scratch.init(true);
    scratch.setMaterialIDMode(QStringLiteral("MaterialIDPerObjectType"));
    scratch.assignMaterialIDs({binder});
    for (const std::int32_t id : scratch.getMaterialIDs())
        if (id >= 0 && id < 16 && vg->voxelCount(id) == 0)
            return id;
    return 0;
}

void BinderDialog::materialChanged()
{
    const int id = binderMaterialId(binderMaterial->getMaterial());
    // The number is padded to two digits, so ID 7 reads "07".
    binderMaterial->setLabelText(QStringLiteral("Binder Material (ID %1)").arg(id, 2, 10, QLatin1Char('0')));
    binderMaterial->setMaterialID(true, id);
}

}  // namespace tessaro
