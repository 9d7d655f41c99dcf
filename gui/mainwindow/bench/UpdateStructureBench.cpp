// Times MainWnd::updateStructure with the status panel on a 512^3 structure:
// the window's reaction to a replaced structure must not walk the voxels.
// Run by hand: ./tessaro_mainwindow_bench [n]

#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "gui/mainwindow/MainWnd.h"
#include "gui/mainwindow/StatusBox.h"
#include "structure/grid/VG.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir settings;
    setenv("TESSARO_SETTINGS_DIR", settings.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 512;

    using namespace tessaro;
    Config::instance().setMode(true, false);
    MainWnd window;
    auto vg = std::make_unique<VG>();
    vg->resize(n, n, n);
    vg->fillMaterial1();
    TS::instance().setVG(std::move(vg), 1e-6);

    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // What the core's structure signals start: the window's update and
        // the status panel's labels with the structure hash.
        window.updateStructure();
        window.statusBox()->updateLabels();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    std::printf("updateStructure with status panel, %d^3: best of 5 %.3f ms\n", n, best);
    TS::instance().deleteVG();
    return 0;
}
