/*
 * Edits a particle distribution on two tab pages, one with model options and one with a table that
 * has a row per particle type. toDistribution collects the widgets into a ParticleDistribution and
 * fromDistribution spreads one over them; loading, saving and checking all go through these two.
 * The option slots and the model of each material decide which table columns are shown, and
 * toDistribution reads the columns that the chosen modes and models use. The table holds diameters
 * and percentages while the distribution holds radii and fractions, so both directions convert.
 */
#include "modules/particles/widgets/ParticleTab.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "gui/inputs/ComboBoxInputWithWidgets.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "modules/filtration/widgets/FilterSecondaryRadiusInput.h"
#include "modules/particles/ParticleDistribution.h"
#include "structure/grid/VG.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tessaro {

namespace {

// These texts are the combo entries and also what finiteSize and diffusivityMode compare with, so
// both uses have to share one constant. The entries are joined with semicolons, so a text must not
// contain one.
const QString kFiniteSize = QStringLiteral("Finite size");
const QString kMolecules = QStringLiteral("Molecules (Limit d=0)");
const QString kBrownian = QStringLiteral("Brownian motion");
const QString kIndividual = QStringLiteral("Individual per particle type");

}  // namespace

// The order of the steps matters. The model page is built while table is still null, which makes
// the slots it triggers return early. Material types, rows and column visibility follow once both
// pages exist.
ParticleTab::ParticleTab(int submodule, QWidget* parent)
    : QWidget(parent)
    , m_submodule(submodule)
{
    if (submodule < 0 || submodule > 3)
        throw std::logic_error("ParticleTab: Invalid Colamer submodule!");
    m_materialType.fill(Absent);
    m_firstLibraryEntry.fill(0);
    findUDF();

    auto* tabs = new QTabWidget;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs);
    tabs->addTab(makeModelPage(), QStringLiteral("Particle Model"));
    tabs->addTab(makeSizePage(), QStringLiteral("Size Distribution"));

    setMaterialType(0, PoreSpace);
    // Without a loaded structure no material from 1 upwards becomes Solid here. ID 0 is left out
    // of the loop because it has just been set to pore space.
    if (const VG* structure = TS::instance().getVG()) {
        for (int id = 1; id < kMaterials; ++id) {
            if (structure->voxelCount(id) > 0)
                setMaterialType(id, Solid);
        }
    }
    // Comes after the structure loop so that the deposit material ends as DepositedParticles even
    // if the structure has voxels of that ID, which the loop has marked Solid.
    if (m_submodule == 1 || m_submodule == 2)
        setMaterialType(kDepositMaterial, DepositedParticles);

    m_collisionPerType = false;
    m_collisionFactor = 1.0;
    updateColumnVisibility();
    table->setRowCount(0);
    showPassThru(m_submodule != 0);
    updateMaterialRows();
    updateColumnVisibility();
}

ParticleTab::~ParticleTab() = default;

QWidget* ParticleTab::makeModelPage()
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* materialsGrid = new QGridLayout;
    makeMaterialGrid(materialsGrid);
    column->addLayout(materialsGrid);

    auto* grid = new QGridLayout;
    diameterOption = new ComboInput(&m_options, QStringLiteral("Particle Diameter"), QString(),
                                    kFiniteSize + ";" + kMolecules, QString());
    densityValue = new DoubleInput(&m_options, QStringLiteral("Density"), QString(),
                                   unitMarkupToText(QStringLiteral("kg/m%pow3")), QString(), QString());
    // Other methods rely on the positions of these entries: index 0 means one constant density,
    // index 1 a density column in the table.
    densityOption = new ComboBoxInputWithWidgets(&m_options, QStringLiteral("Particle Density"), QString(),
                                                 QStringLiteral("Constant;") + kIndividual, QString(),
                                                 {densityValue, nullptr});
    surfaceCharge = new DoubleInput(&m_options, QStringLiteral("Surface Charge"), QString(),
                                    unitMarkupToText(QStringLiteral("C/m%pow2")), QString(), QString());
    // The entry positions carry meaning: 0 is no charge, 1 a charge computed from the surface
    // value and 2 a charge column. The widget list runs parallel to the entries, so the surface
    // charge field belongs to entry 1.
    chargeOption = new ComboBoxInputWithWidgets(
        &m_options, QStringLiteral("Particle Charge"), QString(),
        QStringLiteral("No charges;Proportional to surface area;") + kIndividual, QString(),
        {nullptr, surfaceCharge, nullptr});
    diffusivityOption = new ComboInput(&m_options, QStringLiteral("Particle Diffusivity"), QString(),
                                       kBrownian + ";" + kIndividual, QString());
    collisionInput = createCollisionRadiusInput(this, this);
    depositionInput = createDepositionRadiusInput(this, this);

    int row = 0;
    for (DialogInput* input : std::initializer_list<DialogInput*>{diameterOption, densityOption, chargeOption,
                                                                   diffusivityOption, collisionInput,
                                                                   depositionInput}) {
        // An input can take several grid rows, so the next one starts below the number of rows
        // this one reports.
        input->addToLayout(grid, row, 0);
        row += input->rowCount();
    }
    column->addLayout(grid);
    column->addStretch(1);
    scroll->setWidget(content);

    // The signals are connected before the indices are set below, so a change made there can
    // already reach the slots. Their null check on table is what keeps them from touching a table
    // that does not exist yet.
    connect(diffusivityOption, &QComboBox::currentIndexChanged, this, &ParticleTab::diffusivityModeChanged);
    connect(chargeOption, &MultiOptionInput::itemSelected, this, &ParticleTab::chargeModeChanged);
    connect(densityOption, &MultiOptionInput::itemSelected, this, &ParticleTab::densityModeChanged);
    connect(diameterOption, &QComboBox::currentIndexChanged, this, &ParticleTab::radiusModeChanged);

    // Submodules 0 to 2 work with finite size and Brownian motion. The index is set as well as the
    // input hidden, because finiteSize and diffusivityMode read the combo whether or not it is
    // visible.
    if (m_submodule <= 2) {
        diffusivityOption->setCurrentIndex(0);
        diameterOption->setCurrentIndex(0);
        diffusivityOption->setGUIMode(Hidden);
        diameterOption->setGUIMode(Hidden);
    }
    if (m_submodule == 2) {
        chargeOption->setCurrentIndex(0);
        chargeOption->setGUIMode(Hidden);
    }
    if (m_submodule == 3)
        collisionInput->setGUIMode(Hidden);
    // The deposition radius thus stays visible for submodules 1 and 2, the same two for which the
    // constructor sets up a deposit material.
    if (m_submodule == 0 || m_submodule == 3)
        depositionInput->setGUIMode(Hidden);
    return scroll;
}

// Anything but the molecules entry counts as finite size, an empty text included.
bool ParticleTab::finiteSize() const
{
    return diameterOption->currentText() != kMolecules;
}

bool ParticleTab::densityConstant() const
{
    return densityOption->combo->currentIndex() == 0;
}

ParticleVarMode ParticleTab::diffusivityMode() const
{
    // The choices shrink to one entry for molecules, so the text decides.
    return diffusivityOption->currentText() == kIndividual ? ParticleVarMode::PerType : ParticleVarMode::Calculated;
}

// Brings the other options in line with the particle diameter. Molecules have no diameter column,
// use constant density and no charge, and can have their diffusivity only per type; finite size
// makes the full choice available again.
void ParticleTab::radiusModeChanged()
{
    // Finishes the page construction, when the table is not built yet.
    if (table == nullptr)
        return;
    // Submodule 2 hides the charge option when the page is built, and changing its GUI mode here
    // would bring it back.
    const bool chargeShown = m_submodule != 2;
    if (!finiteSize()) {
        table->hideColumn(DiameterColumn);
        densityOption->setCurrentIndex(0);
        densityOption->setGUIMode(Hidden);
        chargeOption->setCurrentIndex(0);
        if (chargeShown)
            chargeOption->setGUIMode(Fixed);
        // The entry count tells which list is in place: 1 for molecules, 2 for finite size.
        // Rebuilding only on a real change keeps the user's choice when this slot runs again.
        // Signals are blocked because clear and addItem would otherwise report index changes from
        // a half-filled list; diffusivityModeChanged is called once at the end instead.
        if (diffusivityOption->count() != 1) {
            const QSignalBlocker block(diffusivityOption);
            diffusivityOption->clear();
            diffusivityOption->addItem(kIndividual);
        }
        diffusivityOption->setCurrentIndex(0);
    } else {
        table->showColumn(DiameterColumn);
        densityOption->setGUIMode(Active);
        if (chargeShown)
            chargeOption->setGUIMode(Active);
        if (diffusivityOption->count() != 2) {
            const QSignalBlocker block(diffusivityOption);
            diffusivityOption->clear();
            diffusivityOption->addItems({kBrownian, kIndividual});
            diffusivityOption->setCurrentIndex(0);
        }
    }
    diffusivityModeChanged();
    updateDistributionGraph();
}

// Switching to individual densities fills the whole column with the constant value as a starting
// point and so overwrites what was in it. Code that loads densities must therefore set the mode
// first and write the cells afterwards.
void ParticleTab::densityModeChanged(int option)
{
    if (table == nullptr)
        return;
    if (option == 1) {
        table->showColumn(DensityColumn);
        for (int r = 0; r < table->rowCount(); ++r)
            setCellNumber(r, DensityColumn, densityValue->getValue());
        table->resizeColumnToContents(DensityColumn);
    } else {
        table->hideColumn(DensityColumn);
    }
}

// Charge per type starts as sphere surface times surface charge and replaces earlier cell values.
// A diameter of 2e-6 with a surface charge of 1e-3 gives 4 * pi * 1e-12 * 1e-3, shown as
// 1.25664e-14. An empty diameter cell counts as 0 and gives charge 0.
void ParticleTab::chargeModeChanged(int option)
{
    if (table == nullptr)
        return;
    if (option != 2) {
        table->hideColumn(ChargeColumn);
        return;
    }
    table->showColumn(ChargeColumn);
    const double q = surfaceCharge->getValue();
    for (int r = 0; r < table->rowCount(); ++r) {
        const double d = cellNumber(r, DiameterColumn);
        setCellNumber(r, ChargeColumn, 4.0 * std::numbers::pi * (d / 2.0) * (d / 2.0) * q);
    }
}

void ParticleTab::diffusivityModeChanged()
{
    if (table == nullptr)
        return;
    const bool shown = diffusivityMode() == ParticleVarMode::PerType;
    table->setColumnHidden(DiffusivityColumn, !shown);
    // A column hidden while the widths were fitted comes back at the default
    // width, which cuts its two-line header (the density column likewise).
    if (shown)
        table->resizeColumnToContents(DiffusivityColumn);
}

// The factor matters only for the calculated mode and falls back to 1 in the others. Choosing one
// radius per type copies the particle diameters as text, so no digits are lost to reformatting,
// but earlier collision diameters are overwritten.
void ParticleTab::particleCollisionRadiusModeChanged(ParticleVarMode mode, double factor)
{
    m_collisionPerType = mode == ParticleVarMode::PerType;
    m_collisionFactor = mode == ParticleVarMode::Calculated ? factor : 1.0;
    if (table == nullptr)
        return;
    if (m_collisionPerType) {
        for (int r = 0; r < table->rowCount(); ++r)
            setCellText(r, CollisionDiameterColumn, cellText(r, DiameterColumn));
    }
    updateColumnVisibility();
}

void ParticleTab::particleDepositionRadiusModeChanged(ParticleVarMode mode, double factor)
{
    // Mode and factor are stored before the table check, so a call that arrives while table is
    // null still counts the next time the column visibility is worked out.
    m_depositionPerType = mode == ParticleVarMode::PerType;
    m_depositionFactor = mode == ParticleVarMode::Calculated ? factor : 1.0;
    if (table == nullptr)
        return;
    if (m_depositionPerType) {
        for (int r = 0; r < table->rowCount(); ++r)
            setCellText(r, DepositionDiameterColumn, cellText(r, DiameterColumn));
    }
    updateColumnVisibility();
}

// Hides all parameter columns first and then shows those in use, so nothing remains visible from a
// model that was chosen before. It has to run after any change of a material type, a model or a
// radius mode.
void ParticleTab::updateColumnVisibility()
{
    if (table == nullptr)
        return;
    for (int c = FirstParameterColumn; c < kColumnCount; ++c)
        table->hideColumn(c);
    table->setColumnHidden(DensityColumn, densityConstant());
    table->setColumnHidden(CollisionDiameterColumn, !m_collisionPerType);
    table->setColumnHidden(DepositionDiameterColumn, !m_depositionPerType);
    table->setColumnHidden(ChargeColumn, chargeOption->combo->currentIndex() != 2);
    for (int id = 1; id < kMaterials; ++id) {
        const int type = m_materialType[std::size_t(id)];
        if (type != Solid && type != Porous && type != DepositedParticles)
            continue;
        // Each material has its own run of columns for collision parameters, starting here, and
        // another for pass-through parameters. The number of columns shown per model must equal
        // the number of cells toDistribution reads.
        const int k = collisionColumn(id);
        switch (collisionModel(id)) {
        case 1:
            table->showColumn(k);
            table->showColumn(k + 1);
            break;
        case 2:
            table->showColumn(k);
            break;
        case 3: {
            // A negative index means that no library is selected; the count is then 0 and no
            // parameter column appears.
            const int lib = collisionLibraryIndex(id);
            const int n = lib >= 0 ? m_collisionLibraries[std::size_t(lib)].parameterCount : 0;
            for (int i = 0; i < n; ++i)
                table->showColumn(k + i);
            break;
        }
        default:
            break;
        }
        const int p = passThroughColumn(id);
        // The two table columns are p + 1 and p + 2 in models 2, 3 and 5. Models 2 and 3 leave p
        // unused and hidden, while model 5 puts its single parameter there. Model 4 has two plain
        // numbers in p and p + 1.
        switch (passThroughModel(id)) {
        case 2:
        case 3:
            table->showColumn(p + 1);
            table->showColumn(p + 2);
            break;
        case 4:
            table->showColumn(p);
            table->showColumn(p + 1);
            break;
        case 5:
            for (int i = 0; i < 3; ++i)
                table->showColumn(p + i);
            break;
        case 6: {
            const int lib = passThroughLibraryIndex(id);
            const int n = lib >= 0 ? m_passThroughLibraries[std::size_t(lib)].parameterCount : 0;
            for (int i = 0; i < n; ++i)
                table->showColumn(p + i);
            break;
        }
        default:
            break;
        }
    }
    table->resizeColumnsToContents();
}

// A cell that was never filled has no item and reads as empty text.
QString ParticleTab::cellText(int row, int column) const
{
    const QTableWidgetItem* item = table->item(row, column);
    return item != nullptr ? item->text() : QString();
}

void ParticleTab::setCellText(int row, int column, const QString& text)
{
    QTableWidgetItem* item = table->item(row, column);
    if (item == nullptr)
        table->setItem(row, column, new QTableWidgetItem(text));
    else
        item->setText(text);
}

double ParticleTab::cellNumber(int row, int column) const
{
    return cellText(row, column).trimmed().toDouble();
}

// Blanks around the commas do not matter: "0.1, 0.2" gives 0.1 and 0.2. A blank cell has to be
// caught first, since splitting it would yield one part and thus a single 0. An empty part counts
// as 0, so "1,2," gives 1, 2 and 0.
std::vector<double> ParticleTab::cellNumbers(int row, int column) const
{
    std::vector<double> values;
    const QString text = cellText(row, column);
    if (text.trimmed().isEmpty())
        return values;
    for (const QString& part : text.split(QLatin1Char(',')))
        values.push_back(part.trimmed().toDouble());
    return values;
}

// Keeps six significant digits, so a value that passes through the table can come back changed:
// 0.123456789 becomes 0.123457.
void ParticleTab::setCellNumber(int row, int column, double value)
{
    setCellText(row, column, QString::number(value, 'g', 6));
}

void ParticleTab::setCellNumbers(int row, int column, const std::vector<double>& values, const QString& separator)
{
    QStringList parts;
    for (const double v : values)
        parts << QString::number(v, 'g', 6);
    setCellText(row, column, parts.join(separator));
}

void ParticleTab::readFromMap(SettingsMap& map)
{
    ParticleDistribution distribution;
    distribution.read(map, PresentRelease, true);
    fromDistribution(distribution);
}

void ParticleTab::writeToMap(SettingsMap& map)
{
    ParticleDistribution distribution;
    toDistribution(distribution);
    distribution.write(map, true);
}

// Starts from a default distribution, so whatever the current modes do not use keeps its default
// instead of a leftover cell value. The table itself is not changed.
void ParticleTab::toDistribution(ParticleDistribution& distribution)
{
    distribution = ParticleDistribution();
    const int rows = table->rowCount();
    distribution.types.resize(std::size_t(rows));

    for (int id = 0; id < kMaterials; ++id) {
        const int type = m_materialType[std::size_t(id)];
        if (type == Solid || type == Porous || type == DepositedParticles)
            distribution.materialIDs.push_back(id);
    }
    // Models are recorded for each ID from 1, whatever its type, whereas materialIDs lists only
    // solid, porous and deposit materials. The model numbers are cast directly, so they must agree
    // with the enum values; fromDistribution casts them back the same way.
    for (int id = 1; id < kMaterials; ++id) {
        distribution.collisionModel[std::size_t(id)] = static_cast<CollisionModel>(collisionModel(id));
        const int collisionLib = collisionLibraryIndex(id);
        if (collisionLib >= 0)
            distribution.collisionUDFFile[std::size_t(id)] = m_collisionLibraries[std::size_t(collisionLib)].path;
        distribution.passThroughModel[std::size_t(id)] = static_cast<PassThroughModel>(passThroughModel(id));
        const int passLib = passThroughLibraryIndex(id);
        if (passLib >= 0)
            distribution.passThroughUDFFile[std::size_t(id)] = m_passThroughLibraries[std::size_t(passLib)].path;
    }

    distribution.particleMaterialID = kDepositMaterial;
    const int shown = m_shownColumn;
    // Any shown column other than mass or volume is taken as count.
    distribution.probabilityType = shown == MassColumn     ? ProbabilityType::Mass
                                   : shown == VolumeColumn ? ProbabilityType::Volume
                                                           : ProbabilityType::Count;
    distribution.radiusMode = finiteSize() ? ParticleVarMode::PerType : ParticleVarMode::None;
    distribution.densityMode = densityConstant() ? ParticleVarMode::Const : ParticleVarMode::PerType;
    if (distribution.densityMode == ParticleVarMode::Const)
        distribution.densityValue = densityValue->getValue();
    const int charge = chargeOption->combo->currentIndex();
    distribution.chargeMode = charge == 1   ? ParticleVarMode::Calculated
                              : charge == 2 ? ParticleVarMode::PerType
                                            : ParticleVarMode::None;
    if (distribution.chargeMode == ParticleVarMode::Calculated)
        distribution.surfaceCharge = surfaceCharge->getValue();
    distribution.diffusivityMode = diffusivityMode();
    distribution.collisionRadiusMode = static_cast<ParticleVarMode>(collisionInput->mode());
    if (distribution.collisionRadiusMode == ParticleVarMode::Calculated)
        distribution.collisionRadiusFactor = m_collisionFactor;
    distribution.depositionRadiusMode = static_cast<ParticleVarMode>(depositionInput->mode());
    if (distribution.depositionRadiusMode == ParticleVarMode::Calculated)
        distribution.depositionRadiusFactor = m_depositionFactor;

    for (int r = 0; r < rows; ++r) {
        ParticleType& type = distribution.types[std::size_t(r)];
        // The shown percentage column is the one read, in line with the probability type set
        // above; 25 in the cell becomes 0.25.
        type.probability = cellNumber(r, shown) / 100.0;
        if (distribution.radiusMode == ParticleVarMode::PerType)
            type.radius = cellNumber(r, DiameterColumn) * 0.5;
        if (distribution.densityMode == ParticleVarMode::PerType)
            type.density = cellNumber(r, DensityColumn);
        if (distribution.collisionRadiusMode == ParticleVarMode::PerType)
            type.collisionRadius = cellNumber(r, CollisionDiameterColumn) * 0.5;
        if (distribution.depositionRadiusMode == ParticleVarMode::PerType)
            type.depositionRadius = cellNumber(r, DepositionDiameterColumn) * 0.5;
        if (distribution.chargeMode == ParticleVarMode::PerType)
            type.charge = cellNumber(r, ChargeColumn);
        if (distribution.diffusivityMode == ParticleVarMode::PerType)
            type.diffusivity = cellNumbers(r, DiffusivityColumn);
        for (int id = 1; id < kMaterials; ++id) {
            const auto m = std::size_t(id);
            const int k = collisionColumn(id);
            // These counts mirror the columns shown by updateColumnVisibility: two, one, or as
            // many as the library declares. A model not listed here has no collision parameters.
            int count = 0;
            switch (collisionModel(id)) {
            case 1:
                count = 2;
                break;
            case 2:
                count = 1;
                break;
            case 3: {
                const int lib = collisionLibraryIndex(id);
                count = lib >= 0 ? m_collisionLibraries[std::size_t(lib)].parameterCount : 0;
                break;
            }
            default:
                break;
            }
            // Appending is enough because the types were created afresh above, so each list starts
            // empty.
            for (int i = 0; i < count; ++i)
                type.collisionParameters[m].push_back(cellNumber(r, k + i));
            const int p = passThroughColumn(id);
            const auto pass = static_cast<PassThroughModel>(passThroughModel(id));
            if (pass == PassThroughModel::ConstEfficiency)
                type.passThroughParameters[m] = {cellNumber(r, p), cellNumber(r, p + 1)};
            else if (pass == PassThroughModel::VelocityDepEfficiency)
                type.passThroughParameters[m] = {cellNumber(r, p)};
            // The table models store two lists, each from a single cell with comma-separated
            // numbers, next to any plain parameters taken above.
            if (usesLookUpTable(pass)) {
                type.passThroughTableX[m] = cellNumbers(r, p + 1);
                type.passThroughTableY[m] = cellNumbers(r, p + 2);
            }
            if (pass == PassThroughModel::Udf) {
                const int lib = passThroughLibraryIndex(id);
                const int n = lib >= 0 ? m_passThroughLibraries[std::size_t(lib)].parameterCount : 0;
                for (int i = 0; i < n; ++i)
                    type.passThroughUDFParameters[m].push_back(cellNumber(r, p + i));
            }
        }
    }
    // Has to come last, when the modes, factors and values of all types are in place.
    distribution.applyToTypes();
}

// Works from coarse to fine: rows, then modes and models, then cell values. The order must stay,
// because slots such as densityModeChanged and chargeModeChanged fill whole columns and would
// overwrite loaded values if the cells were written first.
void ParticleTab::fromDistribution(const ParticleDistribution& distribution)
{
    const int rows = int(distribution.types.size());
    table->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        initRow(r);

    // Set before the diffusivity, since radiusModeChanged may rebuild the diffusivity list that is
    // searched further down.
    diameterOption->setCurrentIndex(distribution.radiusMode == ParticleVarMode::None ? 1 : 0);
    densityOption->setCurrentIndex(distribution.densityMode == ParticleVarMode::Const ? 0 : 1);
    // The mode value serves as the combo index, which relies on None, Calculated and PerType being
    // 0, 1 and 2, the positions toDistribution maps back. A value outside that range leaves the
    // combo as it is.
    const int charge = static_cast<int>(distribution.chargeMode);
    if (charge >= 0 && charge <= 2)
        chargeOption->setCurrentIndex(charge);
    const int collision = static_cast<int>(distribution.collisionRadiusMode);
    if (collision >= 0 && collision <= 2)
        collisionInput->setMode(collision);
    const int deposition = static_cast<int>(distribution.depositionRadiusMode);
    if (deposition >= 0 && deposition <= 2)
        depositionInput->setMode(deposition);
    // findText returns -1 for an entry that is not in the list, as for Brownian motion while the
    // list is cut down for molecules. The lower bound of 0 then selects the first entry, which is
    // the individual one.
    diffusivityOption->setCurrentIndex(
        std::max(0, diffusivityOption->findText(distribution.diffusivityMode == ParticleVarMode::PerType ? kIndividual
                                                                                                       : kBrownian)));

    if (distribution.densityMode == ParticleVarMode::Const)
        densityValue->setValue(distribution.densityValue);
    if (distribution.chargeMode == ParticleVarMode::Calculated)
        surfaceCharge->setValue(distribution.surfaceCharge);
    // The member is set along with the input because toDistribution takes the factor from the
    // member.
    if (distribution.collisionRadiusMode == ParticleVarMode::Calculated) {
        collisionInput->setFactor(distribution.collisionRadiusFactor);
        m_collisionFactor = distribution.collisionRadiusFactor;
    }
    if (distribution.depositionRadiusMode == ParticleVarMode::Calculated) {
        depositionInput->setFactor(distribution.depositionRadiusFactor);
        m_depositionFactor = distribution.depositionRadiusFactor;
    }

    // The models must be in place before the cells are filled, since the row loop below asks
    // passThroughModel which columns the values belong to.
    for (int id = 1; id < kMaterials; ++id) {
        const auto m = std::size_t(id);
        setCollisionModel(id, static_cast<int>(distribution.collisionModel[m]), distribution.collisionUDFFile[m]);
        setPassThroughModel(id, static_cast<int>(distribution.passThroughModel[m]),
                            distribution.passThroughUDFFile[m]);
    }

    // The quotas are written below, so the mode changes without converting.
    int shown = m_shownColumn;
    // A probability type that matches none of the three keeps the column that is shown now.
    if (distribution.probabilityType == ProbabilityType::Mass)
        shown = MassColumn;
    else if (distribution.probabilityType == ProbabilityType::Volume)
        shown = VolumeColumn;
    else if (distribution.probabilityType == ProbabilityType::Count)
        shown = CountColumn;
    showPercentageColumn(shown);

    for (int r = 0; r < rows; ++r) {
        const ParticleType& type = distribution.types[std::size_t(r)];
        if (distribution.densityMode == ParticleVarMode::PerType)
            setCellNumber(r, DensityColumn, type.density);
        if (distribution.radiusMode == ParticleVarMode::PerType)
            setCellNumber(r, DiameterColumn, type.radius * 2.0);
        setCellNumber(r, shown, type.probability * 100.0);
        if (distribution.collisionRadiusMode == ParticleVarMode::PerType)
            setCellNumber(r, CollisionDiameterColumn, type.collisionRadius * 2.0);
        if (distribution.depositionRadiusMode == ParticleVarMode::PerType)
            setCellNumber(r, DepositionDiameterColumn, type.depositionRadius * 2.0);
        if (distribution.chargeMode == ParticleVarMode::PerType)
            setCellNumber(r, ChargeColumn, type.charge);
        if (distribution.diffusivityMode == ParticleVarMode::PerType)
            setCellNumbers(r, DiffusivityColumn, type.diffusivity, QStringLiteral(", "));
        for (int id = 1; id < kMaterials; ++id) {
            const auto m = std::size_t(id);
            const std::vector<double>& collisionValues = type.collisionParameters[m];
            // The limit of kBlock keeps surplus values from spilling over into the columns of the
            // next block.
            for (std::size_t i = 0; i < collisionValues.size() && i < std::size_t(kBlock); ++i)
                setCellNumber(r, collisionColumn(id) + int(i), collisionValues[i]);
            const int p = passThroughColumn(id);
            const int pass = passThroughModel(id);
            // Stops at the end of this material's pass-through block for the same reason, counted
            // from the column where writing starts.
            const auto writeFrom = [&](int column, const std::vector<double>& values) {
                for (std::size_t i = 0; i < values.size() && int(i) + column < p + kBlock; ++i)
                    setCellNumber(r, column + int(i), values[i]);
            };
            if (pass == 2 || pass == 3 || pass == 5) {
                setCellNumbers(r, p + 1, type.passThroughTableX[m], QStringLiteral(","));
                setCellNumbers(r, p + 2, type.passThroughTableY[m], QStringLiteral(","));
            }
            if (pass == 4 || pass == 5) {
                // Model 5 keeps one parameter; its tables sit behind it.
                const std::vector<double>& values = type.passThroughParameters[m];
                if (pass == 4)
                    writeFrom(p, values);
                else if (!values.empty())
                    setCellNumber(r, p, values.front());
            }
            if (pass == 6)
                writeFrom(p, type.passThroughUDFParameters[m]);
        }
    }
    updateColumnVisibility();
    updateDistributionGraph();
}

// Returns true if the settings can be used; otherwise message holds the reason. It can also change
// the table, when the user agrees to normalise the percentages.
bool ParticleTab::check(QString& message)
{
    ParticleDistribution distribution;
    toDistribution(distribution);
    if (!distribution.check(message))
        return false;
    // An empty table has no percentages to add up.
    if (distribution.types.empty() || distribution.probabilitiesSumToOne())
        return true;
    // Summed here to tell a total of 0 from any other wrong total. Cells of 50 and 30 give 0.5 +
    // 0.3 = 0.8, so the question is asked; with all cells at 0 it is skipped and the message is
    // returned at once.
    double sum = 0.0;
    for (const ParticleType& type : distribution.types)
        sum += type.probability;
    // Shares that sum to 0 have no proportions to normalise.
    if (sum > 0.0 && messageBoxQuestion(this, QStringLiteral("Particle Distribution"),
                                        QStringLiteral("Particle percentages do not add up to 100. Normalize?"),
                                        MsgYes | MsgCancel, MsgYes) == MsgYes) {
        // The new shares exist only in the local distribution until fromDistribution writes them
        // to the table. Without that step the next toDistribution would collect the old
        // percentages again.
        distribution.normalizeProbabilities();
        fromDistribution(distribution);
        return true;
    }
    message = QStringLiteral("Recalculate particle percentages.");
    return false;
}

}  // namespace tessaro
