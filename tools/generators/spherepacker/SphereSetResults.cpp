#include "tools/generators/spherepacker/SphereSet.h"

#include "tools/generators/spherepacker/PackerSettings.h"
#include "tools/generators/spherepacker/PackerFiles.h"
#include "tools/generators/input/StagedFiles.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tessaro::packer {

namespace {

// Surface gap of spheres i and j in internal units, negative when they
// overlap: per periodic axis the nearest image with that axis's own edge.
double pairGap(const SphereSet& set, const PackerSettings& s, std::size_t i, std::size_t j)
{
    double d2 = 0.0;
    for (int a = 0; a < 3; ++a) {
        double d = std::fabs(set.positions[i][a] - set.positions[j][a]);
        const double e = s.edge(a);
        if (s.periodic(a) && d > e / 2.0)
            d = e - d;
        d2 += d * d;
    }
    return std::sqrt(d2) - (set.radii[i] + set.radii[j]);
}

// The contact pairs without visiting all pairs: a cell list whose cells are
// at least as wide as the largest contact reach. False when a periodic axis
// has fewer than 3 cells, where the cell list would count neighbours twice.
bool contactsByCells(const SphereSet& set, const PackerSettings& s, double scale,
                     std::vector<std::vector<std::int32_t>>& lists, std::uint32_t& pairs)
{
    const double reach = 2.0 * set.maxRadius() + s.contactDistance * scale;
    if (!(reach > 0.0))
        return true; // nothing can touch
    int m[3];
    for (int a = 0; a < 3; ++a) {
        const double n = s.edge(a) / reach;
        m[a] = n >= 1024.0 ? 1024 : (n >= 1.0 ? static_cast<int>(n) : 1);
        if (s.periodic(a) && m[a] < 3)
            return false;
    }
    // Clamped before the cast: pack modes that set no box height leave an
    // edge of 0, and the quotient is then not finite.
    const auto cellCoord = [&](std::size_t i, int a) {
        const double c = std::floor(set.positions[i][a] / s.edge(a) * m[a]);
        return c >= 1.0 ? static_cast<int>(std::min(c, static_cast<double>(m[a] - 1))) : 0;
    };
    std::vector<std::vector<std::int32_t>> cells(static_cast<std::size_t>(m[0]) * m[1] * m[2]);
    const auto cellIndex = [&](int x, int y, int z) {
        return static_cast<std::size_t>(x) + static_cast<std::size_t>(m[0]) * (y + static_cast<std::size_t>(m[1]) * z);
    };
    for (std::uint32_t i = 0; i < set.count; ++i)
        cells[cellIndex(cellCoord(i, 0), cellCoord(i, 1), cellCoord(i, 2))].push_back(static_cast<std::int32_t>(i));
    for (std::uint32_t i = 0; i < set.count; ++i) {
        const int c[3] = {cellCoord(i, 0), cellCoord(i, 1), cellCoord(i, 2)};
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    int q[3] = {c[0] + dx, c[1] + dy, c[2] + dz};
                    bool inside = true;
                    for (int a = 0; a < 3; ++a) {
                        if (q[a] < 0 || q[a] >= m[a]) {
                            if (!s.periodic(a))
                                inside = false;
                            q[a] = (q[a] + m[a]) % m[a];
                        }
                    }
                    if (!inside)
                        continue;
                    for (const std::int32_t j : cells[cellIndex(q[0], q[1], q[2])]) {
                        if (static_cast<std::uint32_t>(j) <= i)
                            continue;
                        if (s.contactDistance > pairGap(set, s, i, static_cast<std::size_t>(j)) / scale) {
                            lists[i].push_back(j);
                            lists[static_cast<std::size_t>(j)].push_back(static_cast<std::int32_t>(i));
                            ++pairs;
                        }
                    }
                }
    }
    for (auto& list : lists)
        std::sort(list.begin(), list.end());
    return true;
}

QByteArray recordDate()
{
    return QLocale::c().toString(QDate::currentDate(), QStringLiteral("ddd MMM d yyyy")).toLatin1();
}

} // namespace

// The text files go to temporaries first and replace their predecessors
// only once they and the .tad file are written whole: a run that cannot write
// its results leaves the previous set as it was, never a new result.txt
// beside an old or missing packing.
void SphereSet::writeResults(const PackerSettings& s) const
{
    const double scale = s.scFactor * bScale;
    const std::size_t n = count;

    StagedFiles files;
    const auto open = [&files](const std::string& name) {
        std::FILE* f = files.add(name);
        if (!f)
            logError("RozoDezovaz error: could not open output file %s for writing!\n", name.c_str());
        return f;
    };

    std::fprintf(open("result.txt"), "%lf\n", s.density);

    std::vector<std::vector<std::int32_t>> lists(n);
    std::uint32_t pairs = 0;
    const std::string tpcName = s.outputName + ".tpc";
    const std::string cniName = s.outputName + ".cni";
    const std::string tadName = s.outputName + ".tad";
    const QByteArray date = recordDate();
    // Index width: the decimal digits of N.
    const int digits = n == 0 ? 1 : static_cast<int>(std::log10(static_cast<double>(n))) + 1;

    const bool tpc = s.twoPointCorrelation > 0;
    // All pairs only for the .tpc file, or for contacts the cell list cannot
    // find; no pair at all when neither file is asked for.
    const bool allPairs = tpc || (s.analyzeContacts && !contactsByCells(*this, s, scale, lists, pairs));
    if (allPairs) {
        lists.assign(n, {});
        pairs = 0;
        std::FILE* tpcFile = nullptr;
        if (tpc) {
            tpcFile = open(tpcName);
            std::fprintf(tpcFile, "// .tpc file recorded on %s\n", date.constData());
            std::fprintf(tpcFile, "// %s\n", s.fileComment.c_str());
        }
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                const double gap = pairGap(*this, s, i, j);
                if (tpcFile)
                    std::fprintf(tpcFile, "%*lu %*lu %.5e\n", digits - 1, static_cast<unsigned long>(i + 1), digits,
                                 static_cast<unsigned long>(j + 1), gap / scale);
                if (s.contactDistance > gap / scale) {
                    lists[i].push_back(static_cast<std::int32_t>(j));
                    lists[j].push_back(static_cast<std::int32_t>(i));
                    ++pairs;
                }
            }
        }
    }

    if (s.analyzeContacts) {
        std::FILE* f = open(cniName);
        std::fprintf(f, "// .cni file recorded on %s\n", date.constData());
        std::fprintf(f, "// %s\n", s.fileComment.c_str());
        std::fprintf(f, "contactDistance        = %1.2e\n", s.contactDistance);
        std::fprintf(f, "numberOfContactst      = %u\n", pairs);
        std::fprintf(f, "meanCoordinationNumber = %1.2f\n", n == 0 ? 0.0 : 2.0 * pairs / static_cast<double>(n));
        std::fprintf(f, "sphere: contacts\n");
        for (std::size_t i = 0; i < n; ++i) {
            std::fprintf(f, "%*lu:", digits, static_cast<unsigned long>(i + 1));
            for (const std::int32_t j : lists[i])
                std::fprintf(f, " %*lu", digits, static_cast<unsigned long>(j) + 1);
            std::fprintf(f, "\n");
        }
    }

    {
        std::FILE* f = open("restart.txt");
        std::fprintf(f, "Stipavo-Restart-Informations: ");
        std::fprintf(f, "%ld %lf %lf %lf\n", static_cast<long>(s.randomSeed), s.step, s.scFactor, bScale);
        for (std::size_t i = 0; i < n; ++i)
            std::fprintf(f, "%.8e ", i < s.alpha.size() ? s.alpha[i] : 0.0);
    }

    if (s.convergenceDue)
        writeConvergence(open("convergence.txt"), s);

    if (!files.flush())
        logError("RozoDezovaz error: could not write output file %s!\n", files.failure().c_str());

    TadFile tad(QString::fromStdString(tadName));
    bool ok = tad.open(0, Release2017);
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0.0, 0.0, 0.0), s.nx, s.ny, s.nz, s.voxelLength / scale, {true, true, true});
    if (!s.materials.empty())
        domain.setMatrixMaterial(s.materials[0]);
    ok = ok && tad.setDomain(domain);
    if (ok && s.materialsSet)
        ok = tad.setConstituentMaterials(s.materials);
    for (std::size_t i = 0; ok && i < n; ++i) {
        const SphereTAD sphere(Vec3<double>(positions[i].x / scale, positions[i].y / scale, positions[i].z / scale),
                               radii[i] / scale);
        ok = tad.writeObject(sphere, static_cast<unsigned char>(materials[i] & 0xff), true);
    }
    ok = ok && tad.close();
    if (!ok)
        logError("RozoDezovaz error: could not write result file %s: %s\n", tadName.c_str(),
                 tad.getErrorMessage().toLocal8Bit().constData());
    if (!files.commit())
        logError("RozoDezovaz error: could not write output file %s!\n", files.failure().c_str());
}

void writeConvergence(std::FILE* f, const PackerSettings& s)
{
    std::fprintf(f, "ConvergenceNames time, packing-density\n");
    std::fprintf(f, "ConvergenceUnits s, 1\n");
    std::fprintf(f, "ConvergenceSteps ");
    for (std::size_t k = 0; k < s.convergenceTimes.size(); ++k)
        std::fprintf(f, k == 0 ? "%le" : ", %le", s.convergenceTimes[k]);
    std::fprintf(f, "\nConvergenceValues ");
    for (std::size_t k = 0; k < s.convergenceDensities.size(); ++k)
        std::fprintf(f, k == 0 ? "%le" : ", %le", s.convergenceDensities[k]);
    std::fprintf(f, "\n");
}

} // namespace tessaro::packer
