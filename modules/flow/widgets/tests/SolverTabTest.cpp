/*
 * Tests the solver and boundary tabs as whole pages, where the inputs influence one another.
 * Settings blocks are read into a tab, then check() is asked for its message or write() for its
 * keys. The cases cover the layout's dependence on the constructor arguments, the precedence of
 * the error messages, fields that are hidden but still checked and written, and the way a boundary
 * condition enables and selects the experiment kinds.
 */
#include "modules/flow/widgets/RamixBoundaryTab.h"
#include "modules/flow/widgets/RamixSolverTab.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/IntInput.h"
#include "modules/flow/widgets/ExperimentBox.h"
#include "modules/flow/widgets/FlowBoundaryConditionBox.h"
#include "modules/flow/widgets/RestartFileBox.h"
#include "modules/flow/widgets/ToleranceErrorBoundInput.h"
#include "solverrun/inputs/widgets/DoubleWithCheckInput.h"
#include "solverrun/inputs/widgets/UIntWithCheckInput.h"
#include "solverrun/solvers/widgets/ParallelDataInput.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace tessaro {
namespace {

using SolverTabs = testing::ProjectTest;

// A plain solver tab as the dialogs of other modules build it.
class PlainTab : public SolverTab
{
public:
    // The two arguments varied by the tests are the parallel input, which may be null, and the
    // restart option; the rest is fixed.
    PlainTab(ParallelDataInput* parallel, bool restart)
        : SolverTab(nullptr, "SolverData", nullptr, parallel, restart, true, false, false, true, true, nullptr)
    {
        // The layout is built in a separate call, made here once the SolverTab base is complete.
        buildLayout();
    }
};

// The stopping inputs of the Ramix tab, as a settings block.
SettingsMap ramixBlock(const QString& extra)
{
    SettingsMap map;
    // The extra lines follow the defaults, and a repeated key takes its last value: "UseMaxTime
    // true" overrides the "UseMaxTime false" above it. The extra text must end with a newline, as
    // the closing tag is appended directly. EXPECT is used because ASSERT cannot stand in a
    // function that returns a value.
    EXPECT_TRUE(map.readString("<SolverData>\nUseErrorBound false\nErrorBound 0.01\nUseTolerance false\n"
                               "Tolerance 0.0001\nUseLateral false\nUseMaxIterations false\n"
                               "MaxNumberOfIterations 100000\nUseMaxTime false\nMaximalSolverRunTime 240\n"
                               "Restart 0\nRestartFileName\nDiscardTemporaryFiles 0\nDoNotAnalyzeGeometry false\n"
                               "Optimization Speed\nGridType Ramix-Tree\nRefinement ENABLED\nThreshold 0.1\n"
                               "NumberOfRefinements 10\nRelaxation 1.0\n<Parallelization>\nMode SEQUENTIAL\n"
                               "</Parallelization>\n"
                               + extra + "</SolverData>\n"));
    return map;
}

// Searches the whole widget tree by the label's text, so a heading built twice would show up as 2.
long headings(const QWidget& tab)
{
    const QList<QLabel*> labels = tab.findChildren<QLabel*>();
    return std::count_if(labels.begin(), labels.end(),
                         [](QLabel* l) { return l->text() == "Simulation Stopping Criterion"; });
}

TEST_F(SolverTabs, HeadingAndIndentOnlyWithParallelisationAndRestart)
{
    // The restart option is on here as well, so the missing parallel input alone removes the
    // heading and the indent.
    PlainTab bare(nullptr, true);
    EXPECT_FALSE(bare.hasHeading());
    EXPECT_EQ(bare.maxIterationsInput()->indent, 0);
    EXPECT_EQ(bare.maxTimeInput()->indent, 0);
    EXPECT_EQ(headings(bare), 0);

    PlainTab full(new ParallelDataInput(QStringLiteral("Parallelization")), true);
    EXPECT_TRUE(full.hasHeading());
    EXPECT_EQ(full.maxIterationsInput()->indent, 1);
    EXPECT_EQ(full.maxTimeInput()->indent, 1);
    // The indent must also reach the criteria nested inside the stopping input, not just the tab's
    // own fields.
    EXPECT_EQ(full.stoppingInput()->toleranceInput()->indent, 1);
    EXPECT_EQ(full.stoppingInput()->errorBoundInput()->indent, 1);
    EXPECT_EQ(headings(full), 1);
}

TEST_F(SolverTabs, ChecksRestartThenInputsThenStoppingCriterion)
{
    struct Case
    {
        const char* what;
        QString extra;
        QString message;
    };
    // The row "restart first" is wrong in two ways, a missing file and no criterion, and the
    // restart's message must be the one reported. The rows with a bad value or mode tick a
    // criterion, so the failure can come from nothing else. The threshold of -1 is refused
    // although refinement ENABLED keeps its field hidden.
    const std::vector<Case> cases = {
        {"no criterion", "", "Please choose at least one of the stopping criterions"},
        {"restart first", "Restart 1\nRestartFileName gone.tsr\n", "Chosen restart .tsr file does not exist."},
        {"run time", "UseMaxTime true\nMaximalSolverRunTime 0\n", "'Maximal Run Time' must be positive.\n"},
        {"hidden threshold", "UseErrorBound true\nThreshold -1\n",
         "'Threshold for Grid Refinement' must be positive.\n"},
        {"mpi refused", "UseErrorBound true\n<Parallelization>\nMode LOCAL_MPI\n</Parallelization>\n",
         "Parallelization Mode LOCAL_MPI is not supported.\n"},
        {"error bound", "UseErrorBound true\n", ""},
        {"iterations", "UseMaxIterations true\n", ""},
        {"run time limit", "UseMaxTime true\n", ""},
        {"remote threads", "UseTolerance true\n<Parallelization>\nMode REMOTE_THREADS\n</Parallelization>\n", ""},
    };
    for (const Case& c : cases) {
        // A new tab for each row keeps a criterion ticked in one case from satisfying the next.
        RamixSolverTab tab(nullptr, "SolverData", true, true, true, true, false, nullptr);
        SettingsMap map = ramixBlock(c.extra);
        tab.read(map);
        QString message;
        EXPECT_EQ(tab.check(message), c.message.isEmpty()) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
    }
}

TEST_F(SolverTabs, RamixTabWritesEveryKeyAndShowsRefinementOnlyWhenManual)
{
    RamixSolverTab tab(nullptr, "SolverData", true, true, true, true, false, nullptr);
    // This tab offers no residual, so the accessor is null and must be tested before use; the key
    // "UseResidual" is missing from the output further down for the same reason.
    EXPECT_EQ(tab.stoppingInput()->residualInput(), nullptr);
    ASSERT_NE(tab.stoppingInput()->errorBoundInput(), nullptr);
    SettingsMap map = ramixBlock("Threshold 0.3\nNumberOfRefinements 4\nGridType RegularGrid\n");
    tab.read(map);
    EXPECT_EQ(tab.gridTypeInput()->currentText(), "Regular Grid");
    // The tab is never shown, so isVisible() would be false for every field. isHidden() tells
    // whether the field itself was hidden.
    EXPECT_TRUE(tab.thresholdInput()->isHidden());
    EXPECT_TRUE(tab.refinementsInput()->isHidden());
    // Index 2 is the choice that reveals the two refinement fields. Index 1, chosen next, is
    // written as "DISABLED" and hides them again.
    tab.refinementInput()->setCurrentIndex(2);
    EXPECT_FALSE(tab.thresholdInput()->isHidden());
    tab.refinementInput()->setCurrentIndex(1);
    EXPECT_TRUE(tab.thresholdInput()->isHidden());

    SettingsMap out;
    tab.write(out);
    // The tab writes below "SolverData"; with the prefix set, the loop can ask for the bare keys,
    // the nested "Parallelization:Mode" among them.
    out.setPrefix("SolverData");
    for (const char* key :
         {"UseErrorBound", "ErrorBound", "UseTolerance", "Tolerance", "UseLateral", "UseMaxIterations",
          "MaxNumberOfIterations", "UseMaxTime", "MaximalSolverRunTime", "Restart", "RestartFileName",
          "DiscardTemporaryFiles", "DoNotAnalyzeGeometry", "Relaxation", "Optimization", "GridType", "Refinement",
          "Threshold", "NumberOfRefinements", "Parallelization:Mode"})
        EXPECT_TRUE(out.contains(key)) << key;
    EXPECT_FALSE(out.contains("UseResidual"));
    EXPECT_FALSE(out.contains("RelativeStoppingCriterion"));
    EXPECT_EQ(out.getString("Refinement"), "DISABLED");
    EXPECT_EQ(out.getString("GridType"), "RegularGrid");
    EXPECT_DOUBLE_EQ(out.getDouble("Threshold"), 0.3) << "hidden, still written";
    EXPECT_EQ(out.getInt("NumberOfRefinements"), 4);
}

TEST_F(SolverTabs, BoundaryConditionsDriveTheExperiment)
{
    struct Case
    {
        bool navier;
        QRadioButton* (FlowBoundaryConditionBox::*button)() const;
        bool pressureEnabled;
        bool velocityEnabled;
        const char* selected;
    };
    // With the flag navier set, the FlowRate selected at the start is lost in each row: the
    // condition leaves either the pressure drop or the velocity kinds enabled. Without it, the
    // periodic condition allows both and the velocity inlet disables just the pressure drop, so
    // FlowRate stays selected.
    const std::vector<Case> cases = {
        {true, &FlowBoundaryConditionBox::periodicButton, true, false, "PressureDrop"},
        {true, &FlowBoundaryConditionBox::symmetricButton, true, false, "PressureDrop"},
        {true, &FlowBoundaryConditionBox::velocityInletButton, false, true, "MeanVelocity"},
        {false, &FlowBoundaryConditionBox::periodicButton, true, true, "FlowRate"},
        {false, &FlowBoundaryConditionBox::velocityInletButton, false, true, "FlowRate"},
    };
    for (const Case& c : cases) {
        RamixBoundaryTab tab(nullptr, "SolverData", c.navier);
        // FlowRate is the starting point because it is neither of the two fallback choices, which
        // makes a forced change visible in the result.
        tab.experiment()->setExperiment("FlowRate");
        // Start from another condition so that the choice is a change.
        (c.button == &FlowBoundaryConditionBox::velocityInletButton ? tab.flowBoundary()->periodicButton()
                                                                    : tab.flowBoundary()->velocityInletButton())
            ->setChecked(true);
        (tab.flowBoundary()->*c.button)()->setChecked(true);
        // The flow rate button is compared with velocityEnabled too, as it is switched together
        // with the mean velocity.
        EXPECT_EQ(tab.experiment()->pressureDropButton()->isEnabled(), c.pressureEnabled);
        EXPECT_EQ(tab.experiment()->meanVelocityButton()->isEnabled(), c.velocityEnabled);
        EXPECT_EQ(tab.experiment()->flowRateButton()->isEnabled(), c.velocityEnabled);
        SettingsMap out;
        // Writing through the group also shows that the direction and tangential boxes of the tab
        // have joined it under the same prefix.
        tab.group().write(out);
        EXPECT_EQ(out.getString("SolverData:ExperimentIO"), c.selected) << c.navier;
        EXPECT_TRUE(out.contains("SolverData:DirectionEnabledZ"));
        EXPECT_TRUE(out.contains("SolverData:TangentialBcYInZ"));
    }
}

}  // namespace
}  // namespace tessaro
