#include "modules/twophase/dialogs/StokesSolverBox.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "modules/flow/widgets/SolverTab.h"
#include "modules/twophase/dialogs/DurozoZUVSolverTab.h"
#include "modules/twophase/dialogs/EJParallelDataInput.h"
#include "modules/twophase/dialogs/SFFTParallelDataInput.h"
#include "solverrun/inputs/widgets/SliderDoubleInput.h"
#include "solverrun/solvers/ParallelData.h"

#include <QDoubleValidator>
#include <QTabWidget>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

const QString permBlock = QStringLiteral("Imbuvar:RelativePermeability");

// The built-in block of the relative permeability, as a dialog starts from.
SettingsMap builtinPermBlock()
{
    SettingsStore& store = SettingsStore::instance();
    if (store.builtinDefaults.keys(false).isEmpty()) {
        EXPECT_TRUE(store.loadBuiltinDefaults());
    }
    SettingsMap map = store.builtinDefaults;
    map.setPrefix(permBlock);
    return map;
}

// Opened on the built-in defaults, the box writes back the chosen tab's
// values under the run block, the very values the built-in run block holds,
// and every tab's own block unchanged.
TEST(StokesSolverBoxTest, DefaultsWriteTheChosenTabTwiceAndKeepTheOthers)
{
    QWidget page;
    StokesSolverBox box(&page);
    SettingsMap defaults = builtinPermBlock();
    box.read(defaults);
    EXPECT_EQ(box.currentText(), QStringLiteral("DurozoZUV"));

    SettingsMap out;
    box.write(out);
    EXPECT_EQ(out.getString("Solver"), QStringLiteral("DurozoZUV"));
    for (const char* key : {"UseTolerance", "UseErrorBound", "UseResidual", "RelativeStoppingCriterion",
                            "UseMaxIterations", "UseMaxTime"}) {
        SCOPED_TRACE(key);
        const QString k = QStringLiteral("SolverParameters:") + QLatin1String(key);
        ASSERT_TRUE(out.contains(k));
        EXPECT_EQ(out.getBool(k), defaults.getBool(k));
    }
    for (const char* key : {"Tolerance", "ErrorBound", "Residual", "RelaxationVelocity", "RelaxationPressure",
                            "MaxNumberOfIterations", "MaximalSolverRunTime"}) {
        SCOPED_TRACE(key);
        const QString k = QStringLiteral("SolverParameters:") + QLatin1String(key);
        ASSERT_TRUE(out.contains(k));
        EXPECT_DOUBLE_EQ(out.getDouble(k), defaults.getDouble(k));
    }
    EXPECT_EQ(out.getString("SolverParameters:Parallelization:Mode"), QStringLiteral("SEQUENTIAL"));
    EXPECT_DOUBLE_EQ(out.getDouble("EJ:Tolerance"), 0.001);
    EXPECT_FALSE(out.contains("EJ:ErrorBound"));
    EXPECT_FALSE(out.contains("EJ:RelaxationVelocity"));
    EXPECT_EQ(out.getString("Ramix:GridType"), QStringLiteral("Ramix-Tree"));
    EXPECT_FALSE(out.contains("Ramix:UseResidual"));
    // The run block's checked error bound was shown over the tab's own
    // unchecked one, so both blocks now hold what the tab shows.
    EXPECT_FALSE(defaults.getBool("DurozoZUV:UseErrorBound"));
    EXPECT_TRUE(out.getBool("DurozoZUV:UseErrorBound"));
    EXPECT_FALSE(out.getBool("DurozoZUV:UseTolerance"));
    EXPECT_FALSE(out.hasError()) << out.errorText().toStdString();
}

// The run block wins over the tab's own block when both are read; the
// choice enables only its tab; an unknown name chooses nothing and writes
// no run options.
TEST(StokesSolverBoxTest, ReadChoosesByExactNameAndTheRunBlockWins)
{
    QWidget page;
    StokesSolverBox box(&page);
    SettingsMap map = builtinPermBlock();
    map.put("DurozoZUV:RelaxationVelocity", 0.3);
    map.put("SolverParameters:RelaxationVelocity", 0.7);
    box.read(map);
    auto* durozo = static_cast<DurozoZUVSolverTab*>(box.tab(1));
    EXPECT_EQ(durozo->velocityRelaxation()->text().toDouble(), 0.7);
    EXPECT_TRUE(box.tab(1)->isEnabled());
    EXPECT_FALSE(box.tab(0)->isEnabled());
    EXPECT_FALSE(box.tab(2)->isEnabled());
    EXPECT_EQ(box.tabWidget()->currentIndex(), 1);

    box.setCurrentIndex(0);
    EXPECT_TRUE(box.tab(0)->isEnabled());
    EXPECT_FALSE(box.tab(1)->isEnabled());
    EXPECT_EQ(box.tabWidget()->currentIndex(), 0);

    map.put("Solver", QStringLiteral("durozozuv"));
    box.read(map);
    EXPECT_EQ(box.currentIndex(), -1);
    SettingsMap out;
    box.write(out);
    EXPECT_TRUE(out.contains("Solver"));
    EXPECT_EQ(out.getString("Solver"), QString());
    EXPECT_FALSE(out.contains("SolverParameters:Tolerance"));
    EXPECT_TRUE(out.contains("EJ:Tolerance"));
}

// The relaxation factors admit 0 to 1 with at most five decimals.
TEST(StokesSolverBoxTest, RelaxationFieldsAdmitZeroToOneWithFiveDecimals)
{
    DurozoZUVSolverTab tab(nullptr, QString(), true, false, true);
    const QValidator* validator = tab.pressureRelaxation()->validator();
    ASSERT_NE(validator, nullptr);
    const struct
    {
        const char* text;
        bool acceptable;
    } cases[] = {{"0", true}, {"1", true}, {"0.12345", true}, {"0.123456", false}, {"1.5", false}, {"-0.1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromLatin1(c.text);
        int pos = 0;
        EXPECT_EQ(validator->validate(text, pos) == QValidator::Acceptable, c.acceptable);
    }
}

// Both parallel inputs of the tabs take sequential, local MPI and remote
// threads runs only.
TEST(StokesSolverBoxTest, ParallelInputsOfferSequentialLocalMpiAndRemoteThreads)
{
    EJParallelDataInput ej;
    SFFTParallelDataInput sfft;
    const QStringList names = ParallelData::modeNames();
    ASSERT_EQ(names.size(), 7);
    for (ParallelDataInput* input : {static_cast<ParallelDataInput*>(&ej), static_cast<ParallelDataInput*>(&sfft)}) {
        for (int mode = 0; mode < 7; ++mode) {
            SCOPED_TRACE(names[mode].toStdString());
            SettingsMap map;
            ASSERT_TRUE(map.readString(QStringLiteral("<Parallelization>\nMode %1\nNumberOfThreads 2\n"
                                                      "</Parallelization>\n")
                                           .arg(names[mode])));
            input->read(map);
            QString message;
            input->check(message);
            const bool offered = mode == SEQUENTIAL || mode == LOCAL_MPI || mode == REMOTE_THREADS;
            EXPECT_EQ(message == "Parallelization Mode " + names[mode] + " is not supported.", !offered)
                << message.toStdString();
        }
    }
}

}  // namespace
}  // namespace tessaro
