#include "tools/generators/airway/BronviaRun.h"

#include "tools/generators/input/GuardedRun.h"
#include "tools/generators/input/RunFileNames.h"
#include "tools/generators/input/StagedFiles.h"
#include "tools/generators/input/solverInput.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RunFilePaths.h"
#include "core/errors/FatalError.h"

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

namespace tessaro::airway {

namespace {

// Model lengths times 30 are the scaled units of the world box; times 0.0003
// more they are metres.
constexpr double kScale = 30.0;
constexpr double kMetres = 0.0003;

struct DeckValues
{
    AirwayParameters parameters;
    double voxelLength = 0.0;
    std::string outputFile;
};

// The log is emptied and the object file replaced, so neither may be the
// deck, the other one, or a file outside the folder of the run.
void checkOutputNames(const StringMap& map, const char* deckName)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    std::vector<RunFile> outputs;
    for (const char* key : {"OutputFileName", "LogFileName"}) {
        if (const char* name = map.get(key))
            outputs.push_back({key, name, folder});
    }
    keepRunFiles(outputs, deckName, {});
    const std::string problem = runOutputProblem(outputs, std::filesystem::absolute(deckName, ec), {});
    if (!problem.empty())
        logError("Bronvia error: %s!\n", problem.c_str());
}

// The growth takes any finite value; these give no tree of tubes: no
// volume estimate below one sample per axis, daughters wider than their
// parent for an exponent below 0, tubes of no or negative length.
void checkGrowthValues(const StringMap& map, const AirwayParameters& p, const char* deckName)
{
    const auto refuse = [&](const char* key, const char* expected) {
        logError("Bronvia error: value '%s' of key %s in input file %s is out of range; %s is expected!\n",
                 map.get(key), key, deckName, expected);
    };
    if (p.accuracy < 1)
        refuse("Accuracy", "a sample count of at least 1");
    if (!(p.exponent > 0.0))
        refuse("DiameterExponent", "an exponent above 0");
    if (!(p.childLength > 0.0))
        refuse("ChildLength", "a length over diameter above 0");
}

DeckValues readDeck(const char* deckName)
{
    StringMap map;
    map.setSeparator(' ');
    map.addSeparator('\t');
    map.addSeparator('\r');
    std::FILE* deck = std::fopen(deckName, "r");
    if (!deck)
        logError("Bronvia error: input file %s not found!\n", deckName);
    map.read(deck, true);
    std::fclose(deck);

    checkOutputNames(map, deckName);
    if (map.contains("LogFileName")) {
        const std::string name = map.get("LogFileName");
        std::remove(name.c_str());
        setLogFile(name.c_str());
        setDebugToConsole(true);
        std::fprintf(stderr, "Log file name: %s\n", name.c_str());
    } else {
        setLogFile(nullptr);
        setDebugToConsole(false);
        logDebug("No log file specified!\n");
    }

    solverInput input(map, deckName);
    DeckValues v;
    AirwayParameters& p = v.parameters;
    v.outputFile = input.getE("OutputFileName", "");
    p.threshold = input.getRDbl("ThresholdValue", -DBL_MAX, DBL_MAX);
    p.accuracy = input.getRInt("Accuracy", -2147483646, 2147483646);
    p.minimum = input.getRDbl("Minimum", -DBL_MAX, DBL_MAX);
    p.exclusion = input.getRDbl("Exclusion", -DBL_MAX, DBL_MAX);
    p.exponent = input.getRDbl("DiameterExponent", -DBL_MAX, DBL_MAX);
    p.childLength = input.getRDbl("ChildLength", -DBL_MAX, DBL_MAX);
    p.rightLength = input.getRDbl("RightLength", -DBL_MAX, DBL_MAX);
    p.leftLength = input.getRDbl("LeftLength", -DBL_MAX, DBL_MAX);
    // The world box divides by it: zero or less gives no world at all.
    v.voxelLength = input.getRDbl("VoxelLength", 0.0, DBL_MAX);
    checkGrowthValues(map, p, deckName);
    return v;
}

int run(int argc, char** argv)
{
    logDebug("Start of bronvia\n");
    // A run without a deck, or with one that cannot be read, grows nothing:
    // it ends as a failure (exit code 1, "error.txt"), not as a success that
    // leaves the caller to import an object file that was never written.
    if (argc < 2)
        logError("No input file specified!\n");
    const char* deckName = argv[1];
    logDebug("The input file is: %s!\n", deckName);
    keepRunFile(deckName);
    if (const std::string problem = reservedDeckNameProblem(deckName, false); !problem.empty())
        logError("Bronvia error: %s!\n", problem.c_str());
    const DeckValues deck = readDeck(deckName);

    std::vector<Segment> segments;
    segments.reserve(1024);
    const std::size_t n = growAirways(deck.parameters, segments);
    const WorldBox box = computeWorldBox(segments, n, deck.voxelLength);

    // Written beside the target and renamed over it when whole: a full disk
    // leaves the previous tree as it was.
    StagedFiles files;
    std::FILE* out = files.add(deck.outputFile);
    if (!out)
        logError("Bronvia error: cannot open output file %s for writing!\n", deck.outputFile.c_str());
    writeObjectFile(out, segments, n, box, deck.voxelLength);
    if (!files.flush() || !files.commit())
        logError("Bronvia error: could not write output file %s!\n", files.failure().c_str());
    logDebug("End of bronvia\n");
    return 0;
}

} // namespace

WorldBox computeWorldBox(const std::vector<Segment>& segments, std::size_t n, double voxelLength)
{
    double lo[3] = {10000.0, 10000.0, 10000.0};
    double hi[3] = {-10000.0, -10000.0, -10000.0};
    double radius = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Segment& s = segments[i];
        for (const Point& q : {s.start, s.end}) {
            const double c[3] = {q.x * kScale, q.y * kScale, q.z * kScale};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], c[a]);
                hi[a] = std::max(hi[a], c[a]);
            }
        }
        radius = std::max(radius, s.diameter * kScale * 0.5);
    }
    // Evaluated in this order, as the file's readers expect the same counts.
    const auto count = [&](int a) {
        const double n = (std::ceil(hi[a] - lo[a] + 2.0 * radius) + 10.0) * (1.0 / voxelLength) * kMetres;
        // Checked before the cast: a tiny voxel length gives counts no int holds.
        if (!(n < 2147483647.0)) {
            logError("Bronvia error: the voxel length %g gives a world of %g voxels along an axis!\n", voxelLength, n);
            return 0;
        }
        return static_cast<int>(n);
    };
    WorldBox box;
    box.nx = count(0);
    box.ny = count(1);
    box.nz = count(2);
    box.minX = static_cast<int>(lo[0]);
    box.minY = static_cast<int>(lo[1]);
    box.minZ = static_cast<int>(lo[2]);
    box.maxR = static_cast<int>(radius);
    return box;
}

void writeObjectFile(std::FILE* f, const std::vector<Segment>& segments, std::size_t n, const WorldBox& box,
                     double voxelLength)
{
    // Tubes of zero length (an end outside the lungs laid back onto its
    // start) or zero diameter hold no material, and the object readers
    // refuse them: they are left out, the others numbered on.
    const auto degenerate = [](const Segment& s) {
        return !(s.diameter > 0.0) || (s.start.x == s.end.x && s.start.y == s.end.y && s.start.z == s.end.z);
    };
    std::size_t written = 0;
    for (std::size_t i = 0; i < n; ++i)
        written += degenerate(segments[i]) ? 0 : 1;
    std::fprintf(f, "NumberOfObjects %lu\n", static_cast<unsigned long>(written));
    std::fprintf(f, "World:NX %d\n", box.nx);
    std::fprintf(f, "World:NY %d\n", box.ny);
    std::fprintf(f, "World:NZ %d\n", box.nz);
    std::fprintf(f, "World:OriginX 0\nWorld:OriginY 0\nWorld:OriginZ 0\n");
    std::fprintf(f, "World:PeriodicX 0\nWorld:PeriodicY 0\nWorld:PeriodicZ 0\n");
    std::fprintf(f, "World:VoxelLength %e\n", voxelLength * kMetres);
    std::fprintf(f, "World:WorldMode 0\n\n");
    // The absolute value of the truncated minimum, not its negation.
    const double offset[3] = {static_cast<double>(std::abs(box.minX) + box.maxR + 1),
                              static_cast<double>(std::abs(box.minY) + box.maxR + 1),
                              static_cast<double>(std::abs(box.minZ) + box.maxR + 1)};
    const auto place = [&](const Point& q, int a) {
        const double c = a == 0 ? q.x : (a == 1 ? q.y : q.z);
        return (c * kScale + offset[a]) * kMetres;
    };
    unsigned number = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Segment& s = segments[i];
        if (degenerate(s))
            continue;
        ++number;
        std::fprintf(f, "<Object%u>\n", number);
        std::fprintf(f, "  Type ShortCircularFiber\n");
        std::fprintf(f, "  Color 1\n");
        std::fprintf(f, "  Point1 %.8e, %.8e, %.8e\n", place(s.start, 0), place(s.start, 1), place(s.start, 2));
        std::fprintf(f, "  Point2 %.8e, %.8e, %.8e\n", place(s.end, 0), place(s.end, 1), place(s.end, 2));
        std::fprintf(f, "  Radius %e\n", s.diameter * kScale * 0.5 * kMetres);
        std::fprintf(f, "  FiberEndType1 2\n");
        std::fprintf(f, "  FiberEndType2 2\n");
        std::fprintf(f, "</Object%u>\n\n", number);
    }
}

int runBronvia(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    return runGuarded("Bronvia", [&] { return run(argc, argv); });
}

} // namespace tessaro::airway
