#include "generators/weaves/WeaveModel.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/NumberOfThreads.h"
#include "core/startup/tests/LogCapture.h"
#include "generators/weaves/tests/WeaveFixtures.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/objects/CombinedObjectTAD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tessaro {
namespace {

using weavetest::roundThread;
using weavetest::simpleWeave;

using weavetest::d;
using weavetest::p;

// The fibres of an object: itself, or the parts of a combined object.
std::vector<const GeneralFiberTAD*> fibresOf(const BaseTAD& o)
{
    if (const auto* f = dynamic_cast<const GeneralFiberTAD*>(&o))
        return {f};
    std::vector<const GeneralFiberTAD*> out;
    if (const auto* c = dynamic_cast<const CombinedObjectTAD*>(&o))
        for (const BaseTAD* part : c->getObjects())
            out.push_back(dynamic_cast<const GeneralFiberTAD*>(part));
    return out;
}

TEST(WeaveObjects, PlainWeaveCopiesAndPeriodicity)
{
    const struct
    {
        unsigned cellsX, cellsY;
        double h;
        bool periodic;
        std::size_t objects;
    } cases[] = {
        {1, 1, 2.5e-6, true, 4},
        // 400 µm at 2 µm is 200 voxels, although 0.0004 / 0.000002 is not.
        {1, 1, 2e-6, true, 4},
        {2, 3, 2.5e-6, true, 2 * 3 + 2 * 2},
        // 400 µm at 3 µm: not whole, one extra cell on every side.
        {1, 1, 3e-6, false, 2 * 3 + 2 * 3},
    };
    for (const auto& c : cases) {
        WeaveModel m = simpleWeave(0, roundThread(d), roundThread(d), p, p, c.h, 1, c.cellsX, c.cellsY);
        std::vector<std::unique_ptr<BaseTAD>> objects;
        std::vector<std::int32_t> ids;
        bool periodic = !c.periodic;
        testing::LogCapture log;
        m.makeObjects(objects, ids, 0.0, 0.0, periodic);
        EXPECT_EQ(periodic, c.periodic) << c.h;
        EXPECT_NE(log.text().find(c.periodic ? "All cut-planes are on the domain boundary.\n"
                                             : "Not all cut-planes are on the domain boundary.\n"),
                  std::string::npos)
            << log.text();
        ASSERT_EQ(objects.size(), c.objects) << c.h;
        EXPECT_EQ(ids.size(), objects.size());
        const int copiesX = int(c.cellsX) + (c.periodic ? 0 : 2);
        const int copiesY = int(c.cellsY) + (c.periodic ? 0 : 2);
        const double offset = c.periodic ? 0.0 : 2 * p;
        for (std::size_t k = 0; k < objects.size(); ++k) {
            const bool weft = k < std::size_t(2 * copiesY);
            const auto fibres = fibresOf(*objects[k]);
            ASSERT_EQ(fibres.size(), 1u);
            const std::vector<Vec3<double>> points = fibres[0]->getPoints();
            // Each thread copy runs through all cells along it, from the
            // domain's face to the opposite one.
            const int axis = weft ? 0 : 1;
            const double along = 2 * p * (weft ? copiesX : copiesY);
            EXPECT_NEAR(points.front()[axis], -offset, 1e-12) << k;
            EXPECT_NEAR(points.back()[axis], along - offset, 1e-12) << k;
            EXPECT_NEAR(points.front().z, points.back().z, 1e-12) << k;
            EXPECT_NEAR(points.front()[1 - axis], points.back()[1 - axis], 1e-12) << k;
        }
    }
}

// Pieces of at most the segment length, evenly spaced; at least one.
TEST(WeaveObjects, ThreadsAreCutIntoEvenSegmentsOfAtMostTheSegmentLength)
{
    WeaveModel m = simpleWeave(0, roundThread(d), roundThread(d), p, p, 2.5e-6);
    WeaveThread& weft = m.weftThreads[0][0];
    const double period = weft.getPeriod();
    ASSERT_GT(period, 0.0);
    const struct
    {
        double segment;
        int pieces;
    } cases[] = {{2.0 * period, 1}, {period / 3.5, 4}, {period / 2.5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.segment);
        QString message;
        bool ok = false;
        const auto fibres = weft.createObjects(c.segment, 2.5e-6, message, ok);
        ASSERT_EQ(fibres.size(), 1u);
        ASSERT_EQ(fibres[0]->numberOfSegments(), c.pieces);
        const std::vector<Vec3<double>> points = fibres[0]->getPoints();
        for (int k = 0; k <= c.pieces; ++k)
            EXPECT_NEAR(points[std::size_t(k)].x, k * period / c.pieces, 1e-12) << k;
    }
}

TEST(WeaveObjects, NonWholeCellIsCoveredWithOneCellMargin)
{
    // lengthX = 4 voxels, lengthY = 3.5 voxels.
    const double h = 1e-5;
    WeaveModel m = simpleWeave(0, roundThread(5e-6), roundThread(5e-6), 1.75e-5, 2e-5, h);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<std::int32_t> ids;
    bool periodic = true;
    m.makeObjects(objects, ids, 0.0, 0.0, periodic);
    EXPECT_FALSE(periodic);
    double lo[2] = {1.0, 1.0}, hi[2] = {-1.0, -1.0};
    for (const auto& o : objects)
        for (const GeneralFiberTAD* f : fibresOf(*o))
            for (const Vec3<double>& q : f->getPoints())
                for (int a = 0; a < 2; ++a) {
                    lo[a] = std::min(lo[a], q[a]);
                    hi[a] = std::max(hi[a], q[a]);
                }
    EXPECT_NEAR(lo[0], -4e-5, 1e-12);
    EXPECT_NEAR(hi[0], 8e-5, 1e-12);
    EXPECT_NEAR(lo[1], -3.5e-5, 1e-12);
    EXPECT_NEAR(hi[1], 7e-5, 1e-12);
    // 3 copies across each of the 4 threads.
    EXPECT_EQ(objects.size(), 12u);
}

TEST(WeaveObjects, FilamentsOfACopyAreCombined)
{
    ThreadType rope;
    rope.type = QStringLiteral("Rope");
    rope.ropeType = QStringLiteral("1x7");
    rope.filamentDiameter = d / 3;
    rope.width = rope.height = d;
    rope.filamentNumber = 7;
    rope.materialID = 5;
    ThreadType mono = roundThread(d);
    mono.materialID = 2;
    WeaveModel m = simpleWeave(0, mono, rope, p, p, 2.5e-6, 1, 2, 1);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<std::int32_t> ids;
    bool periodic = false;
    m.makeObjects(objects, ids, 0.0, 0.0, periodic);
    EXPECT_TRUE(periodic);
    // Wefts: one copy across each, one fibre. Warps: 2 copies across, 7 each.
    ASSERT_EQ(objects.size(), 2u + 2u * 2u);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{2, 2, 5, 5, 5, 5}));
    EXPECT_EQ(fibresOf(*objects[0]).size(), 1u);
    for (std::size_t k = 2; k < objects.size(); ++k) {
        const auto fibres = fibresOf(*objects[k]);
        ASSERT_EQ(fibres.size(), 7u);
        // Every filament centre stays within the rope outline shrunk by half a
        // filament: (D - d_f) / 2 = d_f from the thread's centre line.
        for (const GeneralFiberTAD* f : fibres) {
            for (const Vec3<double>& q : f->getPoints()) {
                const long i = std::lround(q.x / p);
                const double zc = m.warpThreads[std::size_t(i % 2)].heightAt(q.y);
                EXPECT_LE(std::hypot(q.x - double(i) * p, q.z - zc), d / 3 + 1e-12);
            }
        }
    }
}

// One thread's copies built step by step: extended along the thread, copied
// across, then grouped into one combined object per copy in the same list.
TEST(WeaveObjects, CopiesOfOneThreadAreExtendedRepeatedAndGroupedInPlace)
{
    ThreadType rope;
    rope.type = QStringLiteral("Rope");
    rope.ropeType = QStringLiteral("1x7");
    rope.filamentDiameter = d / 3;
    rope.width = rope.height = d;
    rope.filamentNumber = 7;
    const double h = 2.5e-6;
    WeaveModel m = simpleWeave(0, roundThread(d), rope, p, p, h);
    const double Lx = m.lengthX(), Ly = m.lengthY();
    QString message;
    bool ok = false;
    std::vector<std::unique_ptr<GeneralFiberTAD>> fibres =
        m.warpThreads[0].createObjects(m.voxelsY() * h / (10.0 * m.numberWeftThreads), h, message, ok);
    ASSERT_EQ(fibres.size(), 7u);
    std::vector<std::vector<Vec3<double>>> before;
    for (const auto& f : fibres)
        before.push_back(f->getPoints());
    // A warp runs along y: 2 cells along it, 3 copies across (in x).
    EXPECT_EQ(m.makePeriodicCopies(fibres, "warp", 3, 2), 3);
    ASSERT_EQ(fibres.size(), 21u);
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t k = 0; k < 7; ++k) {
            const std::vector<Vec3<double>> q = fibres[i * 7 + k]->getPoints();
            ASSERT_EQ(q.size(), 2 * before[k].size() - 1) << i << " " << k;
            EXPECT_NEAR(q.front().x, before[k].front().x + double(i) * Lx, 1e-12);
            EXPECT_NEAR(q.front().y, before[k].front().y, 1e-12);
            EXPECT_NEAR(q.back().y, before[k].front().y + 2 * Ly, 1e-12);
        }
    }
    std::vector<std::unique_ptr<BaseTAD>> objects;
    for (auto& f : fibres)
        objects.push_back(std::move(f));
    const std::vector<Vec3<double>> first = fibresOf(*objects[0]).front()->getPoints();
    WeaveModel::combineCopies(objects, 3);
    ASSERT_EQ(objects.size(), 3u);
    for (const auto& o : objects)
        EXPECT_EQ(fibresOf(*o).size(), 7u);
    const std::vector<Vec3<double>> grouped = fibresOf(*objects[0]).front()->getPoints();
    ASSERT_EQ(grouped.size(), first.size());
    for (std::size_t k = 0; k < first.size(); ++k)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(grouped[k][a], first[k][a], 1e-15) << k;

    // One fibre per copy stays as it is.
    std::vector<std::unique_ptr<BaseTAD>> single;
    for (int i = 0; i < 3; ++i)
        single.push_back(std::make_unique<GeneralFiberTAD>(QStringLiteral("Circular")));
    const BaseTAD* kept = single[1].get();
    WeaveModel::combineCopies(single, 3);
    ASSERT_EQ(single.size(), 3u);
    EXPECT_EQ(single[1].get(), kept);
}

TEST(WeaveObjects, InactiveWeftMakesNoObjectAndShearMovesWefts)
{
    WeaveModel m = simpleWeave(0, roundThread(d), roundThread(d), p, p, 2.5e-6);
    m.weftThreadActive = {true, false};
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<std::int32_t> ids;
    bool periodic = false;
    const double shear = 3e-5;
    m.makeObjects(objects, ids, shear, 0.0, periodic);
    ASSERT_EQ(objects.size(), 3u);
    const auto points = fibresOf(*objects[0])[0]->getPoints();
    // One cell along x shifts the weft by the shear.
    EXPECT_NEAR(points.back().y - points.front().y, shear, 1e-12);
    const auto warp = fibresOf(*objects[1])[0]->getPoints();
    EXPECT_NEAR(warp.back().x - warp.front().x, 0.0, 1e-12);
}

// A 1x7 rope is periodic for whole sixths of a turn per period (2 p = 400 µm),
// i.e. a lay of 2.4 mm here: other lays are changed, and the notes of the
// warps are shown before those of the wefts in one warning.
TEST(WeaveObjects, LayLengthNotesOfWarpsComeBeforeThoseOfWefts)
{
    const auto rope = [](double layLength) {
        ThreadType t;
        t.type = QStringLiteral("Rope");
        t.ropeType = QStringLiteral("1x7");
        t.filamentDiameter = d / 3;
        t.width = t.height = d;
        t.filamentNumber = 7;
        t.layLength1 = layLength;
        t.layDirection1 = true;
        return t;
    };
    WeaveModel m = simpleWeave(0, rope(3e-3), rope(2.6e-3), p, p, 2.5e-6);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<std::int32_t> ids;
    bool periodic = true;
    testing::LogCapture log;
    m.makeObjects(objects, ids, 0.0, 0.0, periodic);
    EXPECT_NE(log.text().find("\n** Warning **\n warning\n To get periodic warp threads:\n"
                              "Length of lay is changed from 0.0026 m to 0.0024 m.\n"
                              "To get periodic weft threads:\n"
                              "Length of lay is changed from 0.003 m to 0.0024 m.\n\n\n"),
              std::string::npos)
        << log.text();
}

TEST(WeaveObjects, TwistedFilamentsContinueInTheFilamentThatStartsWhereTheyEnd)
{
    // A sixth of a turn per period: each outer filament of the rope ends where
    // its neighbour began, so along the cells it continues in that one.
    ThreadType rope;
    rope.type = QStringLiteral("Rope");
    rope.ropeType = QStringLiteral("1x7");
    rope.filamentDiameter = d / 3;
    rope.width = rope.height = d;
    rope.filamentNumber = 7;
    rope.layLength1 = 6 * 2 * p;
    rope.layDirection1 = true;
    std::vector<std::vector<QString>> texts;
    for (const int threads : {1, 4}) {
        setNumberOfThreads(threads);
        WeaveModel m = simpleWeave(0, roundThread(d), rope, p, p, 2.5e-6, 1, 2, 3);
        std::vector<std::unique_ptr<BaseTAD>> objects;
        std::vector<std::int32_t> ids;
        bool periodic = false;
        m.makeObjects(objects, ids, 0.0, 0.0, periodic);
        // The twisted ends are not cut square to the axis: one cell more on
        // every side.
        EXPECT_FALSE(periodic);
        const int along = 3 + 2;
        ASSERT_EQ(objects.size(), std::size_t(2 * along + 2 * (2 + 2))) << threads;
        double turned = 0.0;
        std::vector<long> places;
        for (std::size_t k = std::size_t(2 * along); k < objects.size(); ++k) {
            const auto fibres = fibresOf(*objects[k]);
            ASSERT_EQ(fibres.size(), 7u);
            // One combined object per thread copy: all its filaments run
            // along the same warp, and the copies follow each other across.
            places.push_back(std::lround(fibres[0]->getPoints().front().x / p));
            for (const GeneralFiberTAD* f : fibres)
                EXPECT_EQ(std::lround(f->getPoints().front().x / p), places.back()) << threads << " " << k;
            for (const GeneralFiberTAD* f : fibres) {
                // The cells along y joined without a step: a filament that went
                // on in the wrong one would cross the rope within a segment
                // (d / 3 sideways), where a sixth of a turn over 20 segments
                // moves it by 2 pi (d / 3) / 120 about the centre line.
                ASSERT_EQ(f->numberOfSegments(), 20 * along);
                const auto offset = [&](const Vec3<double>& q) {
                    const long i = std::lround(q.x / p);
                    const double s = q.y - std::floor(q.y / (2 * p)) * 2 * p;
                    const double zc = m.warpThreads[std::size_t(((i % 2) + 2) % 2)].heightAt(s);
                    return std::pair{q.x - double(i) * p, q.z - zc};
                };
                for (int i = 0; i < f->numberOfSegments(); ++i) {
                    const auto [ax, az] = offset(f->segment(i).getStartPoint());
                    const auto [bx, bz] = offset(f->segment(i).getEndPoint());
                    EXPECT_LT(std::hypot(bx - ax, bz - az), d / 50) << threads << " " << k << " " << i;
                }
                const auto points = f->getPoints();
                turned = std::max(turned, std::hypot(points.back().x - points.front().x,
                                                     points.back().z - points.front().z));
            }
        }
        // Warp 0's copies, then warp 1's, each in the order of the steps
        // across (one cell, 2 p), from the margin cell before the origin on.
        EXPECT_EQ(places, (std::vector<long>{-2, 0, 2, 4, -1, 1, 3, 5})) << threads;
        // Five sixths of a turn over the five cells: an outer filament, d / 3
        // from the axis, ends one chord of 2 (d / 3) sin(150°) = d / 3 away.
        EXPECT_NEAR(turned, d / 3, 1e-3 * d);
        std::vector<QString> t;
        for (std::size_t k = 0; k < objects.size(); ++k) {
            SettingsMap block;
            objects[k]->writeToMap(block);
            t.push_back(QString::number(ids[k]) + block.toText(true, true));
        }
        texts.push_back(t);
    }
    setNumberOfThreads(1);
    // The filaments are built and copied side by side: the same objects.
    EXPECT_TRUE(texts[1] == texts[0]);
}

}  // namespace
}  // namespace tessaro
