// Sphere packer against scipy's neighbour search on the same spheres.
// Packs N equal spheres (default 100,000) to a density of 0.55 with the packer
// program, then reports
// - one packing iteration (the mean of the last 256, from the program's
//   iteration lines) against cKDTree.query_pairs at the force range;
// - the contact analysis (.cni, .tpc off: the writer's time with contacts
//   minus without, on a restart of that packing) against query_pairs at the
//   contact reach, and whether both find the same number of contacts.
// Aims: at most 3 and at most 2. Both sides run on one thread.
// Usage: spherepacker_benchmark [N] [FOLDER]

#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Keys = std::map<std::string, std::string>;

std::string loadText()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void writeDeck(const fs::path& path, const Keys& keys)
{
    std::ofstream out(path, std::ios::binary);
    for (const auto& [key, value] : keys)
        out << key << " " << value << "\n";
}

std::string runProgram(const QString& program, const QStringList& arguments, const fs::path& folder)
{
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program), process.readAll().constData());
        std::exit(1);
    }
    return process.readAll().toStdString();
}

// The number after the last "label = " (or "label " with separator " ").
double lastNumberAfter(const std::string& text, const std::string& label, const char* separator = " *= *")
{
    const std::regex pattern(label + separator + R"(([0-9.eE+-]+))");
    double value = -1.0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        value = std::stod((*it)[1].str());
    return value;
}

struct IterationLine
{
    int iteration;
    double density;
    double seconds;
};

std::vector<IterationLine> iterationLines(const std::string& text)
{
    const std::regex pattern(R"(it +([0-9]+), force [^,]+, step [^,]+, vol ([0-9.eE+-]+), ([0-9.eE+-]+) seconds)");
    std::vector<IterationLine> lines;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        const IterationLine line{std::stoi((*it)[1].str()), std::stod((*it)[2].str()), std::stod((*it)[3].str())};
        if (lines.empty() || line.iteration > lines.back().iteration)
            lines.push_back(line);
    }
    return lines;
}

// The spheres of a .tad file as raw x, y, z, r in metres, and the box.
std::vector<double> writeSpheres(const fs::path& tad, const fs::path& raw, double box[3])
{
    tessaro::TadFile file(QString::fromStdString(tad.string()));
    if (!file.open(1, 5)) {
        std::fprintf(stderr, "cannot read %s\n", tad.c_str());
        std::exit(1);
    }
    const auto domain = file.domain();
    const auto lengths = domain->lengths();
    box[0] = lengths.x;
    box[1] = lengths.y;
    box[2] = lengths.z;
    std::vector<double> values;
    for (int i = 0; i < file.numberOfObjects(); ++i) {
        const auto object = file.readObject(i);
        const auto* sphere = dynamic_cast<const tessaro::SphereTAD*>(object.get());
        if (!sphere)
            continue;
        values.insert(values.end(),
                      {sphere->position().x, sphere->position().y, sphere->position().z, sphere->radius()});
    }
    file.close();
    std::ofstream out(raw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(double)));
    return values;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir temporary;
    const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::path(temporary.path().toStdString());
    fs::create_directories(folder);
    const QString packer = QStringLiteral(TESSARO_SPHERE_PACKER_PROGRAM);

    std::printf("sphere packer, %d equal spheres to a density of 0.55, one thread; load before %s\n", count,
                loadText().c_str());
    {
        std::ofstream tsd(folder / "spheres.tsd");
        tsd << "0.0001 " << count << " 1\n";
    }
    const Keys base{{"PackMode", "0"},
                    {"SphereVolumeDistribution", "spheres.tsd"},
                    {"NumberOfBalls", std::to_string(count)},
                    {"RandomSeed", "7"},
                    {"SaveTwoPointCorelationFile", "0"},
                    {"NX", "100"},
                    {"NY", "100"},
                    {"NZ", "100"},
                    {"MaximalTime", "2"},
                    {"PackingDensity", "0.55"},
                    {"LogFileName", "packer.log"},
                    {"FileComment", "benchmark"},
                    {"ConstituentMaterial:Material01:Type", "Solid"},
                    {"ConstituentMaterial:Material01:Name", "Glass"}};

    Keys pack = base;
    pack["SolutionOutputFile"] = "packing";
    pack["AnalyzeCniContacts"] = "0";
    pack["MaxNumberOfSteps"] = "10000000";
    writeDeck(folder / "pack.pde", pack);
    const std::string packed = runProgram(packer, {QStringLiteral("pack.pde")}, folder);
    const auto lines = iterationLines(packed);
    const double forceRange = lastNumberAfter(packed, "The range of the force is", " ");
    if (lines.size() < 2 || forceRange <= 0.0) {
        std::fprintf(stderr, "no iteration lines or force range in the packer's output\n");
        return 1;
    }
    // The last intervals between checks, up to 256 iterations.
    std::size_t first = lines.size() - 1;
    while (first > 0 && lines.back().iteration - lines[first - 1].iteration <= 256)
        --first;
    if (first == lines.size() - 1)
        first = lines.size() - 2;
    const double perIteration = (lines.back().seconds - lines[first].seconds) /
                                double(lines.back().iteration - lines[first].iteration);
    std::printf("packing: %d iterations to density %.4f; %.4f s per iteration over iterations %d to %d "
                "(density %.4f to %.4f)\n",
                lines.back().iteration, lines.back().density, perIteration, lines[first].iteration,
                lines.back().iteration, lines[first].density, lines.back().density);

    // Every run writes "restart.txt": keep the packing's own pair of files.
    fs::copy_file(folder / "restart.txt", folder / "packed-restart.txt", fs::copy_options::overwrite_existing);
    fs::copy_file(folder / "packing.tad", folder / "packed.tad", fs::copy_options::overwrite_existing);
    // "...: seed step scFactor bScale"; internal lengths over their product are metres.
    std::istringstream header(readText(folder / "packed-restart.txt"));
    std::string tag;
    long seed = 0;
    double step = 0.0, scFactor = 0.0, bScale = 0.0;
    header >> tag >> seed >> step >> scFactor >> bScale;
    const double scale = scFactor * bScale;

    double box[3];
    const std::vector<double> spheres = writeSpheres(folder / "packed.tad", folder / "packed.raw", box);
    const double diameter = 2.0 * spheres[3];
    const double contactDistance = 0.01 * diameter;

    // The writer's time with and without the contact analysis, each run
    // restarting from the packing with no iteration.
    double writer[2] = {0.0, 0.0};
    std::string cniText;
    for (int contacts = 0; contacts < 2; ++contacts) {
        Keys keys = base;
        keys["RestartFromFile"] = "1";
        keys["RestartTADFileName"] = "restart-in.tad";
        keys["RestartTXTFileName"] = "restart-in.txt";
        keys["MaxNumberOfSteps"] = "0";
        keys["SolutionOutputFile"] = contacts ? "contacts" : "plain";
        keys["AnalyzeCniContacts"] = contacts ? "1" : "0";
        char text[64];
        std::snprintf(text, sizeof text, "%.9e", contactDistance);
        keys["ContactDistance"] = text;
        writeDeck(folder / "contacts.pde", keys);
        double best = 1e300;
        for (int repeat = 0; repeat < 3; ++repeat) {
            fs::copy_file(folder / "packed-restart.txt", folder / "restart-in.txt", fs::copy_options::overwrite_existing);
            fs::copy_file(folder / "packed.tad", folder / "restart-in.tad", fs::copy_options::overwrite_existing);
            const std::string out = runProgram(packer, {QStringLiteral("contacts.pde")}, folder);
            best = std::min(best, lastNumberAfter(out, "Wall clock time for output") -
                                      lastNumberAfter(out, "Wall clock time for numerics"));
        }
        writer[contacts] = best;
        if (contacts)
            cniText = readText(folder / "contacts.cni");
    }
    const double cniSeconds = writer[1] - writer[0];
    const double cniPairs = lastNumberAfter(cniText, "numberOfContactst");

    double contactBox[3];
    writeSpheres(folder / "contacts.tad", folder / "contacts.raw", contactBox);
    const QString script = QStringLiteral(TESSARO_SOURCE_DIR "/tools/generators/spherepacker/benchmark/packer_pairs.py");
    const auto queryPairs = [&](const char* raw, const double* b, double reach) {
        const std::string peer = runProgram(QStringLiteral("/usr/bin/python3"),
                                            {script, QString::fromStdString((folder / raw).string()),
                                             QString::number(b[0], 'e', 15), QString::number(b[1], 'e', 15),
                                             QString::number(b[2], 'e', 15), QString::number(reach, 'e', 15)},
                                            folder);
        const std::regex row(R"(reach=\S+ pairs=([0-9]+) seconds=([0-9.eE+-]+))");
        std::smatch match;
        if (!std::regex_search(peer, match, row)) {
            std::fprintf(stderr, "unexpected peer output:\n%s\n", peer.c_str());
            std::exit(1);
        }
        return std::pair<long, double>(std::stol(match[1].str()), std::stod(match[2].str()));
    };
    const std::vector<std::pair<long, double>> rows{queryPairs("packed.raw", box, forceRange / scale),
                                                    queryPairs("contacts.raw", contactBox, contactDistance)};
    std::printf("query_pairs at the force range (%.4g diameters): %ld pairs, %.4f s; ratio %.2f (aim: at most 3)\n",
                forceRange / scale / diameter, rows[0].first, rows[0].second, perIteration / rows[0].second);
    std::printf("contact analysis: %.4f s (writer %.4f s with, %.4f s without), %.0f contacts; query_pairs at the "
                "contact reach: %ld pairs, %.4f s; ratio %.2f (aim: at most 2); same contacts: %s\n",
                cniSeconds, writer[1], writer[0], cniPairs, rows[1].first, rows[1].second, cniSeconds / rows[1].second,
                long(cniPairs) == rows[1].first ? "yes" : "no");
    std::printf("load after %s\n", loadText().c_str());
    return 0;
}
