/*
 * Runs the external Fluent program on a voxel structure and turns its output into results.
 * Solver::runFluent writes the structure and the journal, starts the program and then parses the
 * ".out" report according to the mode. A flow report leads on to importFieldData, which reads the
 * exported cell values from ".dat" and passes them to writeVelocityFile for the ".vap" file. The
 * steps share baseName for their file names, and the report's pressure drop must be known before
 * the field is imported.
 */
#include "solverrun/solvers/FluentSolver.h"

#include "app/commands/CmdError.h"
#include "structure/voxelizer/StructureHost.h"
#include "core/TSTufLib/TufFile.h"
#include "solverrun/process/ScriptManager.h"
#include "structure/files/VolumeFileFluent.h"
#include "structure/grid/VG.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

const QString volumeWeighted = QStringLiteral("Volume-Weighted Average");
// A report containing this line uses the older layout, where each number directly follows
// oldAverage. In the other layout the number comes after "Net", some way behind volumeWeighted.
const QString oldJournal = QStringLiteral("The Journalfile is for Fluent 6.2");
const QString oldAverage = QStringLiteral("Volume-weighted average =");

// The whole first word has to be a number: "12.5 m/s" gives 12.5, but "12.5m/s" gives 0. Since
// empty or unreadable text also gives 0, callers cannot tell a missing value from a real zero.
double firstNumber(const QString& text)
{
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = words.first().toDouble(&ok);
    return ok ? value : 0.0;
}

// The first number after the first marker in part; 0 without the marker.
double valueAfter(const QString& part, const QString& marker)
{
    // Line breaks and runs of blanks become single blanks, so a marker matches across them; the
    // marker itself must be spelled with single blanks.
    const QString collapsed = part.simplified();
    const qsizetype at = collapsed.indexOf(marker);
    if (at < 0)
        return 0.0;
    return firstNumber(collapsed.mid(at + marker.size()));
}

}  // namespace

FluentSolver::FluentSolver(int mode_)
    : mode(mode_)
{
    // Takes the voxel length as it is at construction. A later change of voxelLength does not
    // reach boxelLength, which is read here only when anisotropicVoxels is set.
    FlowSolver::boxelLength = {voxelLength, voxelLength, voxelLength};
}

FluentSolver::~FluentSolver() = default;

// The name has no folder added, so a relative baseName depends on the current directory, which
// runFluent sets to the project folder.
QString FluentSolver::readReport() const
{
    const QString name = baseName + QStringLiteral(".out");
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw CmdError(QStringLiteral("Could not open results file \"") + name + QStringLiteral("\" for reading."));
    return QString::fromLocal8Bit(file.readAll());
}

// Accepts three layouts. Six averages, old or new, hold the three mean velocities followed by the
// three permeabilities. Three averages hold the velocities alone, and the permeabilities are then
// derived from the pressure gradient and the domain lengths in the report.
void FluentSolver::readFlowReport()
{
    const QString text = readReport();
    std::array<double, 6> r{};
    double gradient = 0.0;
    std::array<double, 3> lengths{};
    bool threeValues = false;
    const qsizetype count = text.count(volumeWeighted);
    if (!text.contains(oldJournal) && count >= 3) {
        // Splitting at the marker leaves the text before its first occurrence in parts[0], so the
        // values start at parts[1].
        const QStringList parts = text.split(volumeWeighted);
        if (count == 6) {
            for (int i = 1; i <= 6; ++i)
                r[static_cast<std::size_t>(i - 1)] = valueAfter(parts[i], QStringLiteral("Net"));
        } else if (count == 3) {
            threeValues = true;
            for (int i = 1; i <= 3; ++i)
                r[static_cast<std::size_t>(i - 1)] = valueAfter(parts[i], QStringLiteral("Net"));
            const QString before = text.section(QStringLiteral(";### output results"), 0, 0).simplified();
            // The gradient is found by position: the sixth blank-separated word within the last 76
            // characters before the output section. Any change to the journal text just ahead of
            // that section can shift it.
            const QStringList words = before.right(76).split(QLatin1Char(' '));
            gradient = words.size() > 5 ? firstNumber(words[5]) : 0.0;
            static const char* const markers[3] = {"(display length_x)", "(display length_y)", "(display length_z)"};
            for (int i = 0; i < 3; ++i) {
                const QString marker = QString::fromLatin1(markers[i]);
                const qsizetype at = text.indexOf(marker);
                lengths[static_cast<std::size_t>(i)] = at < 0 ? 0.0 : firstNumber(text.mid(at + marker.size()));
            }
        }
    } else {
        // The old layout needs both its journal line and exactly six averages; anything else is
        // rejected before a result field changes.
        if (!text.contains(oldJournal) || text.count(oldAverage) != 6)
            throw CmdError(QStringLiteral("The results file \"") + baseName + QStringLiteral(".out\" is not valid."));
        const QStringList parts = text.split(oldAverage);
        for (int i = 1; i <= 6; ++i)
            r[static_cast<std::size_t>(i - 1)] = firstNumber(parts[i]);
    }

    // A direction outside 0..2 is moved to the nearest axis, which keeps the array accesses below
    // in range.
    const std::size_t d = static_cast<std::size_t>(std::clamp(flowDirection, 0, 2));
    const double mu = viscosity;
    FlowSolver::meanVelocity = {r[0], r[1], r[2]};
    if (!threeValues) {
        permeability = {r[3], r[4], r[5]};
        pressureDifferenceResult = prescribedPressureDifference;
    } else {
        // Pressure falls along the flow, so the gradient is negative and the drop positive: -20
        // Pa/m over 0.001 m gives 0.02 Pa.
        double dp = -gradient * lengths[d];
        // A zero velocity leaves nothing to rescale.
        if (meanVelocity[d] != prescribedMeanVelocity && meanVelocity[d] != 0.0) {
            // Velocity and pressure drop are scaled by one factor, which leaves their ratio, and
            // so the permeability, unchanged. With 0.02 m/s computed and 0.01 prescribed, f is 0.5
            // and a drop of 0.02 Pa becomes 0.01.
            const double f = prescribedMeanVelocity / meanVelocity[d];
            for (double& u : meanVelocity)
                u *= f;
            dp *= f;
        }
        pressureDifferenceResult = dp;
        // Darcy's law, k = u * mu / (dp / L), with the drop along the flow axis used for all three
        // velocity components. For u = 0.01, mu = 1.84e-5, dp = 0.02 and L = 0.001 this gives
        // 1.84e-7 / 20 = 9.2e-9 m^2.
        for (std::size_t i = 0; i < 3; ++i)
            permeability[i] = meanVelocity[i] * mu / (dp / lengths[d]);
    }
    flowResistivity = mu / permeability[d];
    // Has to come after pressureDifferenceResult is set, because the import adds that drop to the
    // cell pressures.
    importFieldData();
}

void FluentSolver::readConductivityReport()
{
    const QString text = readReport();
    if (!text.contains(QLatin1String("vol-avg")))
        throw CmdError(QStringLiteral("The results file \"") + baseName + QStringLiteral(".out\" is not valid."));
    // The check above guarantees that element 1 exists. The search ends at the next "vol-avg", and
    // a section without "Net" gives 0, not an exception.
    conductivityResult = valueAfter(text.split(QStringLiteral("vol-avg"))[1], QStringLiteral("Net"));
}

// Places each row by its coordinates, so the rows may come in any order. The structure must be
// set, and its size plus the periodic option must match the export exactly.
void FluentSolver::importFieldData()
{
    const QString name = baseName + QStringLiteral(".dat");
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw FileOpenError(QStringLiteral("Could not open file '") + name + QStringLiteral("'."));
    const VG& grid = *structure;
    // With periodic set, a 100 x 100 x 100 structure is read as 101 x 101 x 101 cells. The added
    // layer is needed to take in every row but is not written out again.
    const int extra = periodic ? 1 : 0;
    const std::int64_t nx = grid.nx(), ny = grid.ny(), nz = grid.nz();
    const std::int64_t cx = nx + extra, cy = ny + extra, cz = nz + extra;
    const std::size_t cells = static_cast<std::size_t>(cx * cy * cz);
    std::vector<double> u(cells, 0.0), v(cells, 0.0), w(cells, 0.0), p(cells, 0.0);
    const QString sizeError = QStringLiteral("The size of geometry in ") + baseName + QStringLiteral(".dat is not right. \n");
    const std::array<double, 3> h =
        FlowSolver::anisotropicVoxels ? FlowSolver::boxelLength : std::array<double, 3>{voxelLength, voxelLength, voxelLength};

    QTextStream in(&file);
    // The first line is the column header.
    in.readLine();
    for (std::size_t line = 0; line < cells; ++line) {
        // Past the end of the file readLine returns an empty text with too few columns, so a file
        // with missing rows ends in the size error too.
        const QStringList columns = in.readLine().split(QLatin1Char(','));
        if (columns.size() < 8)
            throw CmdError(sizeError);
        std::array<std::int64_t, 3> c{};
        // Columns 1 to 3 are cell centres, (c + 0.5) * h: 3.5e-6 at h = 1e-6 gives index 3.
        // Rounding absorbs the limited precision of the printed numbers. A coordinate that cannot
        // be read counts as 0, gives -0.5 and rounds to -1, which the range check rejects.
        for (std::size_t a = 0; a < 3; ++a)
            c[a] = std::llround(columns[static_cast<int>(a) + 1].toDouble() / h[a] - 0.5);
        if (c[0] < 0 || c[0] >= cx || c[1] < 0 || c[1] >= cy || c[2] < 0 || c[2] >= cz)
            throw CmdError(sizeError);
        // x runs fastest, with the enlarged sizes cx and cy as strides. The loops below and in
        // writeVelocityFile must use the same formula.
        const std::size_t index = static_cast<std::size_t>((c[2] * cy + c[1]) * cx + c[0]);
        p[index] = columns[4].toDouble();
        u[index] = columns[5].toDouble();
        v[index] = columns[6].toDouble();
        w[index] = columns[7].toDouble();
    }
    // Blank text after the last row is accepted; further rows mean that the export belongs to a
    // larger grid.
    if (!in.readAll().trimmed().isEmpty())
        throw CmdError(sizeError);

    const int d = flowDirection;
    const std::array<std::int64_t, 3> n{nx, ny, nz};
    for (std::int64_t k = 0; k < nz; ++k)
        for (std::int64_t j = 0; j < ny; ++j)
            for (std::int64_t i = 0; i < nx; ++i) {
                const std::size_t index = static_cast<std::size_t>((k * cy + j) * cx + i);
                // Voxels with a non-zero ID carry no flow, so whatever was exported for them is
                // replaced by zeros.
                if (grid.get(static_cast<int>(i), static_cast<int>(j), static_cast<int>(k)) != 0) {
                    u[index] = v[index] = w[index] = p[index] = 0.0;
                    continue;
                }
                double offset = 0.0;
                if (d >= 0 && d <= 2) {
                    const std::array<std::int64_t, 3> position{i, j, k};
                    const double extent = static_cast<double>(n[static_cast<std::size_t>(d)]);
                    // Adds a linear pressure drop along the flow axis that reaches 0 in the last
                    // cell. For 4 cells and 0.02 Pa, cell 0 gets 0.02 / 4 * 3 = 0.015 and cell 3
                    // gets 0.
                    offset = pressureDifferenceResult / extent
                             * (extent - static_cast<double>(position[static_cast<std::size_t>(d)]) - 1.0);
                }
                p[index] += offset;
            }
    writeVelocityFile(u, v, w, p);
}

// The arrays must have the layout built by importFieldData, including the extra periodic layer.
// The header describes two images, and the binary data follows in that order: first all velocity
// vectors, then all pressures.
void FluentSolver::writeVelocityFile(const std::vector<double>& u, const std::vector<double>& v,
                                     const std::vector<double>& w, const std::vector<double>& p)
{
    static const char* const directions[3] = {"LeftToRightX", "FrontToBackY", "BottomToTopZ"};
    const VG& grid = *structure;
    const QString name = baseName + QStringLiteral(".vap");
    TufFile file(name);
    file.setVersion("VAP1");
    const QDateTime now = QDateTime::currentDateTime();
    file.put("DateOfCreation", (now.toString(QStringLiteral("dd.MM.yy")) + QStringLiteral("  ")
                                + now.toString(QStringLiteral("hh:mm:ss")))
                                   .toStdString());
    file.put("NameOfCreator", "ExportFluent");
    file.put("Nx", static_cast<std::int32_t>(grid.nx()));
    file.put("Ny", static_cast<std::int32_t>(grid.ny()));
    file.put("Nz", static_cast<std::int32_t>(grid.nz()));
    file.put("FlowDirection", directions[std::clamp(flowDirection, 0, 2)]);
    const QString h = QString::number(voxelLength, 'g', 6);
    file.put("VoxelLength", (h + QLatin1Char(',') + h + QLatin1Char(',') + h).toStdString());
    file.put("NumberOfImages", "2");
    file.put("NamesOfImages", "Velocity,Pressure");
    file.put("EntriesOfImages", "3,1");
    file.put("Image1:Names", "VelocityX,VelocityY,VelocityZ");
    file.put("Image1:Meaning", "vector");
    file.put("Image1:Types", "double,double,double");
    file.put("Image1:Grids", "center,center,center");
    file.put("Image1:Units", "m/s,m/s,m/s");
    file.put("Image2:Names", "Pressure");
    file.put("Image2:Types", "double");
    file.put("Image2:Grids", "center");
    file.put("Image2:Units", "Pa");
    std::FILE* stream = file.openTyped(TufFile::writeMode, "VAP1");
    if (!stream)
        throw FileOpenError(QStringLiteral("Could not open file '") + name + QStringLiteral("'."));

    const int extra = periodic ? 1 : 0;
    const std::int64_t cx = grid.nx() + extra, cy = grid.ny() + extra;
    // Visits just the cells of the structure, x fastest, while stepping through the arrays with
    // the enlarged strides. Both images go through it, so their cells come in the same order.
    const auto each = [&](const auto& write) {
        for (std::int64_t k = 0; k < grid.nz(); ++k)
            for (std::int64_t j = 0; j < grid.ny(); ++j)
                for (std::int64_t i = 0; i < grid.nx(); ++i)
                    write(static_cast<std::size_t>((k * cy + j) * cx + i));
    };
    each([&](std::size_t index) {
        // The three components of a cell are stored side by side, matching the "3,1" entries of
        // the header.
        const double velocity[3] = {u[index], v[index], w[index]};
        std::fwrite(velocity, sizeof(double), 3, stream);
    });
    each([&](std::size_t index) { std::fwrite(&p[index], sizeof(double), 1, stream); });
    if (!file.close())
        throw FileOpenError(QStringLiteral("Could not open file '") + name + QStringLiteral("'."));
}

void Solver::runFluent(FluentSolver& solver)
{
    // Changes the directory of the whole process, and it stays changed after the return. It comes
    // first because the file names below may be relative to the project folder.
    QDir::setCurrent(solver.projectFolder);
    if (!solver.structure)
        throw CmdError(QStringLiteral("No structure loaded."));
    writeStructureFile(solver, *solver.structure, solver.baseName, solver.materials);
    const std::array<double, 3> h = solver.FlowSolver::anisotropicVoxels
                                        ? solver.FlowSolver::boxelLength
                                        : std::array<double, 3>{solver.voxelLength, solver.voxelLength,
                                                                solver.voxelLength};

    // The flag selects a heat journal for a non-zero mode and a flow journal for mode 0.
    VolumeFileFluent journal(solver.baseName + QStringLiteral(".jou"), solver.mode != 0);
    VolumeFileFluent::Options options;
    options.versionIndex = solver.programVersion;
    options.neutral = solver.writeNeutral;
    options.binary = solver.writeBinary;
    options.solverType = solver.solverType;
    options.flowAxis = solver.flowDirection;
    options.periodic = solver.periodic;
    options.pressureDifference = solver.prescribedPressureDifference;
    options.meanVelocity = solver.prescribedMeanVelocity;
    options.pressureDriven = solver.pressureGiven;
    options.accuracy = solver.accuracy;
    options.maxIterations = solver.maxSteps;
    options.fluidDensity = solver.density;
    options.fluidViscosity = solver.viscosity;
    options.hx = h[0];
    options.hy = h[1];
    options.hz = h[2];
    options.heatAxis = solver.heatDirection;
    options.conductivities = solver.conductivities;
    journal.setOptions(options);
    if (!journal.writeStructure(*solver.structure, 1.0))
        throw CmdError(journal.errorText());

    // The program gets the journal just written and the name of the report, the same ".out" that
    // readReport opens afterwards.
    ScriptManager manager({QStringLiteral("local"), QStringLiteral("fluent"), solver.baseName + QStringLiteral(".jou"),
                           solver.baseName + QStringLiteral(".out")});
    manager.setModuleName(QStringLiteral("Fluent"));
    QElapsedTimer clock;
    clock.start();
    const bool ok = manager.run();
    // Stored before the success check, so a failed run also leaves its run time behind.
    solver.runTimeMs = static_cast<int>(clock.elapsed());
    if (!ok)
        throw CmdError(manager.getErrorMessage());
    // Heat runs end with the conductivity; the ".dat" import and the velocity file belong to flow
    // runs.
    if (solver.mode != 0)
        solver.readConductivityReport();
    else
        solver.readFlowReport();
}

}  // namespace tessaro
