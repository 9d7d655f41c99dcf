#include "modules/export/commands/ExportToParasolidCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/SphereTAD.h"

#include <QFile>

#include <map>
#include <set>

namespace tessaro {
namespace {

constexpr double kH = 1e-6;

class ExportToParasolidCmdTest : public testing::ProjectTest
{
protected:
    void TearDown() override
    {
        setCurrentTad({}, {}, nullptr, 2);
        TS::instance().deleteVG();
    }
    // A grid of the given extents whose voxels take the listed IDs in x, y, z
    // order (x slowest), others 0.
    static void structure(int nx, int ny, int nz, const std::map<std::array<int, 3>, int>& ids)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (const auto& [at, id] : ids)
            vg->set(at[0], at[1], at[2], static_cast<unsigned char>(id));
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), kH);
    }
    QString path() const { return project + QStringLiteral("/out.x_t"); }
    bool exportIn(int mode)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.put(QStringLiteral("Emitrex:Parasolid:FileName"), path());
        current.put(QStringLiteral("Emitrex:Parasolid:ParasolidMode"), mode);
        ExportToParasolidCmd cmd;
        const bool ok = cmd.prepare(false) && cmd.execute();
        error = cmd.getErrorMessage();
        return ok;
    }
    // The file after the 24 header lines.
    QString body() const
    {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
        return lines.mid(24).join(QLatin1Char('\n'));
    }
    // The z extent of each box in voxels, in file order: its planes P1 lie
    // at z0 and P3 at z1.
    static std::vector<std::pair<double, double>> boxZ(const QString& text)
    {
        std::vector<std::pair<double, double>> z;
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1String(" 12 "))) {
                const QStringList p1 = lines[i + 4].split(QLatin1Char(' '), Qt::SkipEmptyParts);
                const QStringList p3 = lines[i + 6].split(QLatin1Char(' '), Qt::SkipEmptyParts);
                z.emplace_back(p1[10].toDouble() / kH, p3[10].toDouble() / kH);
            }
        return z;
    }
    QString error;
};

TEST_F(ExportToParasolidCmdTest, HeaderAndEmptyStructure)
{
    structure(2, 2, 2, {});
    ASSERT_TRUE(exportIn(0)) << error.toStdString();
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray all = file.readAll();
    const QList<QByteArray> lines = all.split('\n');
    ASSERT_GE(lines.size(), 25);
    EXPECT_EQ(lines[0].size(), 80);
    EXPECT_EQ(lines[1].size(), 80);
    EXPECT_TRUE(lines[1].startsWith("**PARASOLID !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~0123456789*"));
    EXPECT_EQ(lines[18], "SCH=SCH_1900172_19008;");
    EXPECT_EQ(lines[21].size(), 80);
    EXPECT_TRUE(lines[23].isEmpty());
    // Both counts 0, no number, no empty line before the terminator.
    EXPECT_EQ(all.mid(all.indexOf("SCH_1900172_190080\n\n") + 20), QByteArray(" 74 0 1 0 0 0\n 1 0"));
}

// IDs 1, 1, 2 along z: a box each, a box per material run, one box; runs
// never continue into the next column.
TEST_F(ExportToParasolidCmdTest, ModesMergeRunsAlongZ)
{
    structure(2, 1, 3, {{{0, 0, 0}, 1}, {{0, 0, 1}, 1}, {{0, 0, 2}, 2}, {{1, 0, 0}, 3}});
    using Runs = std::vector<std::pair<double, double>>;
    const std::pair<int, Runs> cases[] = {
        {0, {{0, 1}, {1, 2}, {2, 3}, {0, 1}}},
        {1, {{0, 2}, {2, 3}, {0, 1}}},
        {2, {{0, 3}, {0, 1}}},
        {7, {{0, 3}, {0, 1}}},
        {-1, {{0, 3}, {0, 1}}},
    };
    for (const auto& [mode, runs] : cases) {
        ASSERT_TRUE(exportIn(mode)) << error.toStdString();
        const Runs found = boxZ(body());
        ASSERT_EQ(found.size(), runs.size()) << mode;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_NEAR(found[i].first, runs[i].first, 1e-9) << mode;
            EXPECT_NEAR(found[i].second, runs[i].second, 1e-9) << mode;
        }
    }
}

// Every node of n boxes is defined once: 1, the bodies 2..n+1 and 86 per
// box; every reference of a box record points at one of them; each box has
// 87 records and its body names the last number of its block first.
TEST_F(ExportToParasolidCmdTest, NumbersFormOneClosedSetPerFile)
{
    for (int n : {10, 11}) {
        std::map<std::array<int, 3>, int> ids;
        for (int i = 0; i < n; ++i)
            ids[{i, 0, 0}] = 1;
        structure(n, 1, 1, ids);
        ASSERT_TRUE(exportIn(0)) << error.toStdString();
        const QStringList lines = body().split(QLatin1Char('\n'));
        // The pointer list: one line of ten, and for eleven a second line.
        EXPECT_EQ(lines[0].split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 16) << n;
        EXPECT_EQ(lines[1].isEmpty(), n == 10) << n;
        std::set<unsigned long> defined;
        std::vector<unsigned long> referenced;
        int records = 0;
        for (const QString& line : lines) {
            const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (f.size() < 3 || f[0] == QLatin1String("74") || line == QLatin1String(" 1 0"))
                continue;
            ++records;
            EXPECT_TRUE(defined.insert(f[1].toULong()).second) << line.toStdString();
            if (f[0] == QLatin1String("12")) {
                const unsigned long body = f[1].toULong();
                EXPECT_EQ(f[2].toULong(), n + 2 + 86 * (body - 2) + 85) << n;
            }
            // Numbers of nodes: every whole field after the type and number that
            // is not a coordinate (coordinates have a decimal point).
            for (qsizetype k = 2; k < f.size(); ++k) {
                QString t = f[k];
                if (t.startsWith(QLatin1Char('?')))
                    t.remove(0, 1);
                bool ok = false;
                const unsigned long v = t.toULong(&ok);
                if (ok && !t.contains(QLatin1Char('.')) && v > 1 && f[0] != QLatin1String("12"))
                    referenced.push_back(v);
            }
        }
        EXPECT_EQ(records, 87 * n);
        EXPECT_EQ(defined.size(), std::size_t(87 * n));
        EXPECT_EQ(*defined.rbegin(), static_cast<unsigned long>(n + 1 + 86 * n));
        for (unsigned long v : referenced)
            EXPECT_TRUE(defined.count(v)) << v;
        EXPECT_TRUE(body().endsWith(QLatin1String("\n\n 1 0")));
    }
}

TEST_F(ExportToParasolidCmdTest, ObjectModeWritesTheSolidsItCan)
{
    structure(8, 8, 8, {});
    ASSERT_FALSE(exportIn(3));
    EXPECT_EQ(error, QStringLiteral("No tad-data in memory."));
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<EllipsoidTAD>());
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(4e-6, 4e-6, 4e-6), 2e-6));
    auto domain = std::make_unique<Domain>();
    domain->setByVoxelNumber(Vec3<double>(0, 0, 0), 8, 8, 8, kH, {false, false, false});
    setCurrentTad(std::move(objects), {1, 1}, std::move(domain), 0);
    ASSERT_TRUE(exportIn(3)) << error.toStdString();
    const QStringList lines = body().split(QLatin1Char('\n'));
    // The sphere's body is 2, its first node follows the clones' count + 3.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0].split(QLatin1Char(' '), Qt::SkipEmptyParts).value(1), QStringLiteral("2"));
    EXPECT_TRUE(body().contains(QLatin1String(" 74 1 1 1 0 0 2\n\n 1 0"))) << body().toStdString();
}

TEST_F(ExportToParasolidCmdTest, RefusalsAndCancel)
{
    ASSERT_FALSE(exportIn(0));
    EXPECT_EQ(error, QStringLiteral("No object created yet."));
    structure(1, 1, 1, {{{0, 0, 0}, 1}});
    SettingsStore::instance().current.put(QStringLiteral("Emitrex:Parasolid:FileName"), QString());
    ExportToParasolidCmd unnamed;
    EXPECT_FALSE(unnamed.prepare(false));
    EXPECT_EQ(unnamed.getErrorMessage(), QStringLiteral("No file name given."));

    SettingsStore::instance().current.put(QStringLiteral("Emitrex:Parasolid:FileName"), path());
    ExportToParasolidCmd cmd;
    ASSERT_TRUE(cmd.prepare(false));
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("outer"), 1);
    progress.requestCancel();
    EXPECT_FALSE(cmd.run());
    progress.pop();
    EXPECT_TRUE(cmd.getErrorMessage().isEmpty());
    EXPECT_FALSE(QFile::exists(path()));
}

}  // namespace
}  // namespace tessaro
