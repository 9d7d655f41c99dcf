// The rotation video of a ray-cast fibre structure, timed by stage: the
// program renders the 360 frames at the video's size, the generator writes
// each one as an intermediate image, and the encoder makes the video. Runs
// the program itself with its hidden window, so it needs a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./video_rotation_benchmark [edge] [width] [height]
// (defaults 256, 1024, 768). It prints the three times and their ratios;
// writing should take at most a quarter of the rendering time and encoding
// no longer than rendering.
#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/main/Startup.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "app/viewcommands/ViewHost.h"
#include "core/settings/SettingsMap.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "view/video/commands/ExportMPGCmd.h"
#include "view/video/commands/VideoGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace tessaro {
namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

int videoWidth = 1024;
int videoHeight = 768;

// Straight fibres of radius 2.5 voxels in random directions, about 12 %
// solid, through a cube of the given edge; the same structure every run.
VG fibreStructure(int edge)
{
    VG grid;
    grid.resize(edge, edge, edge);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double radius = 2.5;
    const long long target = static_cast<long long>(0.12 * edge * edge * edge);
    long long solid = 0;
    while (solid < target) {
        const std::array<double, 3> centre{unit(random) * edge, unit(random) * edge, unit(random) * edge};
        // Mostly in the x-y plane, as in a laid nonwoven.
        const double phi = unit(random) * 6.283185307179586;
        const double tilt = (unit(random) - 0.5) * 0.6;
        const std::array<double, 3> d{std::cos(phi) * std::cos(tilt), std::sin(phi) * std::cos(tilt), std::sin(tilt)};
        for (double t = -edge; t <= edge; t += 0.5) {
            const double px = centre[0] + t * d[0];
            const double py = centre[1] + t * d[1];
            const double pz = centre[2] + t * d[2];
            const int r = static_cast<int>(std::ceil(radius));
            for (int z = int(pz) - r; z <= int(pz) + r; ++z)
                for (int y = int(py) - r; y <= int(py) + r; ++y)
                    for (int x = int(px) - r; x <= int(px) + r; ++x) {
                        if (x < 0 || y < 0 || z < 0 || x >= edge || y >= edge || z >= edge)
                            continue;
                        const double dx = x + 0.5 - px;
                        const double dy = y + 0.5 - py;
                        const double dz = z + 0.5 - pz;
                        if (dx * dx + dy * dy + dz * dz > radius * radius || grid.get(x, y, z) != 0)
                            continue;
                        grid.set(x, y, z, 1);
                        ++solid;
                    }
        }
    }
    return grid;
}

// "Bench:TimedRotation": the rotation of the rotation video command (one
// degree per frame about z, fixed size, h264), with each stage timed.
class TimedRotation : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    bool usesView() override { return true; }
    QString name() override { return QStringLiteral("Bench:TimedRotation"); }
    bool checkPreconditions() override { return ViewHost::instance() != nullptr; }
    bool readParameters(SettingsMap& map) override
    {
        fileName = map.getString(QStringLiteral("FileName"));
        return true;
    }
    bool writeParameters(SettingsMap& map) override
    {
        map.put(QStringLiteral("FileName"), fileName);
        return true;
    }
    bool run() override
    {
        ViewHost& host = *ViewHost::instance();
        host.switchView(true);
        SettingsMap state;
        host.write3dStateWithAllKeys(state);
        state.resetPrefix();
        state.put(QStringLiteral("RendererData:StructureShown"), true);
        state.put(QStringLiteral("RendererData:StructureRenderer"), QStringLiteral("Raycast"));
        state.put(QStringLiteral("RendererData:Camera:HDG"), 30);
        state.put(QStringLiteral("RendererData:Camera:ATT"), 20);
        QString message;
        if (!host.readViewState(true, state, getRelease(), message)) {
            std::fprintf(stderr, "view state refused: %s\n", message.toLocal8Bit().constData());
            return false;
        }
        host.setAspectMode3d(0);
        host.setViewportSize3d(videoWidth, videoHeight);
        QCoreApplication::processEvents();

        std::array<double, 4> start{1.0, 0.0, 0.0, 0.0};
        host.cameraOrientation3d(start);
        ResolutionSettings size;
        size.mode = ResolutionSettings::Fixed;
        size.fixedWidth = videoWidth;
        size.fixedHeight = videoHeight;
        VideoGenerator generator(fileName, 360, ExportMPGCmd::framePattern(0, QStringLiteral("I")), false);
        Clock::duration rendering{};
        Clock::duration writing{};
        for (int i = 1; i <= 360; ++i) {
            host.setCameraOrientation3d(ExportMPGCmd::frameOrientation(i, 3, start, {0.0, 0.0, 1.0}));
            const auto t0 = Clock::now();
            const QImage frame = host.renderImage3d(size, false);
            const auto t1 = Clock::now();
            if (frame.size() != QSize(videoWidth, videoHeight) || !generator.addFrame(frame, 1)) {
                std::fprintf(stderr, "frame %d: %dx%d, %s\n", i, frame.width(), frame.height(),
                             generator.getErrorMessage().toLocal8Bit().constData());
                return false;
            }
            writing += Clock::now() - t1;
            rendering += t1 - t0;
        }
        host.setCameraOrientation3d(start);
        const auto t2 = Clock::now();
        if (!generator.generate()) {
            std::fprintf(stderr, "encoding failed: %s\n", generator.getErrorMessage().toLocal8Bit().constData());
            return false;
        }
        const double encoding = seconds(Clock::now() - t2);
        const double render = seconds(rendering);
        const double write = seconds(writing);
        std::printf("rendering %8.2f s  (%.1f ms a frame)\n", render, 1000.0 * render / 360);
        std::printf("addFrame  %8.2f s  (%.1f ms a frame), %.0f %% of rendering\n", write, 1000.0 * write / 360,
                    100.0 * write / render);
        std::printf("encoding  %8.2f s, %.0f %% of rendering\n", encoding, 100.0 * encoding / render);
        std::fflush(stdout);
        return true;
    }

    QString fileName;
};

const CmdTableEntry benchCommands[] = {
    {"Bench:TimedRotation", [] { return static_cast<Cmd*>(new TimedRotation); }, false}};

}  // namespace
}  // namespace tessaro

int main(int argc, char** argv)
{
    using namespace tessaro;
    const int edge = argc > 1 ? std::max(8, std::atoi(argv[1])) : 256;
    if (argc > 3) {
        videoWidth = std::atoi(argv[2]);
        videoHeight = std::atoi(argv[3]);
    }
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const QString project = folder.path();
    {
        const VG grid = fibreStructure(edge);
        VolumeFileTST writer(project + QStringLiteral("/fibres.tst"));
        if (!writer.writeStructure(grid, 1e-6)) {
            std::fprintf(stderr, "cannot write the structure\n");
            return 1;
        }
    }
    const QString macro = project + QStringLiteral("/bench.tmc");
    QFile file(macro);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("<Header>\n  Release 2017\n</Header>\n<Macro>\n"
               "Tessaro:LoadFile { FileName fibres.tst }\n"
               "Bench:TimedRotation { FileName bench.mp4 }\n"
               "</Macro>\n");
    file.close();
    qputenv("TESSARO_SETTINGS_DIR", (project + QStringLiteral("/settings")).toLocal8Bit());
    QDir::setCurrent(project);
    std::printf("rotation video of a %d^3 ray-cast fibre structure, %d x %d, 360 frames, .mp4\n", edge, videoWidth,
                videoHeight);
    addCommandTable(benchCommands, std::size(benchCommands));
    std::string program = argv[0];
    std::string s = "-s";
    std::string rendering = "--enable-rendering";
    std::string path = macro.toStdString();
    char* arguments[] = {program.data(), s.data(), rendering.data(), path.data(), nullptr};
    return runApplication(4, arguments);
}
