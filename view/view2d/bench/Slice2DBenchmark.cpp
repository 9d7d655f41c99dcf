// Composed 2D pictures of a 512^3 two-material structure with a loaded field,
// the colour bar and the status strip, slice after slice normal to z with
// the thread count set to the cores: each 512 x 512 picture under 50 ms and
// at most 4x a plain copy of the slice buffer into an image of the same
// size, measured in the same run. Also reported: one thread, and the slices
// normal to x and to y.
#include "view/view2d/Renderer2D.h"

#include "app/core/TS.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/state/ColorOptions.h"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kSize = 512;

double milliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto vg = std::make_unique<tessaro::VG>();
    vg->resize(kSize, kSize, kSize);
    auto field = std::make_unique<tessaro::VolumeField>(kSize, kSize, kSize, tessaro::VolumeField::CENTERED);
    field->setName(QStringLiteral("P"));
    for (int z = 0; z < kSize; ++z)
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Solid rods along z on a 16-voxel lattice; the field a ramp.
                const bool solid = (x % 16 < 6) && (y % 16 < 6);
                vg->set(x, y, z, solid ? 1 : 0);
                field->values[(static_cast<std::size_t>(z) * kSize + y) * kSize + x] = float(x + y + z);
            }
    // The display range a loaded result gets, so the bar and the map span the ramp.
    field->computeDisplayRange();
    tessaro::TS::instance().setVG(std::move(vg), 1e-6);
    tessaro::TS::instance().setVolumeField(std::move(field), 0);

    tessaro::Renderer2D& r = tessaro::Renderer2D::instance();
    r.setKeepZoom(true);
    r.state().scaleShift.set(0);
    r.state().direction.set(2);
    r.contourView().shown().set(true);
    r.contourView().colorField.set(QStringLiteral("P"));
    r.colorBar().shown().set(true);
    r.colorBar().align.set(1);
    r.materialLegend().shown().set(false);
    // The field shows through hidden pores: most pixels take the map colour.
    tessaro::ColorOptions::instance().visibility.setVisible(0, false);
    r.sizeChanged();

    // Warm-up also builds the cached bar picture.
    r.state().slice.set(1);
    const QImage* image = r.getImage();
    // Pore voxel (8, 504) of slice 1, picture row kSize - 1 - 504 (clear of
    // the logo), shows its value 512 in the map colour.
    const QRgb poreColour = r.contourView().colorSettings().colorAt(512.0) | 0xff000000u;
    const bool fieldShown = image && image->pixel(8, kSize - 1 - 504) == poreColour;
    if (!image || !r.colorBarFits() || r.statusBarHeight() != 70 || !fieldShown) {
        std::printf("set-up failed: image %d, bar %d, strip %d, field %d\n", image != nullptr, r.colorBarFits(),
                    r.statusBarHeight(), fieldShown);
        return 1;
    }
    // Pictures of slices 2, 22, ..., 382 of a direction: each slice's field
    // is read from memory, not from the cache of the last picture.
    const int slices = 20;
    const auto measure = [&r, &image, slices](int direction, double& worst) {
        r.state().direction.set(direction);
        r.state().slice.set(1);
        image = r.getImage();
        worst = 0.0;
        double total = 0.0;
        for (int s = 0; s < slices; ++s) {
            r.state().slice.set(2 + s * 20);
            const auto start = std::chrono::steady_clock::now();
            image = r.getImage();
            const double ms = milliseconds(start);
            worst = std::max(worst, ms);
            total += ms;
        }
        return total / slices;
    };
    // The threads of the measurement: all cores, or the first argument.
    const int cores = argc > 1 ? std::max(1, std::atoi(argv[1]))
                               : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    // Normal to x and to y for comparison: normal to x the field is read
    // with a stride.
    double worstOther = 0.0;
    tessaro::setNumberOfThreads(1);
    const double singleX = measure(0, worstOther);
    const double singleY = measure(1, worstOther);
    const double single = measure(2, worstOther);
    tessaro::setNumberOfThreads(cores);
    const double allX = measure(0, worstOther);
    const double allY = measure(1, worstOther);
    double worst = 0.0;
    const double mean = measure(2, worst);

    // The plain copy: a slice buffer into an image of the composed size.
    std::vector<QRgb> buffer(static_cast<std::size_t>(kSize) * kSize, 0xff102030u);
    const auto plainCopy = [&] {
        const auto start = std::chrono::steady_clock::now();
        QImage plain(image->width(), image->height(), QImage::Format_RGB32);
        plain.fill(0u);
        for (int y = 0; y < kSize; ++y)
            std::copy_n(buffer.data() + static_cast<std::size_t>(y) * kSize, kSize,
                        reinterpret_cast<QRgb*>(plain.scanLine(y)));
        return milliseconds(start);
    };
    // The ratio compares like with like on a shared machine: each picture is
    // followed by a copy, and the medians of the two series are compared.
    std::vector<double> pictures, copies;
    for (int s = 0; s < slices; ++s) {
        r.state().slice.set(2 + s * 20);
        const auto start = std::chrono::steady_clock::now();
        image = r.getImage();
        pictures.push_back(milliseconds(start));
        copies.push_back(plainCopy());
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return 0.5 * (v[(v.size() - 1) / 2] + v[v.size() / 2]);
    };
    const double picture = median(pictures);
    const double copy = median(copies);
    std::printf("2D picture %dx%d with field, bar and strip, normal to z, %d threads: mean %.3f ms, worst %.3f ms "
                "(target < 50); median %.3f ms against a plain copy's %.3f ms, ratio %.2f (target <= 4)\n",
                image->width(), image->height(), cores, mean, worst, picture, copy, picture / copy);
    std::printf("mean ms, 1 thread / %d threads: normal to z %.3f / %.3f, normal to y %.3f / %.3f, normal to x %.3f / "
                "%.3f\n",
                cores, single, mean, singleY, allY, singleX, allX);
    return worst < 50.0 && picture / copy <= 4.0 ? 0 : 1;
}
