// The analysis, sinter and growth dialogs filled and confirmed while a macro
// records, their commands run as the panels run them; the desktop program
// replays the recording and must build the same structure.
#include "generators/objectediting/dialogs/AnalyzeObjectsDialogs.h"
#include "generators/objectediting/dialogs/TadSedimentationGrowthDialog.h"
#include "generators/objectediting/dialogs/TadSinterDialog.h"

#include "app/commands/Cmd.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/macros/MacroRecorder.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/AppProgramRun.h"
#include "generators/objectediting/commands/AnalyzeObjectsCmd.h"
#include "generators/objectediting/commands/TadAddCmd.h"
#include "generators/objectediting/commands/TadOrientationCmd.h"
#include "generators/objectediting/commands/TadPileCmd.h"
#include "generators/objectediting/commands/TadSedimentationGrowthCmd.h"
#include "generators/objectediting/commands/TadSinterCmd.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FileInput.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace tessaro {
namespace {

// The comment lines of the text files and the date fields of the headers.
const QRegularExpression kDated(QStringLiteral("(^//[^\\n]*|(DateOfCreation|CreationDate|CreationTime|BuildDate)[^\\n]*)"),
                                QRegularExpression::MultilineOption);

// Each recording test runs commands in this process while a macro is written, notes the
// structure's hash, and has the separate program replay the macro to the same hash. The recorder,
// the settings and the structure are shared by the process, so what one test leaves would reach
// the next.
class ObjectDialogsReplayTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        ConstituentMaterialsHost::install(&TS::instance());
    }
    void TearDown() override
    {
        // A test that left early through an ASSERT may still be recording, and the recorder
        // outlives it. After a normal end this is just a second stop.
        MacroRecorder::instance().stop();
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().clearTAD();
        DefaultsProjectTest::TearDown();
    }
    static SettingsMap& current() { return SettingsStore::instance().current; }

    // Runs the program in the folder on the macros, then on a macro that
    // writes the structure's hash; the hash.
    static std::uint32_t replayedHash(const QStringList& macros, const QString& folder)
    {
        QDir().mkpath(folder);
        return testing::replayedStructureHash(QString::fromUtf8(TESSARO_APP_PROGRAM), folder, macros);
    }
    // Replays in the project folder itself, where the result files that the recording opens again
    // already lie.
    std::uint32_t replayedHash(const QStringList& macros) { return replayedHash(macros, project); }

    // Every file the runs wrote under the folder, by relative path, with the
    // lines that carry the date or time of writing taken out.
    static std::map<QString, QByteArray> writtenFiles(const QString& folder)
    {
        std::map<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(folder).relativeFilePath(path);
            // Result files carry the date and folder of their run and would differ each time; the
            // settings and the macros belong to running the program, not to its output.
            if (relative.startsWith(QLatin1String("settings/")) || relative.endsWith(QLatin1String(".tmc")) ||
                relative.endsWith(QLatin1String(".tsr")))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // Latin-1 keeps every byte, so binary files pass through unchanged
            // apart from the dates of their headers.
            QString text = QString::fromLatin1(file.readAll());
            // The pattern ends before the line break, so a dated line becomes shorter or empty but
            // does not vanish: a line that only one replay wrote still shows as a difference.
            text.remove(kDated);
            files[relative] = text.toLatin1();
        }
        return files;
    }

    // The recording, without the result files it opened, replayed by the
    // program in two fresh folders; each must end at the hash. The files each
    // replay wrote.
    void replayTwice(const QString& macroPath, std::uint32_t hash, std::map<QString, QByteArray> (&runs)[2])
    {
        QFile recorded(macroPath);
        // A failure here ends only this helper. The test is marked as failed but goes on with
        // empty maps.
        ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
        QString macro = QString::fromUtf8(recorded.readAll());
        recorded.close();
        // Removes each such command from its name to the first closing brace, across line ends.
        // The files it names were written by the recording, and the fresh folders must do without
        // them.
        macro.remove(QRegularExpression(QStringLiteral("Tessaro:LoadTsrFile \\{[^}]*\\}")));
        for (int r = 0; r < 2; ++r) {
            const QString folder = project + QStringLiteral("/replay%1").arg(r);
            QDir().mkpath(folder);
            QFile file(folder + "/run.tmc");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(macro.toUtf8());
            // Closed before the program starts, so that the whole macro is on disk when it is
            // read.
            file.close();
            // This call runs the program, so the files can be collected only after it.
            EXPECT_EQ(replayedHash({"run.tmc"}, folder), hash) << r;
            runs[r] = writtenFiles(folder);
        }
    }

    static void expectSameFiles(const std::map<QString, QByteArray> (&runs)[2])
    {
        // Equal sizes, together with every name of the first run being found in the second, mean
        // that both runs wrote the same set of files; no search the other way is needed.
        ASSERT_EQ(runs[0].size(), runs[1].size());
        for (const auto& [name, bytes] : runs[0]) {
            const auto other = runs[1].find(name);
            ASSERT_NE(other, runs[1].end()) << name.toStdString();
            // Compared as a plain truth value, so that a difference prints the file name and not
            // the bytes of both files.
            EXPECT_TRUE(other->second == bytes) << name.toStdString();
        }
    }
};

TEST_F(ObjectDialogsReplayTest, RecordedDialogRunsReplayToTheSameStructure)
{
    // Two spheres of radius 6 um in a periodic 32^3 domain of 1 um voxels.
    const QString add = QStringLiteral("Solidra:TadAdd:");
    current().put(add + "Domain:NX", 32);
    current().put(add + "Domain:NY", 32);
    current().put(add + "Domain:NZ", 32);
    current().put(add + "Domain:PeriodicX", true);
    current().put(add + "Domain:PeriodicY", true);
    current().put(add + "Domain:PeriodicZ", true);
    current().put(add + "Object2:Type", QStringLiteral("Sphere"));
    current().put(add + "Object1:Diameter", 1.2e-5);
    current().put(add + "Object2:Diameter", 1.2e-5);
    current().put(add + "Object1:Position", QStringLiteral("9e-06,16e-06,16e-06"));
    // The centres are 12.5 um apart along x and two radii make 12 um, so the spheres start with a
    // gap of 0.5 um.
    current().put(add + "Object2:Position", QStringLiteral("21.5e-06,16e-06,16e-06"));

    // Sinter and growth both start from analytic objects and leave none, so
    // each gets a recording of its own that adds the spheres first.
    MacroRecorder::instance().start(project + "/sinter.tmc", false, false, false, false);
    ASSERT_TRUE(MacroRecorder::isRecording());
    TadAddCmd addCmd;
    ASSERT_TRUE(Cmd::runInGui(addCmd, true));
    ASSERT_EQ(getTadObjects().size(), 2u);
    // Serves three checks: sintering must change this hash, the second adding must reach it again,
    // and growth must change it.
    const std::uint32_t added = TS::instance().getStructureHash();
    {
        AnalyzeObjectsDialogs dialog;
        dialog.resultFile->setText(QStringLiteral("Spheres.tsr"));
        // OK only puts the block into the current settings. The command made afterwards takes its
        // values from there, so the click has to come before runInGui.
        dialog.okButton->click();
        AnalyzeObjectsCmd analysis;
        ASSERT_TRUE(Cmd::runInGui(analysis, true));
        EXPECT_EQ(analysis.getResultMap().getInt(QStringLiteral("NumberOfTadObjects")), 2);
    }
    {
        TadSinterDialog dialog(QStringLiteral("Psammel"));
        dialog.shrinkage->setValue(5);
        dialog.randomSeed->setText(QStringLiteral("7"));
        dialog.okButton->click();
        TadSinterCmd sinter(QStringLiteral("Psammel"));
        ASSERT_TRUE(Cmd::runInGui(sinter, true));
    }
    MacroRecorder::instance().stop();
    // Taken before the next recording, which replaces the structure.
    const std::uint32_t sintered = TS::instance().getStructureHash();
    // Without this, a replay that left the sintering out could still match.
    ASSERT_NE(sintered, added);

    MacroRecorder::instance().start(project + "/growth.tmc", false, false, false, false);
    TadAddCmd again;
    ASSERT_TRUE(Cmd::runInGui(again, true));
    // Growth starts from the same structure as sintering did, and its own macro can build that
    // structure without the first one.
    ASSERT_EQ(TS::instance().getStructureHash(), added);
    {
        TadSedimentationGrowthDialog dialog(QStringLiteral("Psammel"));
        dialog.coatingMode->setChecked(true);
        // Two voxels of 1 um.
        dialog.coatingThickness->setText(QStringLiteral("2e-06"));
        dialog.markInterfaces->setChecked(true);
        dialog.okButton->click();
        TadSedimentationGrowthCmd growth(QStringLiteral("Psammel"));
        ASSERT_TRUE(Cmd::runInGui(growth, true));
    }
    MacroRecorder::instance().stop();
    const std::uint32_t grown = TS::instance().getStructureHash();
    ASSERT_NE(grown, added);

    // A file that can't be opened gives an empty text, which then fails the checks for the command
    // names.
    const auto recordedText = [this](const char* name) {
        QFile file(project + QLatin1Char('/') + QString::fromLatin1(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString sinterMacro = recordedText("sinter.tmc");
    for (const char* name : {"Solidra:TadAdd", "Substrel:AnalyzeObjects", "Psammel:SinterTAD"})
        EXPECT_TRUE(sinterMacro.contains(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(recordedText("growth.tmc").contains(QStringLiteral("Psammel:SedimentationGrowth")));
    // The hashes on the right were taken in this process, those on the left come from the separate
    // program, so both must build the structure alike from the recorded text alone.
    EXPECT_EQ(replayedHash({"sinter.tmc"}), sintered);
    EXPECT_EQ(replayedHash({"growth.tmc"}), grown);
}

TEST_F(ObjectDialogsReplayTest, PileAnalysisAndSinterReplayTwiceWithIdenticalFiles)
{
    const QString pile = QStringLiteral("Psammel:PileTAD:");
    const std::pair<const char*, QVariant> keys[] = {
        {"Domain:NX", 32}, {"Domain:NY", 32}, {"Domain:NZ", 32}, {"Domain:VoxelLength", 1e-6},
        {"Domain:PeriodicX", true}, {"Domain:PeriodicY", true}, {"Domain:PeriodicZ", true},
        {"Domain:Material:Type", QStringLiteral("Pore")}, {"StoppingCriterion", QStringLiteral("NumberOfObjects")},
        {"NumberOfObjects", 8}, {"MaterialMode", QStringLiteral("MaterialID")}, {"SaveStructure", false},
        {"RecordIntermediateResult", false}, {"ResultFileName", QStringLiteral("Pile.tsr")},
        {"NumberOfGenerators", 1}, {"Generator1:MaterialID", 1}, {"Generator1:Probability", 1.0},
        {"Generator1:Type", QStringLiteral("SphereGenerator")}, {"Generator1:DiameterDistribution:Type", 0},
        {"Generator1:DiameterDistribution:Value", 8e-6}};
    for (const auto& [key, value] : keys) {
        // The value is unpacked to the type it holds, since put is called with a plain string,
        // bool, int or double: NX goes in as the int 32, VoxelLength as the double 1e-6. Whatever
        // is none of the first three is taken as a double, so a new kind of value needs its own
        // branch.
        if (value.typeId() == QMetaType::QString)
            current().put(pile + QString::fromLatin1(key), value.toString());
        else if (value.typeId() == QMetaType::Bool)
            current().put(pile + QString::fromLatin1(key), value.toBool());
        else if (value.typeId() == QMetaType::Int)
            current().put(pile + QString::fromLatin1(key), value.toInt());
        else
            current().put(pile + QString::fromLatin1(key), value.toDouble());
    }

    MacroRecorder::instance().start(project + "/run.tmc", false, false, false, false);
    TadPileCmd pileCmd(1);
    ASSERT_TRUE(Cmd::runInGui(pileCmd, true)) << pileCmd.getErrorMessage().toStdString();
    // The pile stops by number of objects, so it must hold exactly the eight asked for, and the
    // analysis and the sintering below both work on them.
    ASSERT_EQ(getTadObjects().size(), 8u);
    {
        AnalyzeObjectsDialogs dialog;
        dialog.resultFile->setText(QStringLiteral("Objects.tsr"));
        // The extra outputs are switched on to give the replays more kinds of files to compare.
        dialog.orientation->setChecked(true);
        dialog.writeVG32->setChecked(true);
        dialog.okButton->click();
        AnalyzeObjectsCmd analysis;
        ASSERT_TRUE(Cmd::runInGui(analysis, true));
    }
    {
        TadSinterDialog dialog(QStringLiteral("Psammel"));
        dialog.shrinkage->setValue(3);
        dialog.saveLabels->setChecked(true);
        // Names of its own, so that these files can be told apart from those of the analysis in
        // the list below.
        dialog.labelFile->setText(QStringLiteral("grains.t32"));
        dialog.saveOrientation->setChecked(true);
        dialog.orientationFile->setText(QStringLiteral("grains.tof"));
        dialog.okButton->click();
        TadSinterCmd sinter(QStringLiteral("Psammel"));
        ASSERT_TRUE(Cmd::runInGui(sinter, true)) << sinter.getErrorMessage().toStdString();
    }
    MacroRecorder::instance().stop();
    const std::uint32_t hash = TS::instance().getStructureHash();

    // The recording opens the result files it wrote in this folder; the
    // replays write their own.
    std::map<QString, QByteArray> runs[2];
    // Both replays must end at the hash of the sintered structure, taken after the last command.
    replayTwice(project + "/run.tmc", hash, runs);
    QStringList names;
    for (const auto& [name, bytes] : runs[0])
        names << name;
    // Two runs that wrote nothing would also count as identical, so the expected kinds of files
    // are looked for first. The names of the first run are enough, as expectSameFiles then ties
    // the second to it.
    for (const char* suffix : {".oci", ".t32", ".leS", ".tof", "grains.t32", "grains.tof"})
        EXPECT_TRUE(names.join(QLatin1Char(' ')).contains(QString::fromLatin1(suffix)))
            << suffix << " in " << names.join(QLatin1Char(' ')).toStdString();
    expectSameFiles(runs);
}

TEST_F(ObjectDialogsReplayTest, FibrePileOrientationReplaysTwiceWithTheSameTensor)
{
    // The orientation command takes fibres only, so it gets a fibre pile.
    const QString pile = QStringLiteral("Nemavo:PileTAD:");
    current().put(pile + "Domain:NX", 32);
    current().put(pile + "Domain:NY", 32);
    current().put(pile + "Domain:NZ", 32);
    current().put(pile + "Domain:VoxelLength", 1e-6);
    current().put(pile + "Domain:Material:Type", QStringLiteral("Pore"));
    current().put(pile + "StoppingCriterion", QStringLiteral("NumberOfObjects"));
    current().put(pile + "NumberOfObjects", 6);
    current().put(pile + "MaterialMode", QStringLiteral("MaterialID"));
    current().put(pile + "SaveStructure", false);
    current().put(pile + "RecordIntermediateResult", false);
    current().put(pile + "ResultFileName", QStringLiteral("Pile.tsr"));
    current().put(pile + "Generator1:MaterialID", 1);
    // Fibres 3 um thick and 20 um long, in a domain of 32 um along each axis.
    current().put(pile + "Generator1:DiameterDistribution:Value", 3e-6);
    current().put(pile + "Generator1:LengthDistribution:Value", 2e-5);
    current().put(QStringLiteral("Substrel:TadOrientation:Type"), QStringLiteral("ShortCircularFiber"));
    current().put(QStringLiteral("Substrel:TadOrientation:ResultFileName"), QStringLiteral("Orientation.tsr"));

    MacroRecorder::instance().start(project + "/run.tmc", false, false, false, false);
    TadPileCmd pileCmd(5);
    ASSERT_TRUE(Cmd::runInGui(pileCmd, true)) << pileCmd.getErrorMessage().toStdString();
    ASSERT_EQ(getTadObjects().size(), 6u);
    // No dialog takes part here: the command gets its values from the settings put above.
    TadOrientationCmd orientation;
    ASSERT_TRUE(Cmd::runInGui(orientation, true)) << orientation.getErrorMessage().toStdString();
    MacroRecorder::instance().stop();
    const std::uint32_t hash = TS::instance().getStructureHash();
    QFile recorded(project + "/run.tmc");
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QString macro = QString::fromUtf8(recorded.readAll());
    // Checked by name, because the hash speaks only for the structure and not for a command whose
    // outcome is a result file.
    EXPECT_TRUE(macro.contains(QStringLiteral("Nemavo:PileTAD")));
    EXPECT_TRUE(macro.contains(QStringLiteral("Substrel:TadOrientation")));

    std::map<QString, QByteArray> runs[2];
    replayTwice(project + "/run.tmc", hash, runs);
    // This leaves the .tsr files out, so the tensor is compared separately below.
    expectSameFiles(runs);
    // The result file carries the run's date and folder; its results must
    // agree line for line and count all six fibres.
    QStringList results[2];
    for (int r = 0; r < 2; ++r) {
        QFile file(project + QStringLiteral("/replay%1/Orientation.tsr").arg(r));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << r;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            // The key is the first word of the line without its indent, and the line is stored
            // with single spaces: "  Phi   12.5" has the key Phi and is kept as "Phi 12.5". Layout
            // therefore can't cause a difference.
            const QString key = line.trimmed().section(QLatin1Char(' '), 0, 0);
            if (QStringList{"NumberOfObjects", "Anisotropy1", "Anisotropy2", "Phi", "Theta", "Psi",
                            "OrientationTensor"}
                    .contains(key))
                results[r] << line.simplified();
        }
    }
    // Seven keys, one line for each. Without the count, two empty lists would agree in the next
    // check, which in turn carries the count over to the second replay.
    EXPECT_EQ(results[0].size(), 7) << results[0].join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(results[0], results[1]);
    EXPECT_TRUE(results[0].contains(QStringLiteral("NumberOfObjects 6"))) << results[0].join(QLatin1Char('|')).toStdString();
}

TEST_F(ObjectDialogsReplayTest, RefusedSinterBlockStopsTheProgramBeforeAnyRun)
{
    QFile macro(project + "/bad.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly));
    // Written by hand: a valid command comes first and the refused one second, so the output shows
    // whether the blocks are checked before the first command runs.
    macro.write("<Header>\n  Release 2017\n</Header>\n<Macro>\n"
                "Solidra:TadAdd { }\n"
                "Psammel:SinterTAD { SinterMode Shrinkage\nShrinkage 100 }\n</Macro>\n");
    macro.close();
    const testing::AppProgramRun run = testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), project,
                                                              {"-s", "bad.tmc"}, project + "/settings", 120000);
    EXPECT_NE(run.exitCode, 0);
    // A shrinkage of 100 % would leave a length of zero, so the limit itself is already refused.
    EXPECT_TRUE(run.output.contains(QStringLiteral("The 'Shrinkage' must be below 100 %."))) << run.output.toStdString();
    // The adding stands first and has nothing wrong with it; its success line would appear if the
    // program checked each block only when its turn came.
    EXPECT_FALSE(run.output.contains(QStringLiteral("Successfully executed Solidra:TadAdd")))
        << run.output.toStdString();
}

}  // namespace
}  // namespace tessaro
