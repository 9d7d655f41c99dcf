/*
 * Estimates how molecules that collide only with walls spread through the pores, by following
 * random walks on the voxel grid. readParameters fills the settings and derives the travel
 * distance and the list of fluid IDs, on which checkPreconditions and run rely. run brings the
 * structure into a form in which 0 means pore, hands it to the static walk, and scales the
 * returned sums from voxel lengths to metres and to a dimensionless tensor. Recorded paths go to
 * writeTrajectories before the averages are formed.
 */
#include "modules/diffusion/commands/FreeMolDiffCmd.h"

#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"

#include <QDir>

#include <cmath>
#include <cstdio>
#include <memory>

namespace tessaro {

namespace {

const char* const walkAxes[3] = {"X", "Y", "Z"};

// Pads the ID to two digits: 3 gives ConstituentMaterials:Material03.
QString walkMaterialKey(int id)
{
    return QStringLiteral("ConstituentMaterials:Material%1").arg(id, 2, 10, QLatin1Char('0'));
}

// sqrt(8 / pi): the mean of |v| for unit-variance Maxwellian components.
const double walkSpeedScale = std::sqrt(8.0 / M_PI);

// Writes the bytes of one value as they lie in memory, so the argument's type sets the column
// width: 4 bytes for an int32_t, 8 for a double. Callers must pass the types that the file header
// declares.
template <class T>
void writeRaw(std::FILE* out, T value)
{
    std::fwrite(&value, sizeof value, 1, out);
}

}  // namespace

FreeMolDiffCmd::FreeMolDiffCmd()
{
    setResultFileName(QStringLiteral("KnudsenResults.tsr"));
}

FreeMolDiffCmd::~FreeMolDiffCmd() = default;

bool FreeMolDiffCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    numberOfWalks = map.getInt(QStringLiteral("NumberOfWalks"), 10000);
    randomSeed = map.getInt(QStringLiteral("RandomSeed"), 42);
    setResultFileName(map.getString(QStringLiteral("FileName"), QStringLiteral("KnudsenResults.tsr")));
    // Sets older than 2015 get fixed materials, ID 0 as manual fluid and 1 to 15 as manual solids,
    // and always take the travel distance from the settings.
    if (release < Release2015) {
        travelDistanceMode = 1;
        chosenFluid = QStringLiteral("Manual");
        materials[0].makeFluid(QStringLiteral("Manual"));
        for (std::size_t i = 1; i < 16; ++i)
            materials[i].setManualSolid();
    } else {
        travelDistanceMode = map.getInt(QStringLiteral("TravelDistanceMode"), 0);
        chosenFluid = map.getString(QStringLiteral("ConstituentMaterials:ChosenFluid:Fluid"), QString());
        for (int i = 0; i < 16; ++i)
            materials[std::size_t(i)].read(map, release, walkMaterialKey(i));
    }
    trajectoriesFile = release >= Release2017 && map.getBool(QStringLiteral("TrajectoriesFile"), false);
    if (travelDistanceMode == 1)
        travelDistance = map.getDouble(QStringLiteral("TravelDistance"), 1.0);
    const VG* grid = TS::instance().getVG();
    // Mode 0 takes three times the space diagonal: 100 x 100 x 100 voxels of 1e-6 m give 3 *
    // 1.732e-4 = 5.196e-4 m. Without a grid the field keeps its earlier value.
    if (travelDistanceMode == 0 && grid) {
        const double h = TS::instance().getVoxelLength();
        travelDistance = 3.0 * std::sqrt(std::pow(grid->nx() * h, 2) + std::pow(grid->ny() * h, 2) +
                                         std::pow(grid->nz() * h, 2));
    }
    // Has to follow the reading of the materials and the chosen fluid. The list may end up empty,
    // which checkPreconditions refuses.
    fluidIDs.clear();
    if (release < Release2015) {
        fluidIDs.push_back(0);
    } else {
        for (int i = 0; i < 16; ++i)
            if (materials[std::size_t(i)].materialType == 0 && materials[std::size_t(i)].fluidName == chosenFluid)
                fluidIDs.push_back(i);
    }
    logDebug("   - from map: fluid name: %s.\n", chosenFluid.toUtf8().constData());
    return true;
}

bool FreeMolDiffCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("NumberOfWalks"), numberOfWalks);
    map.put(QStringLiteral("TravelDistanceMode"), travelDistanceMode);
    map.put(QStringLiteral("RandomSeed"), randomSeed);
    map.put(QStringLiteral("FileName"), getResultFileName());
    map.put(QStringLiteral("TrajectoriesFile"), trajectoriesFile);
    // A derived distance is not written, since reading computes it anew from the grid.
    if (travelDistanceMode == 1)
        map.put(QStringLiteral("TravelDistance"), travelDistance, QStringLiteral("m"));
    map.put(QStringLiteral("ConstituentMaterials:ChosenFluid:Fluid"), chosenFluid);
    for (int i = 0; i < 16; ++i)
        materials[std::size_t(i)].write(map, walkMaterialKey(i));
    logDebug("   - to map: fluid name: %s.\n", chosenFluid.toUtf8().constData());
    return true;
}

bool FreeMolDiffCmd::adjustParameters()
{
    {
        SettingsMap& global = SettingsStore::instance().current;
        // The scope object ends with the inner block, before the core gets the materials.
        const MaterialsSectionScope scope(global);
        writeConstituentMaterials(global, materials, MaterialIdSet().set(), PhysicsSelection::all());
    }
    TS::instance().setConstituentMaterials(std::vector<ConstituentMaterial>(materials.begin(), materials.end()));
    logDebug("   - adjust: fluid name: %s.\n", chosenFluid.toUtf8().constData());
    return true;
}

bool FreeMolDiffCmd::checkPreconditions()
{
    const VG* grid = TS::instance().getVG();
    if (!grid) {
        m_errorMessage = QStringLiteral("No geometry created yet.");
        return false;
    }
    if (fluidIDs.empty()) {
        m_errorMessage = QStringLiteral("Set at least one material to the chosen fluid.");
        return false;
    }
    // One voxel of any listed ID is enough. walk draws starting points until one lies in a pore,
    // so without any it would not come to an end.
    bool present = false;
    for (int id : fluidIDs)
        present = present || grid->voxelCount(id) > 0;
    if (!present) {
        m_errorMessage = QStringLiteral("The geometry does not contain the chosen 'Fluid'.");
        return false;
    }
    SettingsMap& global = SettingsStore::instance().current;
    const MaterialsSectionScope scope(global);
    return updateConstituentMaterialsFromDataBase(global, materials, chosenFluid, m_errorMessage,
                                                  PhysicsSelection::none(), true);
}

// Follows one molecule after another from wall to wall until its clock reaches travelTime.
// Positions are not wrapped back into the grid, so displacements can exceed its size; only the
// cell lookup wraps. The grid must hold at least one 0 voxel. The order of the random draws is
// part of the result: changing it changes the numbers for a given seed.
FreeMolDiffCmd::WalkSums FreeMolDiffCmd::walk(const VG& grid, int walks, double travelTime, bool record)
{
    WalkSums sums;
    const int n[3] = {grid.nx(), grid.ny(), grid.nz()};
    // Maps an unwrapped cell index into the periodic grid. The % operator keeps the sign of the
    // dividend, so with n = 100 cell -1 gives -1 and needs the extra n to become 99; cell 205
    // gives 5.
    const auto freeCell = [&](const long long c[3]) {
        int w[3];
        for (int a = 0; a < 3; ++a) {
            long long m = c[a] % n[a];
            w[a] = int(m < 0 ? m + n[a] : m);
        }
        return grid.get(w[0], w[1], w[2]) == 0;
    };
    for (int w = 0; w < walks; ++w) {
        double p[3];
        // Points outside the pores are thrown away and drawn again, which spreads the starts
        // evenly over the pore volume.
        for (;;) {
            for (int a = 0; a < 3; ++a)
                p[a] = randomUnit() * n[a];
            if (grid.get(int(p[0]), int(p[1]), int(p[2])) == 0)
                break;
        }
        const double start[3] = {p[0], p[1], p[2]};
        std::vector<std::array<double, 3>> points;
        std::vector<double> times;
        if (record) {
            points.push_back({p[0], p[1], p[2]});
            times.push_back(0.0);
        }
        double v[3];
        {
            // Box-Muller: two uniform numbers give two independent normal components, and the
            // third takes a pair of its own. Dividing by about 1.596 brings the mean speed to 1.
            const double r = std::sqrt(-2.0 * std::log(randomUnit()));
            const double phi = 2.0 * M_PI * randomUnit();
            v[0] = r * std::cos(phi) / walkSpeedScale;
            v[1] = r * std::sin(phi) / walkSpeedScale;
            const double r2 = std::sqrt(-2.0 * std::log(randomUnit()));
            v[2] = r2 * std::cos(2.0 * M_PI * randomUnit()) / walkSpeedScale;
        }
        double t = 0.0;
        double path = 0.0;
        while (travelTime > 0.0 && t < travelTime) {
            // One flight: planes q and cells c from the flight start p.
            double q[3];
            long long c[3];
            // Finds, per axis, the next plane in flight direction and the current cell. At p = 3.4
            // the plane is 4 or 3 and the cell 3 either way. At p = 4.0, as after a wall hit, a
            // positive speed gives cell 4 and plane 5, otherwise cell 3 and plane 3, so a molecule
            // sent back from a wall starts in the pore cell in front of it.
            for (int a = 0; a < 3; ++a) {
                const bool whole = p[a] == std::floor(p[a]);
                if (!whole) {
                    q[a] = v[a] > 0.0 ? std::ceil(p[a]) : std::floor(p[a]);
                    c[a] = (long long)std::floor(p[a]);
                } else if (v[a] > 0.0) {
                    q[a] = p[a] + 1.0;
                    c[a] = (long long)p[a];
                } else {
                    q[a] = p[a] - 1.0;
                    c[a] = (long long)p[a] - 1;
                }
            }
            const double remaining = travelTime - t;
            const double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            bool hit = false;
            // Steps from plane to plane. Crossing times are measured from the flight's start p,
            // which stays put until the flight ends, so rounding errors do not add up over the
            // cells.
            for (;;) {
                int axis = -1;
                double tau = 0.0;
                for (int a = 0; a < 3; ++a) {
                    // Avoids dividing by a speed near zero. If this skips all three axes, axis
                    // stays -1 and the flight uses up the remaining time.
                    if (std::abs(v[a]) < 1e-10)
                        continue;
                    const double ta = (q[a] - p[a]) / v[a];
                    // On a tie the later axis wins: p = (0.5, 0.5, 0.5) with v = (1, 1, 0) reaches
                    // both planes at 0.5; y is crossed first, x in the next round.
                    if (axis < 0 || ta <= tau) {
                        axis = a;
                        tau = ta;
                    }
                }
                if (axis < 0 || tau > remaining) {
                    for (int a = 0; a < 3; ++a)
                        p[a] += v[a] * remaining;
                    path += speed * remaining;
                    // Assigned, not added up, so rounding cannot leave a sliver of time for
                    // another flight.
                    t = travelTime;
                    break;
                }
                // From here on c is the cell behind the plane. If it is free, only the plane moves
                // on; if not, the flight ends at the plane.
                c[axis] += v[axis] > 0.0 ? 1 : -1;
                if (freeCell(c)) {
                    q[axis] += v[axis] > 0.0 ? 1.0 : -1.0;
                    continue;
                }
                for (int a = 0; a < 3; ++a)
                    p[a] += v[a] * tau;
                // The sum above may miss the plane by a rounding error. The next flight needs the
                // whole number to pick the pore side.
                p[axis] = q[axis];
                path += speed * tau;
                t += tau;
                ++sums.hits;
                hit = true;
                if (record) {
                    points.push_back({p[0], p[1], p[2]});
                    times.push_back(t);
                }
                // Cosine-law re-emission away from the wall.
                const double normal = std::sqrt(-(M_PI / 4.0) * std::log(randomUnit()));
                const double sign = v[axis] > 0.0 ? -1.0 : 1.0;
                const double r = std::sqrt(-2.0 * std::log(randomUnit()));
                const double phi = 2.0 * M_PI * randomUnit();
                // The normal part follows the flux-weighted Maxwellian, a Rayleigh distribution
                // with mean pi / 4 = 0.785; the tangential parts are normal as at the start. For
                // axis 1 the other two axes come out as 0 and 2.
                v[axis] = sign * normal;
                v[(axis + 2) % 3] = r * std::cos(phi) / walkSpeedScale;
                v[(axis + 1) % 3] = r * std::sin(phi) / walkSpeedScale;
                break;
            }
            if (!hit)
                break;
        }
        double d[3];
        for (int a = 0; a < 3; ++a)
            d[a] = p[a] - start[a];
        // Adds the products row by row: d = (2, -1, 0) adds 4, -2, 0, then -2, 1, 0, then three
        // zeros.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                sums.displacement[std::size_t(3 * i + j)] += d[i] * d[j];
        sums.path += path;
        // If the clock ran out right at a wall, or never started, the last two points are equal.
        if (record) {
            points.push_back({p[0], p[1], p[2]});
            times.push_back(t);
        }
        ProgressData::instance().setValue(w + 1);
        // A cancel drops the points of this walk, but its path, hits and displacement are already
        // in the sums, so callers have to look at the flag before using them.
        if (isProgressCancelled()) {
            sums.cancelled = true;
            return sums;
        }
        if (record) {
            sums.points.push_back(std::move(points));
            sums.times.push_back(std::move(times));
        }
    }
    return sums;
}

// Writes one row per molecule, then one row per point. The header with row counts and column types
// goes first, so it has to match the writes below exactly. The file name is relative, and run
// makes the result folder current beforehand.
void FreeMolDiffCmd::writeTrajectories(const WalkSums& sums, double voxelLength) const
{
    const VG& grid = *TS::instance().getVG();
    // A walk with 3 hits counts 5 rows: start, hits and end.
    std::uint64_t rows = 0;
    for (const auto& walk : sums.points)
        rows += walk.size();
    SettingsMap header;
    header.put(QStringLiteral("NumberOfArrays"), 2);
    header.put(QStringLiteral("NamesOfArrays"), QStringLiteral("ParticleTypes,ParticleTrajectories"));
    header.put(QStringLiteral("Array1:NumberOfColumns"), 2);
    header.put(QStringLiteral("Array1:NumberOfRows"), static_cast<unsigned long long>(sums.points.size()));
    header.put(QStringLiteral("Array1:ColumnNames"), QStringLiteral("ID,Type"));
    header.put(QStringLiteral("Array1:Types"), QStringLiteral("int32,int32"));
    header.put(QStringLiteral("Array1:Units"), QStringLiteral("1,1"));
    header.put(QStringLiteral("Array2:NumberOfColumns"), 6);
    header.put(QStringLiteral("Array2:NumberOfRows"), static_cast<unsigned long long>(rows));
    header.put(QStringLiteral("Array2:ColumnNames"), QStringLiteral("ID,Position X,Position Y,Position Z,Time,Status"));
    header.put(QStringLiteral("Array2:Types"), QStringLiteral("int32,double,double,double,double,int32"));
    header.put(QStringLiteral("Array2:Units"), QStringLiteral("1,m,m,m,s,1"));
    header.put(QStringLiteral("Info:NumberOfParticleTypes"), 1);
    // The domain's side lengths, which may be given apart from the counts.
    double side = std::min({grid.nx(), grid.ny(), grid.nz()}) * voxelLength;
    if (const Domain* domain = TS::instance().getDomain()) {
        const Vec3<double> lengths = domain->lengths();
        side = std::min({lengths.x, lengths.y, lengths.z});
    }
    // A shortest side of 1e-4 m gives a radius of 2.5e-7 m.
    header.put(QStringLiteral("Info:ParticleType1:Radius"), side / 400.0);
    header.put(QStringLiteral("Info:ParticleType1:Density"), 1);
    header.put(QStringLiteral("Info:ParticleType1:Probability"), 1);
    header.put(QStringLiteral("Info:ParticleType1:Material"), 4);
    header.put(QStringLiteral("Info:ParticleType1:AdhesionModel"), QStringLiteral("SIEVING"));
    header.put(QStringLiteral("Info:ParticleType1:Restitutions"),
               QStringLiteral("0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0"));
    const QString path = QStringLiteral("trajectories.tpt");
    TufFile tuf(path);
    tuf.setHeaderLength(1024);
    tuf.setHeader(header);
    std::FILE* out = tuf.openTyped(TufFile::writeMode, "TPT1");
    if (!out)
        throw CmdError(QString::fromStdString(tuf.getErrorMessage()));
    for (std::int32_t w = 0; w < std::int32_t(sums.points.size()); ++w) {
        writeRaw(out, w);
        writeRaw(out, std::int32_t(0));
    }
    // Each row takes 40 bytes, an int32, four doubles and an int32, with no padding because the
    // values are written one at a time. Positions become metres here.
    for (std::int32_t w = 0; w < std::int32_t(sums.points.size()); ++w)
        for (std::size_t k = 0; k < sums.points[std::size_t(w)].size(); ++k) {
            writeRaw(out, w);
            for (double x : sums.points[std::size_t(w)][k])
                writeRaw(out, x * voxelLength);
            writeRaw(out, sums.times[std::size_t(w)][k]);
            writeRaw(out, std::int32_t(1));
        }
    if (!tuf.close())
        throw CmdError(QString::fromStdString(tuf.getErrorMessage()));
}

bool FreeMolDiffCmd::run()
{
    TS& core = TS::instance();
    const VG* structure = core.getVG();
    if (!structure)
        return false;
    // Seeding on every run makes a repeat follow the same walks, whatever was drawn before.
    seedRandom(std::uint64_t(randomSeed));
    QDir::setCurrent(getResultFolder());
    saveResultStructure();
    std::unique_ptr<VG> own;
    const VG* grid = structure;
    // walk takes 0 as pore, so the structure serves directly only if 0 is the sole fluid ID.
    // Otherwise a copy is made: with fluid IDs 0 and 3 both become 0 and the others 1. own keeps
    // the copy alive until run returns.
    if (!(fluidIDs.size() == 1 && fluidIDs[0] == 0)) {
        own = std::make_unique<VG>();
        own->resize(structure->nx(), structure->ny(), structure->nz());
        std::array<bool, 16> fluid{};
        for (int id : fluidIDs)
            fluid[std::size_t(id)] = true;
        for (int z = 0; z < structure->nz(); ++z)
            for (int y = 0; y < structure->ny(); ++y)
                for (int x = 0; x < structure->nx(); ++x)
                    own->set(x, y, z, fluid[structure->get(x, y, z) & 15u] ? 0 : 1);
        own->gatherStatistics();
        grid = own.get();
    }
    const double h = core.getVoxelLength();
    // At a mean speed of 1 voxel per time unit, 1e-4 m and voxels of 1e-6 m give a time of 100.
    const double travelTime = travelDistance / h;
    WalkSums sums;
    {
        ProgressScope level(QStringLiteral("Calculating random walks"), numberOfWalks);
        sums = walk(*grid, numberOfWalks, travelTime, trajectoriesFile);
    }
    if (sums.cancelled) {
        m_errorMessage = QStringLiteral("Canceled.");
        return false;
    }
    if (trajectoriesFile)
        writeTrajectories(sums, h);

    const double walks = double(numberOfWalks);
    // Counted on the grid that was walked, so all chosen fluid IDs add to the porosity.
    std::uint64_t pore = 0;
    for (int z = 0; z < grid->nz(); ++z)
        for (int y = 0; y < grid->ny(); ++y)
            for (int x = 0; x < grid->nx(); ++x)
                pore += grid->get(x, y, z) == 0 ? 1 : 0;
    const double porosity = double(pore) / (double(grid->nx()) * grid->ny() * grid->nz());
    // No walk, no travel or no wall hit leaves the averages undefined: they
    // are reported as unknown, never as NaN.
    const double meanPath = numberOfWalks > 0 ? sums.path * h / walks : 0.0;
    const double meanHits = numberOfWalks > 0 ? double(sums.hits) / walks : 0.0;
    // Without walks or travel time there are no hits either, so this one test keeps the divisions
    // below from being evaluated with a zero.
    const bool known = sums.hits > 0;
    const double lambda = known ? meanPath / meanHits : 0.0;
    // Einstein relation, mean square over twice the time, times porosity, divided by the Knudsen
    // value speed * lambda / 3; the speed cancels out. A mean square of 200 voxels^2, h = 1e-6 m,
    // porosity 0.5, travelTime 100 and lambda = 1e-5 m give 0.15.
    std::array<double, 9> d{};
    for (std::size_t i = 0; i < 9; ++i)
        d[i] = known ? sums.displacement[i] * h * h / walks * 3.0 * porosity / travelTime * 0.5 / lambda / h : 0.0;

    SettingsMap results;
    for (std::size_t i = 0; i < 9; ++i)
        results.put(QStringLiteral("Diffusivity%1%2").arg(i / 3 + 1).arg(i % 3 + 1), d[i], QStringLiteral("1"));
    std::array<double, 3> kappa{};
    // Entries 0, 4 and 8 form the diagonal. A value of 0.15 at porosity 0.5 gives a factor of
    // 3.333 and a tortuosity of 1.826. Without a positive value both keys are left out, whereas
    // the nine diffusivities are stored in any case.
    for (std::size_t a = 0; a < 3; ++a) {
        const double dd = d[4 * a];
        kappa[a] = dd > 0.0 ? porosity / dd : 0.0;
        if (dd > 0.0) {
            results.put(QStringLiteral("GeometricTortuosity") + QLatin1String(walkAxes[a]), std::sqrt(kappa[a]),
                        QStringLiteral("1"));
            results.put(QStringLiteral("TortuosityFactor") + QLatin1String(walkAxes[a]), kappa[a], QStringLiteral("1"));
        }
    }
    if (known)
        results.put(QStringLiteral("CharacteristicLength"), lambda, QStringLiteral("m"));

    const auto orUnknown = [&](bool ok, const QString& text) { return ok ? text : QStringLiteral("unknown"); };
    QString text = QStringLiteral("<br>Number of hits with wall (average per walk):  %1 <br>\n").arg(meanHits);
    text += QStringLiteral("Distance traveled (average per walk):     %1 <br>\n").arg(lengthToHtml(meanPath));
    text += QStringLiteral("<br>Characteristic length (distance/hits): %1 <br>\n")
                .arg(orUnknown(known, lengthToHtml(lambda)));
    // Shown in percent, so 0.15 appears as 15.
    QStringList cells;
    for (double v : d)
        cells << orUnknown(known, QString::number(v * 100.0, 'g', 6));
    text += QStringLiteral("<h3> Effective Diffusivity [%] </h3> \n") + makeHtmlTable(3, 3, cells, false, 1, 5);
    text += QStringLiteral("Remark: these values are dependent on the definition of the char. length<br>\n");
    QStringList factors;
    for (std::size_t a = 0; a < 3; ++a)
        factors << QLatin1String(walkAxes[a]) + QStringLiteral(" Direction")
                << orUnknown(d[4 * a] > 0.0, QString::number(kappa[a], 'g', 6));
    text += QStringLiteral("<h3>Knudsen tortuosity factors </h3>\n") + makeHtmlTable(3, 2, factors, false, 1, 5);
    return writeResultFile(results, text);
}

}  // namespace tessaro
