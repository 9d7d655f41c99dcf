// The object dialogs on large lists, in one run: the edit dialog over a
// thousand objects shown at once, the object list's read and write at 1000
// and 10,000 objects (it must stay linear), and a full pile dialog's block.
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "gui/generatorwidgets/TadObjectWidget.h"
#include "gui/generatorwidgets/dialogs/TadPileDialog.h"
#include "gui/objecteditors/TadSingleObjectWidget.h"
#include "gui/objecteditors/dialogs/TadEditDialog.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace tessaro;

// Nanosecond resolution, since the pile block's limit is only 0.1 s and whole milliseconds would
// be a coarse measure for it.
double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) * 1e-9;
}

// Printed before and after the measurements, so that a missed limit can be judged against how busy
// the machine was. Where the file can't be opened the text is "unknown" and the run goes on.
QByteArray load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("unknown");
}

// Makes n spheres the current objects. Their centres lie 0.1 um apart along z, the radii cycle
// from 1 to 7 um and the IDs alternate between 1 and 2, so neighbouring rows differ.
void putSpheres(int n)
{
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<int> ids;
    for (int i = 0; i < n; ++i) {
        objects.push_back(std::make_unique<SphereTAD>(Vec3<double>{1e-5, 1e-5, 1e-5 + 1e-7 * i}, 1e-6 * (1 + i % 7)));
        ids.push_back(1 + i % 2);
    }
    setCurrentTad(std::move(objects), ids, std::make_unique<Domain>(), 2);
}

// The best of a few runs: the figure least disturbed by other load.
template <class F>
double best(int runs, F&& f)
{
    // Larger than any real time, so the first run replaces it; with zero runs it would be returned
    // as it is.
    double t = 1e30;
    for (int i = 0; i < runs; ++i)
        t = std::min(t, f());
    return t;
}

// Fills a list with n objects, then times its block written and read back
// into a fresh list.
double listReadWrite(int n, bool& ok)
{
    TadSingleObjectWidget source(false, 1);
    for (int i = 0; i < n; ++i) {
        SphereTAD sphere({1e-5, 1e-5, 1e-5 + 1e-7 * i}, 1e-6 * (1 + i % 7));
        QString message;
        // The call stands before "&& ok" so that objects are still added after a failure, while ok
        // can only go from true to false.
        ok = source.addObject(sphere, 1 + i % 2, message, false) && ok;
    }
    // One run of the large list: its best of three would take long.
    return best(n > 1000 ? 1 : 3, [&] {
        // Built before the timer starts, so its construction stays out of the figure.
        TadSingleObjectWidget target(false, 1);
        QElapsedTimer timer;
        timer.start();
        SettingsMap map;
        source.writeToMap(map);
        const double written = seconds(timer);
        QString message;
        // The row count must match as well, or a read that dropped objects would pass as a fast
        // one.
        ok = target.readFromMap(map, message) && target.rowCount() == n && ok;
        const double total = seconds(timer);
        std::printf("  %d objects: write %.3f s, read %.3f s\n", n, written, total - written);
        return total;
    });
}

}  // namespace

int main(int argc, char** argv)
{
    // Both variables must be set before the QApplication and the settings store come up; values
    // already given in the environment win.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    if (qEnvironmentVariableIsEmpty("TESSARO_SETTINGS_DIR"))
        qputenv("TESSARO_SETTINGS_DIR", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    // Line buffering brings each result out as soon as it is ready, even into a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir project;
    setProjectFolder(project.path());
    QDir::setCurrent(project.path());
    Config::instance().setMode(false, false);
    SettingsStore& store = SettingsStore::instance();
    if (!store.loadBuiltinDefaults()) {
        std::fprintf(stderr, "the built-in defaults did not load\n");
        return 1;
    }
    store.current = store.builtinDefaults;
    ConstituentMaterialsHost::install(&TS::instance());

    std::printf("load (1, 5, 15 min): %s\n", load().constData());
    bool allMet = true;

    // 2000 objects: the dialog shows the first thousand, then the second.
    putSpheres(2000);
    double open = 0.0;
    double change = 0.0;
    bool shown = true;
    {
        QElapsedTimer timer;
        timer.start();
        // The timed part runs from construction through the pending events, so the first layout
        // and painting count as opening.
        TadEditDialog dialog;
        dialog.show();
        QApplication::processEvents();
        open = seconds(timer);
        shown = dialog.objects->rowCount() == 1000;
        change = best(3, [&] {
            // Three runs go to 1001, 1 and 1001, so each one really changes the range. The boxes
            // are set before the timer starts.
            const int from = dialog.first == 1 ? 1001 : 1;
            dialog.firstBox->setValue(from);
            dialog.lastBox->setValue(from + 999);
            QElapsedTimer t;
            t.start();
            dialog.showSelectedTad();
            QApplication::processEvents();
            const double s = seconds(t);
            shown = shown && dialog.first == from && dialog.objects->rowCount() == 1000;
            return s;
        });
    }
    // The dialog's scope has ended by now, so the objects are replaced with no dialog open on
    // them.
    setCurrentTad({}, {}, nullptr, 2);
    const bool editMet = shown && open < 1.0 && change < 0.2;
    allMet = allMet && editMet;
    std::printf("edit dialog, 1000 of 2000 objects: opens %.3f s (< 1 s), switches a range %.3f s (< 0.2 s)%s\n", open,
                change, editMet ? "" : "  MISSED");

    bool listOk = true;
    const double small = listReadWrite(1000, listOk);
    const double large = listReadWrite(10000, listOk);
    const double ratio = large / small;
    // Ten times the objects should take about ten times as long, and 12 leaves room for noise:
    // 0.050 s and 0.550 s give 11 and pass, while quadratic growth would give about 100.
    const bool listMet = listOk && ratio <= 12.0;
    allMet = allMet && listMet;
    std::printf("object list read + write: 1000 objects %.3f s, 10000 objects %.3f s, ratio %.2f (<= 12)%s\n", small,
                large, ratio, listMet ? "" : "  MISSED");

    double pile = 0.0;
    bool pileOk = true;
    {
        TadPileDialog dialog(QStringLiteral("Psammel:PileTAD"));
        // Ends at 14 rows or at the first refused generator; the next check tells the two apart.
        while (dialog.objects->rowCount() < 14 && dialog.objects->addGenerator(0)) {
        }
        pileOk = dialog.objects->rowCount() == 14;
        pile = best(5, [&] {
            QElapsedTimer timer;
            timer.start();
            SettingsMap map;
            pileOk = dialog.writeToMap(map) && pileOk;
            pileOk = dialog.readFromMap(map) && pileOk;
            return seconds(timer);
        });
        pileOk = pileOk && dialog.objects->rowCount() == 14;
    }
    const bool pileMet = pileOk && pile < 0.1;
    allMet = allMet && pileMet;
    std::printf("pile dialog, 14 rows: block read + write %.4f s (< 0.1 s)%s\n", pile, pileMet ? "" : "  MISSED");
    std::printf("load (1, 5, 15 min): %s\n", load().constData());
    ConstituentMaterialsHost::install(nullptr);
    // 2 means a missed limit, 1 above means that the set-up failed.
    return allMet ? 0 : 2;
}
