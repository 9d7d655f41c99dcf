/*
 * Runs the dialog against a real ParticlesState and a small voxel grid and checks what ends up in
 * the state. The tests work the pages' widgets as a user would, then look at the stored
 * selections, at the IDs that accepted() finds through selectionMatches(), and at the number of
 * signalChanged emissions. The structure sits in the TS singleton from SetUp to TearDown and gives
 * the scale between micrometres and voxel lengths. The expected numbers follow from the particles
 * in fixture and the 2 µm voxel, so changing either changes them.
 */
#include "view/viewers/particles/widgets/CustomParticlesDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "gui/widgets/EditSliderBox.h"
#include "gui/widgets/ExtensionWidget.h"
#include "gui/widgets/LineDoubleSliderBox.h"
#include "gui/widgets/LinkedEditSliderBox.h"
#include "structure/grid/VG.h"
#include "view/viewers/colormaps/widgets/HistogramEditor.h"
#include "view/viewers/particles/ParticlesState.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QSpinBox>

#include <functional>
#include <memory>
#include <set>

namespace tessaro {
namespace {

using ParticleVis::ParticleBatch;
using ParticleVis::ParticleSelection;
using ParticleVis::ParticlesState;
using ParticleVis::ParticleTrajectory;

constexpr double voxel = 2e-6;  // m: one voxel length is 2 µm

// One row of a test batch. The rows are written as plain brace lists, so the order of the fields
// matters.
struct Particle
{
    std::uint64_t id;
    int type;
    float radius;  // voxel lengths
    float z;       // end height, voxel lengths
    // One of the codes behind the Final State boxes, such as 8 for Out-Flow or 32 for Adhesion.
    int status;
    unsigned int multiplicity;
};

// Builds a batch with one two-point trajectory per row. The bounds for radius and multiplicity are
// kept here; those for IDs and types are not, so the tests rely on addParticle() for them.
ParticleBatch batchOf(const std::vector<Particle>& particles)
{
    ParticleBatch batch;
    for (const Particle& p : particles) {
        ParticleTrajectory t;
        t.type = p.type;
        t.status = p.status;
        t.points.push_back({0.0, {0.0f, 0.0f, 0.0f}});
        // The path ends at height p.z, which the deposition zone case selects by.
        t.points.push_back({1.0, {1.0f, 1.0f, p.z}});
        t.radii.push_back({0.0, p.radius});
        t.multiplicities.push_back({0.0, p.multiplicity});
        batch.addParticle(p.id, t);
        batch.minRadius = std::min(batch.minRadius, double(p.radius));
        batch.maxRadius = std::max(batch.maxRadius, double(p.radius));
        batch.minMultiplicity = std::min(batch.minMultiplicity, p.multiplicity);
        batch.maxMultiplicity = std::max(batch.maxMultiplicity, p.multiplicity);
    }
    batch.startTime = 0.0;
    batch.endTime = 1.0;
    return batch;
}

// The rows are picked so that each criterion separates some of them. Types 0 to 2 show as 1 to 3,
// radii 0.5 to 2.0 as 1 to 4 µm, and multiplicities run from 1 to 3. IDs 2499997 and 2499998 lie
// on either side of the tolerance limit for a minimum of 2500000.
const std::vector<Particle> fixture = {
    {1, 0, 0.5f, 2.0f, 8, 1},   {2, 1, 1.0f, 5.0f, 32, 3},  {3, 2, 2.0f, 7.0f, 35, 1},
    {4, 0, 0.5f, 1.0f, 12, 2},  {2499997, 1, 0.5f, 3.0f, 9, 1}, {2499998, 2, 0.5f, 9.0f, 36, 1},
    {2500001, 0, 0.5f, 4.0f, 8, 1},
};

class CustomParticlesDialogTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        auto vg = std::make_unique<VG>();
        // Ten layers in z at 2 µm each give the deposition zone its upper end of 20 µm.
        vg->resize(2, 2, 10);
        TS::instance().setVG(std::move(vg), voxel);
        state.batches.push_back(batchOf(fixture));
    }
    // The structure belongs to a singleton that outlives the test, so it is removed here and does
    // not reach the next one.
    void TearDown() override { TS::instance().deleteVG(); }

    // The IDs of the current batch that selection s takes.
    std::set<std::uint64_t> accepted(int s) const
    {
        std::set<std::uint64_t> ids;
        const ParticleBatch& b = state.batches[0];
        // Goes through batch 0 and passes each particle's last recorded radius, the one batchOf()
        // took from the row.
        for (std::size_t k = 0; k < b.particles.size(); ++k)
            if (state.selectionMatches(s, 0, b.ids[k], b.particles[k].radii.back().value))
                ids.insert(b.ids[k]);
        return ids;
    }

    // The dialogs hold a reference to this object. They are locals of the test bodies, so they are
    // gone before it is.
    ParticlesState state;
};

TEST_F(CustomParticlesDialogTest, AddSelectionMakesAPageThatTakesTheWholeBatchInGreen)
{
    CustomParticlesDialog dialog(state);
    EXPECT_EQ(dialog.windowTitle(), "Custom Particle Selection");
    EXPECT_EQ(dialog.commandName(), "Tessaro:CustomParticlesDLG");
    EXPECT_TRUE(dialog.pages().empty());
    ASSERT_NE(dialog.addButton(), nullptr);
    EXPECT_EQ(dialog.addButton()->text(), "Add Selection");

    // Watching starts after the dialog is built, so only the click counts.
    QSignalSpy changed(&state, &ParticlesState::signalChanged);
    dialog.addButton()->click();
    ASSERT_EQ(dialog.pages().size(), 1u);
    EXPECT_EQ(dialog.pages()[0]->page->titleCheckBox()->text(), "Selection 1");
    // Filling the new page moves several pairs, yet the state reports one change, because
    // m_settingRanges holds the widgets' signals back.
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(state.selections.size(), 1u);
    const ParticleSelection& s = state.selections[0];
    EXPECT_TRUE(s.enabled);
    EXPECT_FALSE(s.id.enabled || s.typeId.enabled || s.radius.enabled || s.zPos.enabled || s.stateEnabled);
    EXPECT_TRUE(s.multiplicity.enabled);
    EXPECT_EQ(s.multiplicity.getMin(), 1u);
    // The highest multiplicity in the fixture, that of particle 2.
    EXPECT_EQ(s.multiplicity.getMax(), 3u);
    EXPECT_TRUE(s.drawParticles);
    EXPECT_FALSE(s.drawTrajectories);
    EXPECT_EQ(s.colour, QColor(Qt::green));
    EXPECT_DOUBLE_EQ(s.radiusFactor, 1.0);
    EXPECT_EQ(accepted(0), (std::set<std::uint64_t>{1, 2, 3, 4, 2499997, 2499998, 2500001}));
    // The new page spans the batch: radius in µm, IDs, types from 1, heights.
    const SelectionPage& page = *dialog.pages()[0];
    EXPECT_DOUBLE_EQ(page.radius->lowerBox()->value(), 1.0);
    EXPECT_DOUBLE_EQ(page.radius->upperBox()->value(), 4.0);
    EXPECT_EQ(page.id->first()->getValue(), 1);
    EXPECT_EQ(page.id->second()->getValue(), 2500001);
    EXPECT_EQ(page.type->first()->getValue(), 1);
    EXPECT_EQ(page.type->second()->getValue(), 3);
    EXPECT_DOUBLE_EQ(page.zone->upperBox()->value(), 20.0);
    // The dialog keeps out of the parameter map.
    EXPECT_TRUE(SettingsStore::instance().current.keys(false).isEmpty());
}

TEST_F(CustomParticlesDialogTest, EachCriterionTakesExactlyItsParticles)
{
    struct Case
    {
        const char* what;
        // Changes one criterion on a fresh page that takes the whole batch, so what is missing
        // afterwards is due to this edit alone.
        std::function<void(SelectionPage&)> edit;
        std::set<std::uint64_t> expected;
    };
    const std::vector<Case> cases = {
        {"types shown 2 to 3 are type numbers 1 to 2",
         [](SelectionPage& p) {
             p.typeSection->setChecked(true);
             // The upper box stays at 3, so the stored types are 1 to 2.
             p.type->first()->setValue(2);
         },
         {2, 3, 2499997, 2499998}},
        {"radius 1.5 to 2.5 µm is 0.75 to 1.25 voxel lengths",
         [](SelectionPage& p) {
             p.radiusSection->setChecked(true);
             // Of the stored radii 0.5, 1.0 and 2.0 only 1.0 lies between 0.75 and 1.25, and
             // particle 2 alone has it.
             p.radius->setValues(1.5, 2.5);
         },
         {2}},
        {"deposition heights 9 to 14 µm",
         [](SelectionPage& p) {
             p.zoneSection->setChecked(true);
             // Stored as 4.5 to 7 voxel lengths. Particle 2 ends at 5 and particle 3 at exactly 7,
             // so the upper limit is shown to be inclusive.
             p.zone->setValues(9.0, 14.0);
         },
         {2, 3}},
        {"multiplicity 2 to 3", [](SelectionPage& p) { p.multiplicity->first()->setValue(2); }, {2, 4}},
        {"multiplicity off takes all", [](SelectionPage& p) { p.multiplicitySection->setChecked(false); },
         {1, 2, 3, 4, 2499997, 2499998, 2500001}},
        {"final states adhesion and time-out",
         [](SelectionPage& p) {
             p.stateSection->setChecked(true);
             // click() and not setChecked(), because the page listens to clicked and would not
             // store the change otherwise.
             p.adhesion->click();
             p.timeout->click();
         },
         {2, 4}},
        {"final states with no box checked take nothing", [](SelectionPage& p) { p.stateSection->setChecked(true); },
         {}},
        {"an ID minimum of 2500000 has the tolerance 2",
         [](SelectionPage& p) {
             p.idSection->setChecked(true);
             // 2500000 times 1e-6 is 2.5, cut to 2, so IDs from 2499998 on are taken and 2499997
             // is not.
             p.id->first()->setValue(2500000);
         },
         {2499998, 2500001}},
        {"IDs 2 to 3", [](SelectionPage& p) {
             p.idSection->setChecked(true);
             p.id->second()->setValue(3);
             p.id->first()->setValue(2);
         },
         {2, 3}},
        {"a disabled page takes nothing", [](SelectionPage& p) { p.page->titleCheckBox()->click(); }, {}},
    };
    for (const Case& c : cases) {
        // With no selections left the new dialog starts without pages, and pages()[0] is the one
        // added next.
        state.selections.clear();
        CustomParticlesDialog dialog(state);
        dialog.addSelection();
        c.edit(*dialog.pages()[0]);
        EXPECT_EQ(accepted(0), c.expected) << c.what;
    }
}

TEST_F(CustomParticlesDialogTest, TwoSelectionsAreEditedAndTheStateFollowsEachChangeOnce)
{
    ParticleSelection second;
    second.prevBatches = true;
    second.typeId.enabled = true;
    // Both selections exist before the dialog, so this goes through buildWidgets() and not through
    // addSelection().
    state.selections = {ParticleSelection(), second};
    CustomParticlesDialog dialog(state);
    ASSERT_EQ(dialog.pages().size(), 2u);
    const SelectionPage& p2 = *dialog.pages()[1];
    EXPECT_EQ(p2.page->titleCheckBox()->text(), "Selection 2");
    EXPECT_TRUE(p2.previousBatches->isChecked());
    EXPECT_TRUE(p2.typeSection->isChecked());
    EXPECT_FALSE(p2.radiusSection->isChecked());

    QSignalSpy changed(&state, &ParticlesState::signalChanged);
    p2.page->titleCheckBox()->click();
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(state.selections.size(), 2u);
    EXPECT_TRUE(state.selections[0].enabled);
    EXPECT_FALSE(state.selections[1].enabled);
    EXPECT_TRUE(state.selections[1].prevBatches);
    EXPECT_TRUE(accepted(1).empty());

    const SelectionPage& p1 = *dialog.pages()[0];
    p1.drawTrajectories->click();
    p1.radiusFactor->setValue(2.5);
    p1.color->setCurrentColor(QColor(10, 20, 30));
    // One signal from the title click above and one from each of the three edits on the first
    // page.
    EXPECT_EQ(changed.count(), 4);
    EXPECT_TRUE(state.selections[0].drawTrajectories);
    EXPECT_DOUBLE_EQ(state.selections[0].radiusFactor, 2.5);
    EXPECT_EQ(state.selections[0].colour, QColor(10, 20, 30));
    // Each edit on page 1 also writes selection 2 again from its page, so the earlier switch-off
    // has to survive that.
    EXPECT_FALSE(state.selections[1].enabled);

    // A third page goes below the button and adds a third selection.
    dialog.addSelection();
    EXPECT_EQ(state.selections.size(), 3u);
    EXPECT_EQ(dialog.pages()[2]->page->titleCheckBox()->text(), "Selection 3");
}

TEST_F(CustomParticlesDialogTest, ShowingFitsTheRangesToTheBatchesLoadedNow)
{
    CustomParticlesDialog dialog(state);
    dialog.addSelection();
    // A later batch with larger IDs, types and multiplicities.
    state.batches.push_back(batchOf({{7000000, 4, 3.0f, 1.0f, 8, 9}, {7000001, 3, 0.25f, 1.0f, 8, 5}}));
    SelectionPage& page = *dialog.pages()[0];
    // The two batches span 0.5 to 6 µm, so this pair lies inside and has to stay as it is.
    page.radius->setValues(1.0, 1.2);
    dialog.show();
    EXPECT_EQ(page.id->first()->spinBox()->minimum(), 1);
    EXPECT_EQ(page.id->second()->spinBox()->maximum(), 7000001);
    // Showing takes the first batch's lowest type and the last batch's highest.
    EXPECT_EQ(page.type->first()->spinBox()->minimum(), 1);
    // The last batch's highest type is 4, shown as 5.
    EXPECT_EQ(page.type->second()->spinBox()->maximum(), 5);
    EXPECT_EQ(page.multiplicity->second()->spinBox()->maximum(), 9);
    // Values inside the new ranges stay.
    EXPECT_DOUBLE_EQ(page.radius->lowerBox()->value(), 1.0);
    EXPECT_DOUBLE_EQ(page.radius->upperBox()->value(), 1.2);
    dialog.hide();

    // A narrower range pulls the values into it, and the state takes them.
    state.batches = {batchOf({{5, 0, 1.0f, 1.0f, 8, 1}})};
    dialog.show();
    // The one particle left has radius 1.0, so the range shrinks to the single value 2 µm.
    EXPECT_DOUBLE_EQ(page.radius->lowerBox()->value(), 2.0);
    EXPECT_DOUBLE_EQ(page.radius->upperBox()->value(), 2.0);
    // 2 µm divided by 2 µm per voxel length; it got here without any edit, through the changed()
    // call in show().
    EXPECT_DOUBLE_EQ(state.selections[0].radius.getMin(), 1.0);
    EXPECT_EQ(page.id->first()->getValue(), 5);
    dialog.hide();

    // A new page spans the types of all batches; showing takes the first
    // batch's lowest and the last batch's highest type.
    state.batches = {batchOf({{1, 1, 1.0f, 1.0f, 8, 1}}), batchOf({{2, 0, 1.0f, 1.0f, 8, 1}, {3, 3, 1.0f, 1.0f, 8, 1}}),
                     batchOf({{4, 2, 1.0f, 1.0f, 8, 1}})};
    dialog.addSelection();
    const SelectionPage& added = *dialog.pages()[1];
    // The middle batch holds the lowest type 0 and the highest type 3, shown as 1 and 4.
    EXPECT_EQ(added.type->first()->spinBox()->minimum(), 1);
    EXPECT_EQ(added.type->second()->spinBox()->maximum(), 4);
    dialog.show();
    // Now the middle batch is passed over: type 1 of the first batch shows as 2, and type 2 of the
    // last as 3.
    EXPECT_EQ(added.type->first()->spinBox()->minimum(), 2);
    EXPECT_EQ(added.type->second()->spinBox()->maximum(), 3);
    dialog.hide();
}

}  // namespace
}  // namespace tessaro
