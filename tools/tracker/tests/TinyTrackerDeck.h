#pragma once

// A tiny tracking case for the program tests of both tracker builds: a
// channel along z with a uniform flow (a VAP1 file), optionally a solid layer
// across it that the flow field ignores, particles released with the fluid
// on the inlet plane, and the deck that runs them. Written by the system's own writers, read back by the
// desktop reader.

#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageWriter.h"
#include "core/TSTufLib/TufStructArray.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "modules/particles/ParticleFile.h"
#include "modules/particles/ParticleSimulationInput.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "tools/tracker/ParticlePositionRow.h"

#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tessaro::tracker::tinydeck {

struct Options
{
    int nx = 6;
    int ny = 6;
    int nz = 24;
    double voxelLength = 1e-5;
    float flowSpeed = 0.0625f;  // m/s along z, exact in float
    float crossSpeed = 0.0f;    // m/s along y
    // A solid layer across the channel at this z (none when negative).
    int wallAt = -1;
    int particles = 18;
    int processes = 1;
    int threads = 2;
    // Trajectory points every 1e-4 s besides each run's ends.
    bool fixedTimeSamples = true;
    // The collision model of material 1 and its library.
    CollisionModel wallModel = CollisionModel::Caught;
    QString wallLibrary;
    // Material 1 porous instead of solid: each real particle passes one
    // voxel length of it with probability 0.5.
    bool porousWall = false;
    int multiplicity = 1;
};

inline void writeStructure(const std::filesystem::path& path, const Options& o)
{
    VG grid;
    grid.resize(o.nx, o.ny, o.nz);
    if (o.wallAt >= 0)
        for (int y = 0; y < o.ny; ++y)
            for (int x = 0; x < o.nx; ++x)
                grid.set(x, y, o.wallAt, 1);
    VolumeFileTST file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.writeStructure(grid, o.voxelLength));
}

inline void writeFlow(const std::filesystem::path& path, const Options& o)
{
    const std::size_t cells = static_cast<std::size_t>(o.nx) * o.ny * o.nz;
    std::vector<float> velocity(3 * cells, 0.0f);
    for (std::size_t c = 0; c < cells; ++c) {
        velocity[3 * c + 1] = o.crossSpeed;
        velocity[3 * c + 2] = o.flowSpeed;
    }
    TufFile f(path.string());
    f.setHeaderLength(4096);
    ASSERT_NE(f.openTyped(TufFile::writeMode, "VAP1"), nullptr) << f.getErrorMessage();
    TufStructArray v(3 * sizeof(float));
    v.addField<float>("VelocityX", "m/s");
    v.addField<float>("VelocityY", "m/s");
    v.addField<float>("VelocityZ", "m/s");
    auto w = f.makeImageWriter("Velocity", {v}, o.nx, o.ny, o.nz, {"center", "center", "center"}, true);
    w->write(cells, {velocity.data()});
    w->updateFileHeader();
    ASSERT_TRUE(f.close()) << f.getErrorMessage();
}

// Particles spread over the inlet plane, released with the fluid (status
// −1): each moves on a straight line along z.
inline void writeParticles(const std::filesystem::path& path, const Options& o)
{
    ParticleFile file(QString::fromStdString(path.string()));
    file.open(ParticleFile::writeMode, true);
    for (int i = 0; i < o.particles; ++i) {
        ParticleRecord record{};
        record.id = i + 1;
        record.type = 0;
        record.position[0] = (0.5 + (i % o.nx)) * o.voxelLength;
        record.position[1] = (0.5 + ((i / o.nx) % o.ny)) * o.voxelLength;
        record.position[2] = 0.5 * o.voxelLength;
        record.status = -1;
        record.multiplicity = o.multiplicity;
        file.writeParticle(record);
    }
    file.close();
}

// Writes the case into folder and returns the deck's path.
inline std::filesystem::path writeCase(const std::filesystem::path& folder, const Options& o)
{
    std::filesystem::create_directories(folder);
    writeStructure(folder / "structure.tst", o);
    writeFlow(folder / "flow.vap", o);
    writeParticles(folder / "initial.tpp", o);

    ParticleSimulationInput in;
    in.voxelLength = o.voxelLength;
    in.flowDirection = 2;
    in.fluidDensity = 1.2;
    in.kinematicViscosity = 1.5e-5;
    in.temperature = 293.0;
    in.materials[1].makeSolid(QStringLiteral("Fibre"));
    in.storeCollisions = true;
    in.storeTrajectories = true;
    in.writeAtFixedTimes = o.fixedTimeSamples;
    in.timeStep = 1e-4;
    in.maximalNumberOfTimeSteps = 100000;
    in.geometryFileName = QStringLiteral("structure.tst");
    in.momentsFileName = QStringLiteral("flow.vap");
    in.initialParticlesFileName = QStringLiteral("initial.tpp");
    in.particlesFileName = QStringLiteral("TrackerFinalParticles.tpp");
    in.trajectoriesFileName = QStringLiteral("Trajectories.tpt");
    in.collisionsFileName = QStringLiteral("CollisionCount.dci");
    in.projectDirectory = QString::fromStdString(std::filesystem::absolute(folder).string());
    in.numberOfProcesses = o.processes;
    in.numberOfThreads = o.threads;
    in.randomSeed = 7;
    in.distribution.radiusMode = ParticleVarMode::PerType;
    in.distribution.diffusivityMode = ParticleVarMode::Calculated;
    ParticleType type;
    type.probability = 1.0;
    type.radius = 1e-6;
    type.collisionRadius = 1e-6;
    type.depositionRadius = 1e-6;
    type.density = 1000.0;
    in.distribution.types = {type};
    in.distribution.materialIDs = {1};
    in.distribution.collisionModel[1] = o.wallModel;
    in.distribution.collisionUDFFile[1] = o.wallLibrary;
    if (o.porousWall) {
        in.materials[1].setManualPorous();
        in.usePassThroughModel = true;
        in.distribution.passThroughModel[1] = PassThroughModel::ConstEfficiency;
        in.distribution.types[0].passThroughModel[1] = PassThroughModel::ConstEfficiency;
        in.distribution.types[0].passThroughParameters[1] = {o.voxelLength, 0.5};
    }

    SettingsMap map;
    in.write(map);
    const std::filesystem::path deck = folder / "tracker.pde";
    EXPECT_TRUE(map.writeFile(QString::fromStdString(deck.string()), true, false));
    return deck;
}

// Gives a key of a written deck another value ("Block:Key" for a key in a
// block); the rest of the deck stays as it was.
inline void setDeckValue(const std::filesystem::path& deck, const QString& key, const QString& value)
{
    SettingsMap map;
    const QString name = QString::fromStdString(deck.string());
    ASSERT_TRUE(map.readFile(name, true)) << map.errorText().toStdString();
    map.put(key, value);
    ASSERT_TRUE(map.writeFile(name, true, false));
}

struct ProgramRun
{
    int exitCode = -1;
    std::string output;
};

inline ProgramRun run(const QString& program, const QStringList& arguments, const std::filesystem::path& folder,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    ProgramRun result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAll().toStdString();
    return result;
}

// Runs the case of 2,000 particles with its run folder on a small file
// system of its own (a private mount, where the machine allows one): the new
// result fits beside the previous one, but not its sort as well. command is
// the program with its leading arguments; the deck's path follows them.
// Leaves the result as "after.tpp", the run folder's listing as
// "listing.txt" and the error file beside the deck; exit code 77 (or -1):
// no such mount here.
struct FullDiskRun
{
    ProgramRun run;
    std::string previous;  // the bytes of the previous result
};
inline FullDiskRun runOnAFullDisk(const std::filesystem::path& folder, Options options, const QStringList& command,
                                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    namespace fs = std::filesystem;
    options.particles = 2000;
    const fs::path deck = writeCase(folder, options);
    const fs::path runFolder = folder / "run";
    fs::create_directories(runFolder);
    for (const char* key : {"GeometryFileName", "MomentsFileName", "InitialParticlesFileName"}) {
        SettingsMap map;
        EXPECT_TRUE(map.readFile(QString::fromStdString(deck.string()), true));
        const fs::path input = folder / map.getString(key).toStdString();
        setDeckValue(deck, QString::fromUtf8(key), QString::fromStdString(input.string()));
    }
    setDeckValue(deck, "ProjectDirectory", QString::fromStdString(runFolder.string()));
    setDeckValue(deck, "StoreTrajectories", "false");
    setDeckValue(deck, "StoreCollisions", "false");
    setDeckValue(deck, "MaximalNumberOfTimeSteps", "1");
    // The previous result: another, smaller particle file.
    Options previous;
    previous.particles = 5;
    writeParticles(folder / "previous.tpp", previous);
    FullDiskRun result;
    result.previous = testing::readFile(folder / "previous.tpp");
    // Room for the old file, the new unsorted one (2000 rows of 80 bytes and
    // its header) and the log, but not for the sort's run and copy as well.
    const std::size_t rowsBytes = 2000 * sizeof(ParticlePositionRowNoNormal);
    const std::size_t room = (result.previous.size() + 2 * rowsBytes + 64 * 1024) / 4096 * 4096;

    const std::string script =
        "run=$1; folder=$2; shift 2\n"
        "mount -t tmpfs -o size=" + std::to_string(room) + " tmpfs \"$run\" 2>/dev/null || exit 77\n"
        "cp \"$folder/previous.tpp\" \"$run/TrackerFinalParticles.tpp\" && cd \"$run\" || exit 78\n"
        "\"$@\" \"$folder/tracker.pde\"\nrc=$?\n"
        "cp \"$run/TrackerFinalParticles.tpp\" \"$folder/after.tpp\"; cp \"$run/error.txt\" \"$folder/error.txt\"\n"
        "ls -a \"$run\" > \"$folder/listing.txt\"\nexit $rc\n";
    // Root mounts in a mount namespace of its own; anyone else needs a user
    // namespace for it.
    QStringList arguments;
    if (::geteuid() != 0)
        arguments << QStringLiteral("--user") << QStringLiteral("--map-root-user");
    arguments << QStringLiteral("--mount") << QStringLiteral("sh") << QStringLiteral("-c")
              << QString::fromStdString(script) << QStringLiteral("sh") << QString::fromStdString(runFolder.string())
              << QString::fromStdString(folder.string()) << command;
    result.run = run(QStringLiteral("unshare"), arguments, folder, environment);
    return result;
}

// Starts the program, writes a "stop" file into folder once the tracking
// loop has begun (its log says so) and waits for the end. Needs a case long
// enough that the loop is still running then.
inline ProgramRun runAndStop(const QString& program, const QStringList& arguments, const std::filesystem::path& folder,
                             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    bool started = false;
    for (int wait = 0; wait < 1200 && !started; ++wait) {
        if (process.waitForFinished(50))
            break;
        started = testing::readFile(folder / "Tracker.log").find("now starting the simulation") != std::string::npos;
    }
    EXPECT_TRUE(started) << "the tracking loop did not begin";
    if (started)
        testing::writeFile(folder / "stop", "");
    EXPECT_TRUE(process.waitForFinished(120000));
    ProgramRun result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAll().toStdString();
    return result;
}

inline std::vector<ParticleRecord> readParticles(const std::filesystem::path& path)
{
    ParticleFile file(QString::fromStdString(path.string()));
    file.open(ParticleFile::readMode, false);
    std::vector<ParticleRecord> records;
    ParticleRecord record{};
    while (file.readParticle(record) == 1)
        records.push_back(record);
    file.close();
    return records;
}

// The rows of the collision-count file: they end it, after the header.
inline std::vector<CollisionCountRow> readCounts(const std::filesystem::path& path)
{
    TufFile header(path.string());
    std::vector<CollisionCountRow> rows;
    if (header.openTyped(TufFile::readMode, "DCI1") == nullptr)
        return rows;
    const std::int64_t count = header.getInt64("Array1:NumberOfRows", -1);
    header.close();
    const std::string bytes = testing::readFile(path);
    if (count < 0 || bytes.size() < static_cast<std::size_t>(count) * sizeof(CollisionCountRow))
        return rows;
    const std::size_t data = bytes.size() - static_cast<std::size_t>(count) * sizeof(CollisionCountRow);
    rows.resize(static_cast<std::size_t>(count));
    std::memcpy(static_cast<void*>(rows.data()), bytes.data() + data, rows.size() * sizeof(CollisionCountRow));
    return rows;
}

}  // namespace tessaro::tracker::tinydeck
