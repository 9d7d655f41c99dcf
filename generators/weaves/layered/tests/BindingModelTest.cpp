/*
 * Tests the layered weave model without a dialog or a command: how layers decide the size of the
 * binding matrix and the shift lists, how heights and crossing offsets are computed, which signals
 * are sent, and how the model is written to and read from a settings map. The weft layers set the
 * rows and the levels of a warp, the warp layers the columns, so most tests set layers first and
 * entries or shifts afterwards. Lengths are in metres and pick counts per metre.
 */
#include "generators/weaves/layered/BindingModel.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/ShotSequence.h"

#include "generators/weaves/layered/tests/WeaveExamples.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace tessaro::Textavo::NewWeave {
namespace {

std::vector<Layer> layers(std::size_t count, std::uint64_t yarns, double pick = 1000.0)
{
    // Equal layers of density 1, so the yarn count is also the number of thread stacks.
    return std::vector<Layer>(count, Layer{1, yarns, pick});
}

// Copies the matrix with row 0 first, so that whole matrices can be compared in one check.
std::vector<std::vector<int>> matrixOf(const BindingModel& m)
{
    std::vector<std::vector<int>> rows;
    for (std::size_t r = 0; r < m.rowCount(); ++r) {
        rows.emplace_back();
        for (std::size_t c = 0; c < m.columnCount(); ++c)
            rows.back().push_back(m.getMatrixEntry(r, c));
    }
    return rows;
}

TEST(BindingModelTest, LayoutFollowsTheLayers)
{
    BindingModel m;
    m.getWeftModel()->setLayers(layers(3, 2));
    m.getWarpModel()->setLayers(layers(1, 2));
    ASSERT_EQ(m.rowCount(), 2u);
    ASSERT_EQ(m.columnCount(), 2u);
    // A warp can pass below, between or above the wefts: three weft layers make four levels, with
    // one shift each.
    EXPECT_EQ(m.getWarpModel()->getShifts().size(), 4u);
    // A z-shift belongs to the gap between two neighbouring layers, so three layers have two.
    EXPECT_EQ(m.getWeftModel()->getZShifts().size(), 2u);
    m.setMatrixEntry(0, 0, 1);
    m.setMatrixEntry(0, 1, 3);
    m.setMatrixEntry(1, 0, 2);

    // A third weft stack arrives as row 0; the old rows move up unchanged.
    m.getWeftModel()->setLayers(layers(3, 3));
    EXPECT_EQ(matrixOf(m), (std::vector<std::vector<int>>{{0, 0}, {1, 3}, {2, 0}}));
    // Taking the stack away removes row 0 again, which restores the matrix as it was before.
    m.getWeftModel()->setLayers(layers(3, 2));
    EXPECT_EQ(matrixOf(m), (std::vector<std::vector<int>>{{1, 3}, {2, 0}}));

    // Two weft layers: level 3 no longer exists, the warp has three shifts.
    m.getWeftModel()->setLayers(layers(2, 2));
    // The entry 3 is lowered to 2, the new top level; entries that still fit are kept.
    EXPECT_EQ(matrixOf(m), (std::vector<std::vector<int>>{{1, 2}, {2, 0}}));
    EXPECT_EQ(m.getWarpModel()->getShifts().size(), 3u);
    EXPECT_EQ(m.getWeftModel()->getZShifts().size(), 1u);

    // Entries outside the range are clamped, not refused: -5 becomes 0, and 5 becomes 2 with two
    // weft layers. Bad indices, in contrast, throw.
    m.setMatrixEntry(1, 1, -5);
    EXPECT_EQ(m.getMatrixEntry(1, 1), 0);
    m.setMatrixEntry(1, 1, 2 + 3);
    EXPECT_EQ(m.getMatrixEntry(1, 1), 2);
    EXPECT_THROW(m.setMatrixEntry(2, 0, 1), std::out_of_range);
    EXPECT_THROW(m.setMatrixEntry(0, 2, 1), std::out_of_range);
    EXPECT_EQ(examples::errorText([&] { m.getMatrixEntry(2, 0); }), "BindingModel::getMatrixEntry(): row out of bounds");
    EXPECT_EQ(examples::errorText([&] { m.getMatrixEntry(0, 2); }), "BindingModel::getMatrixEntry(): col out of bounds");

    // The spy is created after the earlier changes and hears just the next call, which sets the
    // layers already present and so must stay silent.
    QSignalSpy spy(m.getWeftModel(), &ModelBase::layersChanged);
    m.getWeftModel()->setLayers(layers(2, 2));
    EXPECT_EQ(spy.count(), 0);
}

TEST(BindingModelTest, SpacingsAndHeights)
{
    BindingModel m;
    m.getWeftModel()->setLayers({{1, 2, 1000.0}, {1, 2, 2000.0}});
    // The densest layer decides: 1 / 2000 per metre = 0.5 mm, not the 1 mm of the other layer.
    EXPECT_DOUBLE_EQ(m.getWeftModel()->minThreadSpacing(), 0.0005);

    BindingModel one;
    one.getWeftModel()->setLayers(layers(1, 2));
    one.getWarpModel()->setLayers(layers(1, 2));
    ThreadType weft;
    weft.height = 4e-4;
    ThreadType warp;
    warp.height = 2e-4;
    one.getWeftModel()->setThreadType(0, weft);
    one.getWarpModel()->setThreadType(0, warp);
    ASSERT_EQ(one.weftLayerHeights().size(), 1u);
    // Heights are thread centres stacked so that the threads touch. The warp of level 0 is centred
    // at 0, so the weft sits at half of each height: 0.1 + 0.2 = 0.3 mm. Level 1 lies the same
    // distance above it, at 0.6 mm.
    EXPECT_DOUBLE_EQ(one.weftLayerHeights()[0], 3e-4);
    const auto levels = one.levelHeights();
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0], 0.0);
    EXPECT_DOUBLE_EQ(levels[1], 6e-4);

    // Three layers with a z-shift between the upper two.
    one.getWeftModel()->setLayers(layers(3, 2));
    // The shifts are set after the layers, because new layers resize the list.
    one.getWeftModel()->setZShifts({0.0, 1e-4});
    const auto z = one.weftLayerHeights();
    ASSERT_EQ(z.size(), 3u);
    // Wefts are one weft plus one warp height apart, 0.6 mm: 0.3 + 0.6 = 0.9 mm. The third adds
    // the 0.1 mm shift and reaches 1.6 mm.
    EXPECT_DOUBLE_EQ(z[1], 9e-4);
    EXPECT_DOUBLE_EQ(z[2], 1.6e-3);
    const auto l = one.levelHeights();
    ASSERT_EQ(l.size(), 4u);
    // Inner levels lie midway between two wefts, (0.9 + 1.6) / 2 = 1.25 mm for level 2. The top
    // level is half of each height above the last weft: 1.6 + 0.3 = 1.9 mm.
    EXPECT_DOUBLE_EQ(l[1], 6e-4);
    EXPECT_DOUBLE_EQ(l[2], 1.25e-3);
    EXPECT_DOUBLE_EQ(l[3], 1.9e-3);
    // Thread types have four slots, 0 to 3.
    EXPECT_THROW(one.getWeftModel()->getThreadType(4), std::out_of_range);
}

TEST(BindingModelTest, AssertionsNameTheCondition)
{
    BindingModel m;
    // A new model has no layers, so there is no spacing to return. The text has a fixed start and
    // ends with the failed condition, which is why the two checks look at different places.
    EXPECT_EQ(examples::errorText([&] { m.getWeftModel()->minThreadSpacing(); }).find("Assert failed in fileModel:"), 0u);
    EXPECT_NE(examples::errorText([&] { m.getWeftModel()->minThreadSpacing(); }).find(": !_layers.empty()"), std::string::npos);
    // setLayers accepts NaN, but the spacing check does not: a comparison with NaN is false, so
    // pickCount > 0 fails.
    m.getWarpModel()->setLayers({{1, 2, std::nan("")}});
    EXPECT_NE(examples::errorText([&] { m.getWarpModel()->minThreadSpacing(); }).find(": l.pickCount > 0"), std::string::npos);
    EXPECT_NE(examples::errorText([&] { m.getWarpModel()->setLayers({{1, 0, 1000.0}}); }).find(": wl.yarnCount > 0"),
              std::string::npos);
}

// Offsets in units of the model's smallest spacing: a warp thread takes the
// shift of the level it passes in each row, a weft thread that of its layer;
// a shift beyond the list counts 0 and the shot's own shift is added.
TEST(BindingModelTest, CrossingOffsetsAddLevelOrLayerShiftAndTheShotsOwnShift)
{
    BindingModel m;
    m.getWeftModel()->setLayers({{1, 2, 1000.0}, {1, 2, 2000.0}});  // spacing 0.5 mm
    m.getWarpModel()->setLayers({{1, 2, 1000.0}});                  // spacing 1 mm
    m.setMatrixEntry(0, 0, 0);
    m.setMatrixEntry(1, 0, 2);
    m.getWarpModel()->setShifts({1e-4});  // levels 1 and 2 have no shift
    m.getWarpModel()->getSequence()->setShotIndividualShift(0, 5e-4);
    // Fetched after the shift is set, because this local shot is what crossingOffset receives
    // below.
    const Shot warpShot = m.getWarpModel()->getSequence()->getShots().at(0);
    const std::vector<double> warp = m.getWarpModel()->crossingOffsets(0);
    ASSERT_EQ(warp.size(), 2u);
    // Row 0 is passed at level 0: (0.1 + 0.5) mm / 1 mm = 0.6. Row 1 is passed at level 2, beyond
    // the shift list, so just the shot's 0.5 mm counts.
    EXPECT_DOUBLE_EQ(warp[0], 0.6);
    EXPECT_DOUBLE_EQ(warp[1], 0.5);
    EXPECT_DOUBLE_EQ(m.getWarpModel()->crossingOffset(0, warpShot, 1), 0.5);
    // Two warp threads have indices 0 and 1, so 2 is the first one outside.
    EXPECT_THROW(m.getWarpModel()->crossingOffsets(2), std::out_of_range);

    m.getWeftModel()->setShifts({2e-4});  // layer 1 has no shift
    const std::vector<Shot> weftShots = m.getWeftModel()->getSequence()->getShots();
    // The size serves as "not found". Shots are looked up by layer, so the test does not depend on
    // their order in the sequence.
    std::size_t lower = weftShots.size(), upper = weftShots.size();
    for (std::size_t i = 0; i < weftShots.size(); ++i)
        (weftShots[i].layerIndex == 0 ? lower : upper) = i;
    ASSERT_LT(lower, weftShots.size());
    ASSERT_LT(upper, weftShots.size());
    m.getWeftModel()->getSequence()->setShotIndividualShift(upper, 1e-4);
    // 0.2 mm / 0.5 mm = 0.4 at both columns. The unit is the smallest spacing of the whole model,
    // although this layer's own threads are 1 mm apart.
    EXPECT_EQ(m.getWeftModel()->crossingOffsets(lower), std::vector<double>(2, 0.4));
    const std::vector<double> weft = m.getWeftModel()->crossingOffsets(upper);
    ASSERT_EQ(weft.size(), 2u);
    // Layer 1 is beyond the shift list, which leaves the shot's own 0.1 mm / 0.5 mm = 0.2.
    EXPECT_DOUBLE_EQ(weft[0], 0.2);
    EXPECT_DOUBLE_EQ(weft[1], 0.2);
    const Shot upperShot = m.getWeftModel()->getSequence()->getShots().at(upper);
    // A weft's offset comes from the shot's layer and own shift, so the indices 7 and 9, outside
    // this small model, do not alter it.
    EXPECT_DOUBLE_EQ(m.getWeftModel()->crossingOffset(7, upperShot, 9), 0.2);
}

// The shift update runs silenced: observers hear of the shifts once, after
// the layers and the change.
TEST(BindingModelTest, NewLayersAreAnnouncedBeforeTheChangeAndTheShiftsOnce)
{
    BindingModel m;
    WeftModel* weft = m.getWeftModel();
    QStringList heard;
    // The three handlers append to one list, which therefore records the order in which the
    // signals were sent.
    QObject::connect(weft, &ModelBase::layersChanged, [&heard] { heard << "layers"; });
    QObject::connect(weft, &ModelBase::changed, [&heard] { heard << "changed"; });
    QObject::connect(weft, &ModelBase::shiftsChanged, [&heard] { heard << "shifts"; });
    weft->setLayers(layers(2, 2));
    // The sequence also answers layers and shifts with changes of its own.
    const qsizetype layersAt = heard.indexOf("layers");
    // indexOf returns -1 if the signal did not come, and the search below would then start at the
    // last entry instead of after the layers.
    ASSERT_GE(layersAt, 0);
    EXPECT_GT(heard.indexOf("changed", layersAt), layersAt) << heard.join(' ').toStdString();
    EXPECT_EQ(heard.count("shifts"), 1) << heard.join(' ').toStdString();
    EXPECT_EQ(heard.last(), "shifts") << heard.join(' ').toStdString();
    // By the end of the call the lists already fit the new layers: one shift per layer and one
    // z-shift for the gap.
    EXPECT_EQ(weft->getShifts().size(), 2u);
    EXPECT_EQ(weft->getZShifts().size(), 1u);
}

TEST(BindingModelTest, ClipboardTextStartsWithTheLastRow)
{
    BindingModel m;
    m.getWeftModel()->setLayers(layers(2, 2));
    m.getWarpModel()->setLayers(layers(1, 2));
    m.setMatrixEntry(0, 0, 1);
    m.setMatrixEntry(1, 0, 2);
    m.setMatrixEntry(1, 1, 2);
    // Columns are separated by tabs, and each row, including the last, ends with a line break.
    // Starting with the highest row puts row 0 at the bottom, as in the dialog's matrix.
    EXPECT_EQ(m.matrixText(), QStringLiteral("2\t2\n1\t0\n"));
    QString copied;
    BindingModel::setClipboardWriter([&copied](const QString& t) { copied = t; });
    m.copyToClipboard();
    // The writer holds a reference to the local string and is set for the whole class, so it must
    // be removed before the test ends.
    BindingModel::setClipboardWriter(nullptr);
    EXPECT_EQ(copied, m.matrixText());
}

TEST(BindingModelTest, KeyMapRoundTrip)
{
    BindingModel m;
    m.getWeftModel()->setLayers({{1, 2, 1500.0}, {2, 4, 3000.0}});
    m.getWarpModel()->setLayers({{1, 3, 2000.0}});
    m.getWeftModel()->setShifts({1e-4, 0.0});
    m.getWeftModel()->setZShifts({5e-5});
    m.getWarpModel()->setShifts({0.0, 2e-5, 0.0});
    m.setMatrixEntry(0, 2, 2);
    // Row 3 exists because the layer of density 2 brings 4 yarns, and the matrix has one row for
    // each of them.
    m.setMatrixEntry(3, 0, 1);
    GlobalSettings g;
    g.cellsInWeftDir = 3;
    g.inlet = 1e-4;
    g.overlap = 2e-5;
    m.setGlobalSettings(g);
    SolverSettings s;
    s.numIterations = 7;
    s.writeDebugOutput = 1.0;
    s.fixLateralWarpShift = false;
    m.setSolverSettings(s);

    SettingsMap map;
    m.writeKeys(map);
    // Keys count rows from 1, so Row1 is matrix row 0, with its columns separated by commas.
    EXPECT_EQ(map.getString(QStringLiteral("BindingMatrix:Row1")), QStringLiteral("0,0,2"));
    EXPECT_EQ(map.getString(QStringLiteral("SolverSettings:FixLateralWarpShift")), QStringLiteral("0"));
    EXPECT_EQ(map.getString(QStringLiteral("SolverSettings:WriteDebugOutput")), QStringLiteral("1"));
    EXPECT_TRUE(map.contains(QStringLiteral("Warp:MaterialAY:Type")));

    BindingModel back;
    back.readKeys(map);
    EXPECT_EQ(matrixOf(back), matrixOf(m));
    EXPECT_EQ(back.getWeftModel()->getZShifts(), m.getWeftModel()->getZShifts());
    EXPECT_EQ(back.getWarpModel()->getShifts(), m.getWarpModel()->getShifts());
    EXPECT_EQ(back.getGlobalSettings().cellsInWeftDir, 3u);
    EXPECT_EQ(back.getGlobalSettings().overlap, 2e-5);
    EXPECT_EQ(back.getSolverSettings().numIterations, 7u);
    EXPECT_EQ(back.getSolverSettings().writeDebugOutput, 1.0);
    EXPECT_FALSE(back.getSolverSettings().fixLateralWarpShift);
    SettingsMap again;
    back.writeKeys(again);
    // The second writing has to match as text, which also covers settings not compared one by one
    // above.
    EXPECT_EQ(again.toText(true, false), map.toText(true, false));

    // Each bad block starts from the good map and breaks one thing, so the message found belongs
    // to that change. Here the layers call for 4 rows but the block announces 3.
    SettingsMap bad = map;
    bad.put(QStringLiteral("BindingMatrix:NumberOfRows"), 3);
    EXPECT_NE(examples::errorText([&] { BindingModel().readKeys(bad); }).find(": nRows == _matrixRows.size()"), std::string::npos);
    bad = map;
    // Two values where the warp layers call for three columns.
    bad.put(QStringLiteral("BindingMatrix:Row2"), QStringLiteral("1,1"));
    EXPECT_NE(examples::errorText([&] { BindingModel().readKeys(bad); }).find(": row.size() == _matrixRows[i].size()"),
              std::string::npos);
    bad = map;
    bad.remove(QStringLiteral("Warp:NumberOfLayers"));
    // A missing count is reported in the same way as an unusable one, such as the negative count
    // below.
    EXPECT_EQ(examples::errorText([&] { BindingModel().readKeys(bad); }), "NumberOfLayers invalid!");
    bad = map;
    bad.put(QStringLiteral("Weft:NumberOfShifts"), -2);
    EXPECT_EQ(examples::errorText([&] { BindingModel().readKeys(bad); }), "NumberOfShifts invalid!");
}

TEST(BindingModelTest, EmptyMatrixRowsAreWrittenAsNone)
{
    BindingModel m;
    // With weft layers but no warp layers the matrix has rows without columns, and the marker
    // keeps such a row from being written as an empty value.
    m.getWeftModel()->setLayers(layers(1, 2));
    SettingsMap map;
    m.writeKeys(map);
    EXPECT_EQ(map.getString(QStringLiteral("BindingMatrix:Row1")), QStringLiteral("NONE"));
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave

namespace tessaro::Textavo::NewWeave {
namespace {

// The dump of the block being read replaces any "foo.txt": only while debug
// output goes to the log.
TEST(BindingModelTest, ParameterDumpOnlyWithDebugToTheLog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The dump goes to the current folder, so the test moves into a temporary one and remembers
    // where it came from.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    BindingModel m;
    m.getWeftModel()->setLayers(layers(1, 2));
    m.getWarpModel()->setLayers(layers(1, 2));
    SettingsMap map;
    m.writeKeys(map);
    // The log switch is global; its state is saved here and put back after the second read, so
    // later tests find it unchanged.
    const bool wasOn = LoggerPriv::instance().debugToFile();
    // The silent case must come first, since a dump from the other read would already be lying in
    // the folder.
    setDebugToFile(false);
    BindingModel().readKeys(map);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("foo.txt")));
    setDebugToFile(true);
    BindingModel().readKeys(map);
    setDebugToFile(wasOn);
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("foo.txt")));
    // The folder is left before QTemporaryDir removes it, as some systems refuse to delete the
    // current folder.
    QDir::setCurrent(previous);
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave
