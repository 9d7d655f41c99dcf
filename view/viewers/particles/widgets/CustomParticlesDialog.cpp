/*
 * Edits the custom selections of a ParticlesState through one page of widgets per selection. Pages
 * are built from the state's selections when the dialog is constructed, or added by the button;
 * the loaded batches and the structure give the slider ranges. From then on data flows back: a
 * widget's signal reaches changed(), which reads the pages through selectionOf() and rewrites the
 * state's selections, followed by one signalChanged. The pages show micrometres and types counted
 * from 1, while the state holds voxel lengths and types counted from 0. Code that fills pages
 * raises m_settingRanges first, lowers it afterwards and then calls changed() once.
 */
#include "view/viewers/particles/widgets/CustomParticlesDialog.h"

#include "core/text/TextFormat.h"
#include "gui/widgets/EditSliderBox.h"
#include "gui/widgets/ExtensionWidget.h"
#include "gui/widgets/LineDoubleSliderBox.h"
#include "gui/widgets/LinkedEditSliderBox.h"
#include "structure/grid/VG.h"
#include "structure/voxelizer/StructureHost.h"
#include "view/viewers/colormaps/widgets/HistogramEditor.h"
#include "view/viewers/particles/ParticlesState.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tessaro {

using ParticleVis::ParticleSelection;
using ParticleVis::ParticlesState;
using ParticleVis::SelectionRange;

namespace {

constexpr double kMicronsPerMetre = 1e6;
// Each range's tolerance is this fraction of its minimum.
constexpr double kSelectionTolerance = 1e-6;

// Micrometres per voxel length of the structure in memory. Without a voxel
// length the double pairs show and store voxel lengths, so no division by 0.
double micronsPerVoxel()
{
    const StructureHost* host = StructureHost::instance();
    const double h = host ? host->getVoxelLength() : 0.0;
    // A voxel length of 2e-6 m gives 2.0, so a radius stored as 0.5 voxel lengths is shown as 1.0.
    return h > 0.0 ? h * kMicronsPerMetre : 1.0;
}

// The integer boxes take int, while IDs have 64 bits and multiplicities are unsigned. The limit is
// applied in 64 bits before the cast, so 3000000000 becomes 2147483647 instead of turning
// negative.
int clampToInt(std::uint64_t v)
{
    return int(std::min<std::uint64_t>(v, std::uint64_t(std::numeric_limits<int>::max())));
}

// The slider ranges the loaded batches and the structure give; a part with
// no source is left out and the boxes keep their ranges there.
struct SliderRanges
{
    // True as soon as one batch is loaded. It covers the radius, ID, type and multiplicity pairs
    // together; the deposition zone hangs on fromStructure alone.
    bool fromBatches = false;
    // Micrometres.
    double radiusMin = 0.0;
    double radiusMax = 0.0;
    int idMin = 0;
    int idMax = 0;
    // Shown from 1.
    int typeMin = 1;
    int typeMax = 1;
    // Kept unsigned like the batches' own values; the users of these two fields pass them through
    // clampToInt() before they reach a box.
    unsigned int multiplicityMin = 0;
    unsigned int multiplicityMax = 0;
    bool fromStructure = false;
    double zoneMax = 0.0;
};

// typesOfAllBatches: the type pair spans every batch (a new page) rather
// than the first batch's lowest to the last batch's highest type (showing).
SliderRanges slidersFor(const ParticlesState& state, bool typesOfAllBatches)
{
    SliderRanges r;
    const double microns = micronsPerVoxel();
    const auto& batches = state.batches;
    if (!batches.empty()) {
        r.fromBatches = true;
        // The bounds start the wrong way round so that the first batch with particles replaces
        // both. For a double the upper one needs lowest(), because min() is the smallest positive
        // number.
        double lo = std::numeric_limits<double>::max();
        double hi = std::numeric_limits<double>::lowest();
        int typeLo = std::numeric_limits<int>::max();
        int typeHi = std::numeric_limits<int>::lowest();
        unsigned int mLo = std::numeric_limits<unsigned int>::max();
        unsigned int mHi = 0;
        for (const auto& b : batches) {
            lo = std::min(lo, b.minRadius);
            hi = std::max(hi, b.maxRadius);
            typeLo = std::min(typeLo, b.minType);
            typeHi = std::max(typeHi, b.maxType);
            mLo = std::min(mLo, b.minMultiplicity);
            mHi = std::max(mHi, b.maxMultiplicity);
        }
        // Empty batches span nothing; their ranges give no bounds.
        if (lo > hi)
            lo = hi = 0.0;
        if (mLo > mHi)
            mLo = mHi = 0;
        r.radiusMin = lo * microns;
        r.radiusMax = hi * microns;
        // Only the two end batches are asked for IDs, which spans all of them as long as the IDs
        // rise from batch to batch. Radius and multiplicity need no such order, since the loop
        // looks at every batch.
        r.idMin = clampToInt(batches.front().minId);
        r.idMax = clampToInt(batches.back().maxId);
        // With three batches of types 1 to 1, 0 to 3 and 2 to 2, a new page gets the stored types
        // 0 to 3 and shows 1 to 4. Showing the dialog takes 1 from the first batch and 2 from the
        // last, and shows 2 to 3.
        if (!typesOfAllBatches) {
            typeLo = batches.front().minType;
            typeHi = batches.back().maxType;
        }
        // Stored type 0 is shown as 1; selectionOf() takes the 1 off again, so the two places have
        // to change together.
        r.typeMin = typeLo + 1;
        r.typeMax = typeHi + 1;
        r.multiplicityMin = mLo;
        r.multiplicityMax = mHi;
    }
    const StructureHost* host = StructureHost::instance();
    // The zone reaches from 0 to the height of the grid: 10 layers at 2 µm give 20 µm. Without a
    // host or a grid fromStructure stays false and the zone pair is not touched.
    if (const VG* vg = host ? host->getVG() : nullptr) {
        r.fromStructure = true;
        r.zoneMax = double(vg->nz()) * microns;
    }
    return r;
}

// The pairs are built without a gap, so both boxes take the whole range.
void setPairRange(LinkedLineDoubleSliderBox& pair, double lo, double hi)
{
    pair.setRange(lo, hi);
    // The boxes keep only their validators' ranges: their values are put
    // inside here.
    const double lower = std::clamp(pair.lowerBox()->value(), lo, std::max(lo, hi));
    // std::clamp is undefined when its upper bound lies below its lower one, hence the max of lo
    // and hi. A pair at 1.0 to 1.2 that gets the range 2.0 to 4.0 ends at 2.0 to 2.0.
    const double upper = std::clamp(pair.upperBox()->value(), lo, std::max(lo, hi));
    pair.setValues(lower, std::max(lower, upper));
}

// Unlike the overload for double pairs this one sets no values, so it relies on the integer boxes
// to bring their own values into the new range.
void setPairRange(LinkedEditSliderBox& pair, int lo, int hi)
{
    pair.first()->setRange(lo, hi);
    pair.second()->setRange(lo, hi);
}

// The upper value goes in first, so a pair that moves up does not pass through a crossed state:
// from 1 to 3 towards 5 to 9 it goes by way of 1 to 9, not 5 to 3.
void setPairValues(LinkedEditSliderBox& pair, int lo, int hi)
{
    pair.second()->setValue(hi);
    pair.first()->setValue(lo);
}

// Ranges go in before values, because a value set first would still be measured against the old
// range. fillValues is for a new page, whose pairs then span everything; without it the user's
// values stay as far as the new ranges allow.
void applyRanges(SelectionPage& page, const SliderRanges& r, bool fillValues)
{
    if (r.fromBatches) {
        setPairRange(*page.radius, r.radiusMin, r.radiusMax);
        setPairRange(*page.id, r.idMin, r.idMax);
        setPairRange(*page.type, r.typeMin, r.typeMax);
        const int mLo = clampToInt(r.multiplicityMin);
        const int mHi = clampToInt(r.multiplicityMax);
        setPairRange(*page.multiplicity, mLo, mHi);
        if (fillValues) {
            page.radius->setValues(r.radiusMin, r.radiusMax);
            setPairValues(*page.id, r.idMin, r.idMax);
            setPairValues(*page.type, r.typeMin, r.typeMax);
            setPairValues(*page.multiplicity, mLo, mHi);
        }
    }
    if (r.fromStructure) {
        setPairRange(*page.zone, 0.0, r.zoneMax);
        if (fillValues)
            page.zone->setValues(0.0, r.zoneMax);
    }
}

// The box has no parent yet; it gets one through the layout the caller puts it into.
QCheckBox* checkBox(const QString& text, bool checked)
{
    auto* box = new QCheckBox(text);
    box->setChecked(checked);
    return box;
}

// A checkable section over a pair in a grid of its own.
ExtensionWidget* pairSection(const QString& title, bool checked, QGridLayout*& grid)
{
    // The grid goes back empty through the reference. The caller builds its pair into it and only
    // then hands it to the section with setContentLayout().
    auto* section = new ExtensionWidget(title, true);
    section->setChecked(checked);
    grid = new QGridLayout;
    return section;
}

}  // namespace

SelectionColorButton::SelectionColorButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &SelectionColorButton::pick);
}

void SelectionColorButton::setCurrentColor(const QColor& color)
{
    // Setting the same colour again sends no signal, so it does not rewrite the selections.
    // m_color starts as an invalid QColor, which differs from any valid colour, so the first one
    // set gets through.
    if (color == m_color)
        return;
    m_color = color;
    setStyleSheet(QStringLiteral("background-color: %1").arg(color.name()));
    emit colorChanged(color);
}

void SelectionColorButton::pick()
{
    const QColor color = QColorDialog::getColor(m_color, this);
    // A cancelled colour dialog returns an invalid colour; the button then keeps the one it has.
    if (color.isValid())
        setCurrentColor(color);
}

// Both are defined here and not in the header because the unique_ptr members need the complete
// LinkedEditSliderBox to delete it, and the header only declares that class.
SelectionPage::SelectionPage() = default;
SelectionPage::~SelectionPage() = default;

CustomParticlesDialog::CustomParticlesDialog(ParticlesState& state, QWidget* parent)
    : TDialog(parent, Qt::WindowFlags(), false, true), m_state(state)
{
    setWindowTitle(QStringLiteral("Custom Particle Selection"));
    createButtons();
    loadCurrentSettings();
    // readFromMap() and writeToMap() move no settings, so the buttons that load, save or restore
    // them are hidden.
    setLoadButtonVisible(false);
    setSaveButtonVisible(false);
    setRestoreButtonVisible(false);
    setRestoreStartupButtonVisible(false);
    setSetStartupButtonVisible(false);
    // The dialog follows the size of its pages.
    if (layout())
        layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// The integer pairs go before the widgets they point into.
CustomParticlesDialog::~CustomParticlesDialog()
{
    m_pages.clear();
}

bool CustomParticlesDialog::readFromMap(SettingsMap& /*map*/)
{
    return true;
}

bool CustomParticlesDialog::writeToMap(SettingsMap& /*map*/)
{
    return true;
}

bool CustomParticlesDialog::checkInputs()
{
    return true;
}

QLayout* CustomParticlesDialog::buildWidgets()
{
    m_main = new QGridLayout;
    for (std::size_t i = 0; i < m_state.selections.size(); ++i) {
        const ParticleSelection copy = m_state.selections[i];
        m_pages.push_back(buildPage(int(i) + 1, copy));
        m_main->addWidget(m_pages.back()->page, int(i), 0);
    }
    m_add = new QPushButton(QStringLiteral("Add Selection"));
    // The button takes the row after the pages built here: two selections fill rows 0 and 1 and
    // the button gets row 2. Pages added later go below it.
    m_main->addWidget(m_add, int(m_pages.size()), 0);
    connect(m_add, &QPushButton::clicked, this, &CustomParticlesDialog::addSelection);
    return m_main;
}

// Creates the widgets, takes over the switches from s and connects everything to changed(). The
// page is neither in m_main nor in m_pages when it returns; the caller has to put it into both, or
// it is not seen or not stored.
std::unique_ptr<SelectionPage> CustomParticlesDialog::buildPage(int number, const ParticleSelection& s)
{
    auto p = std::make_unique<SelectionPage>();
    SelectionPage& page = *p;
    page.page = new ExtensionWidget(QStringLiteral("Selection ") + QString::number(number), true);
    page.page->setChecked(s.enabled);

    auto* grid = new QGridLayout;
    page.previousBatches = checkBox(QStringLiteral("Previous Batches"), s.prevBatches);
    grid->addWidget(page.previousBatches, 0, 0);

    const QString lowerMicrons = unitMarkupToText(QStringLiteral("min [%mum]"));
    const QString upperMicrons = unitMarkupToText(QStringLiteral("max [%mum]"));
    // One pointer serves the five pairs in turn: pairSection() puts a fresh grid into it, the pair
    // fills that grid, and setContentLayout() hands it over before the next section replaces the
    // pointer.
    QGridLayout* pairGrid = nullptr;
    page.radiusSection = pairSection(QStringLiteral("Radius Selection"), s.radius.enabled, pairGrid);
    page.radius = new LinkedLineDoubleSliderBox(lowerMicrons, upperMicrons, pairGrid, 0, 0, 0.0, true,
                                                page.radiusSection->content(), true);
    page.radiusSection->setContentLayout(pairGrid);
    grid->addWidget(page.radiusSection, 1, 0);

    page.idSection = pairSection(QStringLiteral("ID Selection"), s.id.enabled, pairGrid);
    page.id = std::make_unique<LinkedEditSliderBox>(QStringLiteral("min"), QStringLiteral("max"), pairGrid, 0, 0, true,
                                                    page.idSection->content(), 0, true);
    page.idSection->setContentLayout(pairGrid);
    grid->addWidget(page.idSection, 2, 0);

    page.typeSection = pairSection(QStringLiteral("Type ID Selection"), s.typeId.enabled, pairGrid);
    page.type = std::make_unique<LinkedEditSliderBox>(QStringLiteral("min"), QStringLiteral("max"), pairGrid, 0, 0,
                                                      true, page.typeSection->content(), 0, true);
    page.typeSection->setContentLayout(pairGrid);
    grid->addWidget(page.typeSection, 3, 0);

    page.stateSection = new ExtensionWidget(QStringLiteral("Final State"), true);
    page.stateSection->setChecked(s.stateEnabled);
    auto* notFiltered = new QGroupBox(QStringLiteral("Not Filtered"));
    auto* notFilteredRow = new QHBoxLayout(notFiltered);
    page.outflow = checkBox(QStringLiteral("Out-Flow"), false);
    page.inflow = checkBox(QStringLiteral("In-Flow"), false);
    page.timeout = checkBox(QStringLiteral("Time-Out"), false);
    for (QCheckBox* box : {page.outflow, page.inflow, page.timeout})
        notFilteredRow->addWidget(box);
    auto* filtered = new QGroupBox(QStringLiteral("Filtered"));
    filtered->setToolTip(QStringLiteral("Shows only particles with a certain trapcode:\nIn-built values are:\n"
                                        "  32: Adhesion (Hamaker model)\n  33: Collision Count UDF\n  34: Sieving\n"
                                        "  35: Caught on first touch\n  36: Filtered while passing through porous layer\n"));
    auto* filteredGrid = new QGridLayout(filtered);
    page.udf = checkBox(QStringLiteral("UDF"), false);
    page.adhesion = checkBox(QStringLiteral("Adhesion"), false);
    page.firstTouch = checkBox(QStringLiteral("First Touch"), false);
    page.sieving = checkBox(QStringLiteral("Sieving"), false);
    page.passThrough = checkBox(QStringLiteral("Pass Through"), false);
    filteredGrid->addWidget(page.adhesion, 0, 0);
    filteredGrid->addWidget(page.udf, 0, 1);
    filteredGrid->addWidget(page.firstTouch, 0, 2);
    filteredGrid->addWidget(page.sieving, 1, 0);
    filteredGrid->addWidget(page.passThrough, 1, 1);
    auto* stateBox = new QVBoxLayout;
    stateBox->addWidget(notFiltered);
    stateBox->addWidget(filtered);
    page.stateSection->setContentLayout(stateBox);
    grid->addWidget(page.stateSection, 4, 0);

    page.zoneSection = pairSection(QStringLiteral("Deposition Zone"), s.zPos.enabled, pairGrid);
    page.zone = new LinkedLineDoubleSliderBox(lowerMicrons, upperMicrons, pairGrid, 0, 0, 0.0, true,
                                              page.zoneSection->content(), true);
    page.zoneSection->setContentLayout(pairGrid);
    grid->addWidget(page.zoneSection, 5, 0);

    page.multiplicitySection = pairSection(QStringLiteral("Multiplicity"), s.multiplicity.enabled, pairGrid);
    page.multiplicity = std::make_unique<LinkedEditSliderBox>(QStringLiteral("min"), QStringLiteral("max"), pairGrid,
                                                              0, 0, true, page.multiplicitySection->content(), 0, true);
    page.multiplicitySection->setContentLayout(pairGrid);
    grid->addWidget(page.multiplicitySection, 6, 0);

    page.visualization = new ExtensionWidget(QStringLiteral("Visualization"), false);
    auto* drawing = new QGridLayout;
    page.drawParticles = checkBox(QStringLiteral("Particles"), s.drawParticles);
    page.drawTrajectories = checkBox(QStringLiteral("Trajectories"), s.drawTrajectories);
    page.periodic = checkBox(QStringLiteral("periodic"), true);
    page.color = new SelectionColorButton;
    page.color->setCurrentColor(QColor(Qt::green));
    page.radiusFactor = new QDoubleSpinBox;
    // A QDoubleSpinBox ends at 99.99 unless told otherwise; this range leaves the factor
    // practically without an upper limit and keeps it from going below 0.
    page.radiusFactor->setRange(0.0, std::numeric_limits<double>::max());
    page.radiusFactor->setSingleStep(0.1);
    page.radiusFactor->setValue(1.0);
    // The largest double as text would make the box, and so the fixed-size
    // dialog, wider than any screen.
    page.radiusFactor->setMaximumWidth(120);
    drawing->addWidget(page.drawParticles, 0, 0);
    drawing->addWidget(page.drawTrajectories, 0, 1);
    drawing->addWidget(page.periodic, 1, 0);
    drawing->addWidget(page.color, 1, 1);
    drawing->addWidget(new QLabel(QStringLiteral("Radius Factor:")), 2, 0);
    drawing->addWidget(page.radiusFactor, 2, 1);
    page.visualization->setContentLayout(drawing);
    grid->addWidget(page.visualization, 7, 0);

    // The connections follow the initial values, so setting up a page, its green colour included,
    // stores nothing. The visualization section is left out because selectionOf() reads no switch
    // of its own from it, only the widgets inside.
    for (ExtensionWidget* section : {page.page, page.radiusSection, page.idSection, page.typeSection, page.stateSection,
                                     page.zoneSection, page.multiplicitySection})
        connect(section, &ExtensionWidget::stateToggled, this, &CustomParticlesDialog::changed);
    // clicked comes from the user or from click(), not from setChecked(). Code that sets one of
    // these boxes with setChecked() has to call changed() itself for the state to follow.
    for (QCheckBox* box : {page.previousBatches, page.outflow, page.inflow, page.timeout, page.udf, page.adhesion,
                           page.firstTouch, page.sieving, page.passThrough, page.drawParticles, page.drawTrajectories,
                           page.periodic})
        connect(box, &QCheckBox::clicked, this, &CustomParticlesDialog::changed);
    for (LinkedLineDoubleSliderBox* pair : {page.radius, page.zone})
        connect(pair, &LinkedLineDoubleSliderBox::signalValueChanged, this, &CustomParticlesDialog::changed);
    for (LinkedEditSliderBox* pair : {page.id.get(), page.type.get(), page.multiplicity.get()})
        connect(pair, &LinkedEditSliderBox::signalValueChanged, this, &CustomParticlesDialog::changed);
    connect(page.color, &SelectionColorButton::colorChanged, this, &CustomParticlesDialog::changed);
    connect(page.radiusFactor, &QDoubleSpinBox::valueChanged, this, &CustomParticlesDialog::changed);

    page.page->setContentLayout(grid);
    return p;
}

// The ranges are worked out once and given to each page, whose sections and check boxes stay as
// they are. A dialog without pages sends no signal when it is shown.
void CustomParticlesDialog::show()
{
    const SliderRanges ranges = slidersFor(m_state, false);
    // Without the flag each pair that moves would rewrite all selections while later pages still
    // have their old ranges.
    m_settingRanges = true;
    for (auto& page : m_pages)
        applyRanges(*page, ranges, false);
    // Lowered before the call below, since changed() returns at once while the flag is set.
    m_settingRanges = false;
    // Values pushed into the new ranges reach the display state.
    if (!m_pages.empty())
        changed();
    TDialog::show();
}

// Adds a page that spans the loaded data, with the multiplicity section as the one criterion
// switched on here. The whole step sends a single signalChanged, at its end.
void CustomParticlesDialog::addSelection()
{
    const SliderRanges ranges = slidersFor(m_state, true);
    const int number = int(m_pages.size()) + 1;
    auto page = buildPage(number, ParticleSelection());
    m_settingRanges = true;
    applyRanges(*page, ranges, true);
    // Still under the flag, because the section's stateToggled signal is connected to changed() as
    // well.
    page->multiplicitySection->setChecked(true);
    // Without batches the new page accepts every multiplicity the box offers.
    const int upper = ranges.fromBatches ? clampToInt(ranges.multiplicityMax)
                                         : page->multiplicity->second()->spinBox()->maximum();
    // The lower value asked for is 1, not the lowest multiplicity of the batches. Batches with
    // multiplicities up to 3 give 1 to 3.
    setPairValues(*page->multiplicity, 1, upper);
    m_settingRanges = false;
    // rowCount() is the first row below everything placed so far, the button included. In a dialog
    // that started empty the button has row 0 and the first added page gets row 1.
    m_main->addWidget(page->page, m_main->rowCount(), 0);
    // This has to come before changed(), which sizes and fills the selections from m_pages alone.
    // The move empties page, so its widgets are placed in the grid first.
    m_pages.push_back(std::move(page));
    changed();
}

// Turns the shown values back into stored ones. Each range keeps its limits even when its section
// is unchecked; the section's switch goes along as the range's enabled flag.
ParticleSelection CustomParticlesDialog::selectionOf(const SelectionPage& page) const
{
    const double microns = micronsPerVoxel();
    ParticleSelection s;
    s.enabled = page.page->isChecked();
    s.prevBatches = page.previousBatches->isChecked();

    const int idLo = page.id->first()->getValue();
    // The cast cuts the tolerance to a whole number: a minimum of 2500000 gives 2.5 and so 2,
    // which lets ID 2499998 in, while a minimum below 1000000 gives 0 and is exact.
    s.id = SelectionRange<int>(page.idSection->isChecked(), idLo, page.id->second()->getValue(),
                               int(idLo * kSelectionTolerance));
    const int typeLo = page.type->first()->getValue() - 1;
    s.typeId = SelectionRange<int>(page.typeSection->isChecked(), typeLo, page.type->second()->getValue() - 1,
                                   int(typeLo * kSelectionTolerance));
    // At 2 µm per voxel length, 1.5 to 2.5 µm becomes 0.75 to 1.25 voxel lengths. The tolerance is
    // taken after the division, so it is in voxel lengths too, here 7.5e-7.
    const double rLo = page.radius->lowerBox()->value() / microns;
    s.radius = SelectionRange<double>(page.radiusSection->isChecked(), rLo, page.radius->upperBox()->value() / microns,
                                      rLo * kSelectionTolerance);
    const double zLo = page.zone->lowerBox()->value() / microns;
    s.zPos = SelectionRange<double>(page.zoneSection->isChecked(), zLo, page.zone->upperBox()->value() / microns,
                                    zLo * kSelectionTolerance);
    // A negative int would turn into a huge unsigned number, so it is raised to 0 before the cast.
    const auto mLo = static_cast<unsigned int>(std::max(0, page.multiplicity->first()->getValue()));
    const auto mHi = static_cast<unsigned int>(std::max(0, page.multiplicity->second()->getValue()));
    s.multiplicity = SelectionRange<unsigned int>(page.multiplicitySection->isChecked(), mLo, mHi,
                                                  static_cast<unsigned int>(mLo * kSelectionTolerance));

    s.stateEnabled = page.stateSection->isChecked();
    // Ties each box to the status code it stands for. Codes 32 to 36 repeat those in the tooltip
    // of the Filtered group, so both lists have to agree. Each listed code is written, ticked or
    // not, even when the section is off.
    const std::pair<int, const QCheckBox*> states[] = {{8, page.outflow},     {9, page.inflow},     {12, page.timeout},
                                                       {32, page.adhesion},   {33, page.udf},       {34, page.sieving},
                                                       {35, page.firstTouch}, {36, page.passThrough}};
    for (const auto& [code, box] : states)
        s.states[code] = box->isChecked();

    s.drawParticles = page.drawParticles->isChecked();
    s.drawTrajectories = page.drawTrajectories->isChecked();
    s.periodicTrajectories = page.periodic->isChecked();
    s.colour = page.color->currentColor();
    s.radiusFactor = page.radiusFactor->value();
    return s;
}

// Page i writes selection i, and the number of selections follows the number of pages. Nothing is
// compared with the old contents, so the pages decide what the state holds after each change.
void CustomParticlesDialog::changed()
{
    if (m_settingRanges)
        return;
    {
        // Keeps the state silent while its selections are only partly rewritten. The blocker has
        // to go out of scope before the emit below, because a blocked object sends no signals at
        // all.
        const QSignalBlocker block(&m_state);
        m_state.resizeSelections(int(m_pages.size()));
        for (std::size_t i = 0; i < m_pages.size(); ++i)
            m_state.setSelection(int(i), selectionOf(*m_pages[i]));
    }
    emit m_state.signalChanged();
}

}  // namespace tessaro
