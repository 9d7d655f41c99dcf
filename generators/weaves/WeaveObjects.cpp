// The analytic objects of a computed weave: fibres per filament, periodic
// copies over the unit cells and one combined object per thread copy.
#include "generators/weaves/WeaveModel.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/startup/MessageBox.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/objects/CombinedObjectTAD.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

std::unique_ptr<GeneralFiberTAD> cloneFibre(const GeneralFiberTAD& f)
{
    std::unique_ptr<BaseTAD> c = f.clone();
    return std::unique_ptr<GeneralFiberTAD>(static_cast<GeneralFiberTAD*>(c.release()));
}

Vec3<double> scaled(const Vec3<double>& v, double k)
{
    return Vec3<double>(v.x * k, v.y * k, v.z * k);
}

struct ThreadObjects
{
    std::vector<std::unique_ptr<GeneralFiberTAD>> fibres;
    std::int32_t materialID = 0;
};

}  // namespace

int WeaveModel::makePeriodicCopies(std::vector<std::unique_ptr<GeneralFiberTAD>>& objects, const std::string& name,
                                   int copiesX, int copiesY) const
{
    const bool weft = name == "weft";
    const int along = weft ? copiesX : copiesY;
    const int across = weft ? copiesY : copiesX;
    const Vec3<double> stepAlong = weft ? Vec3<double>(lengthX(), 0, 0) : Vec3<double>(0, lengthY(), 0);
    const Vec3<double> stepAcross = weft ? Vec3<double>(0, lengthY(), 0) : Vec3<double>(lengthX(), 0, 0);
    // The two coordinates across the thread direction.
    const int u = weft ? 1 : 0;
    const int w = 2;

    std::vector<std::unique_ptr<GeneralFiberTAD>> clones;
    // The clones' first points, taken once: the matching below compares every
    // filament's end with all of them.
    std::vector<Vec3<double>> fronts;
    std::vector<char> hasFront;
    for (const auto& f : objects) {
        clones.push_back(cloneFibre(*f));
        const std::vector<Vec3<double>> q = clones.back()->getPoints();
        hasFront.push_back(q.empty() ? 0 : 1);
        fronts.push_back(q.empty() ? Vec3<double>() : q.front());
    }
    for (std::size_t m = 0; m < objects.size(); ++m) {
        for (int j = 1; j < along; ++j) {
            const std::vector<Vec3<double>> points = objects[m]->getPoints();
            if (points.empty())
                break;
            const Vec3<double> last = points.back();
            std::size_t match = m;
            for (std::size_t k = 0; k < clones.size(); ++k) {
                if (hasFront[k] && std::fabs(fronts[k][u] - last[u]) <= 1e-9 && std::fabs(fronts[k][w] - last[w]) <= 1e-9)
                    match = k;
            }
            auto piece = cloneFibre(*clones[match]);
            piece->translate(scaled(stepAlong, j));
            objects[m]->appendFibre(*piece);
        }
    }
    clones.clear();
    const std::size_t original = objects.size();
    for (int i = 1; i < across; ++i) {
        for (std::size_t m = 0; m < original; ++m) {
            auto copy = cloneFibre(*objects[m]);
            copy->translate(scaled(stepAcross, i));
            objects.push_back(std::move(copy));
        }
    }
    return across;
}

std::vector<std::unique_ptr<BaseTAD>> WeaveModel::combineCopies(std::vector<std::unique_ptr<BaseTAD>> objects,
                                                                int copies)
{
    if (copies < 1)
        return objects;
    const std::size_t b = objects.size() / std::size_t(copies);
    if (b <= 1)
        return objects;
    std::vector<std::unique_ptr<BaseTAD>> combined;
    for (int g = 0; g < copies; ++g) {
        auto group = std::make_unique<CombinedObjectTAD>();
        for (std::size_t k = 0; k < b; ++k)
            group->addObject(std::move(objects[std::size_t(g) * b + k]), true);
        combined.push_back(std::move(group));
    }
    return combined;
}

std::vector<std::unique_ptr<BaseTAD>>& WeaveModel::makeObjects(std::vector<std::unique_ptr<BaseTAD>>& objects,
                                                              std::vector<std::int32_t>& materialIDs,
                                                              double weftShear, double warpShear, bool& periodic)
{
    const double h = voxelLength;
    const double Lx = lengthX();
    const double Ly = lengthY();
    // A tenth of the mean crossing distance along the thread, over a cell
    // of whole voxels.
    const double weftSegment = voxelsX() * h / (10.0 * numberWarpThreads);
    const double warpSegment = voxelsY() * h / (10.0 * numberWeftThreads);
    periodic = isWholeVoxels(Lx, h) && isWholeVoxels(Ly, h);
    materialIDs.clear();

    QString weftMessage;
    QString warpMessage;
    std::vector<ThreadObjects> wefts;
    std::vector<ThreadObjects> warps;
    for (std::uint32_t t = 0; t < weftThreads.size(); ++t) {
        for (std::uint32_t j = 0; j < weftThreads[t].size(); ++j) {
            if (!weftActive(j, t))
                continue;
            bool ok = true;
            ThreadObjects o;
            o.fibres = weftThreads[t][j].createObjects(weftSegment, h, weftMessage, ok);
            o.materialID = weftThreads[t][j].getThreadType().materialID;
            periodic = periodic && ok;
            wefts.push_back(std::move(o));
        }
    }
    for (WeaveThread& warp : warpThreads) {
        bool ok = true;
        ThreadObjects o;
        o.fibres = warp.createObjects(warpSegment, h, warpMessage, ok);
        o.materialID = warp.getThreadType().materialID;
        periodic = periodic && ok;
        warps.push_back(std::move(o));
    }

    const int extra = periodic ? 0 : 2;
    const int copiesX = int(numberSymCellsX) + extra;
    const int copiesY = int(numberSymCellsY) + extra;
    // Each thread's copies are made on a worker of its own, wefts and warps
    // in one pass; the objects are handed on in thread order, wefts first.
    std::vector<std::pair<ThreadObjects*, bool>> threads;
    for (ThreadObjects& o : wefts)
        threads.emplace_back(&o, true);
    for (ThreadObjects& o : warps)
        threads.emplace_back(&o, false);
    std::vector<std::vector<std::unique_ptr<BaseTAD>>> lists(threads.size());
    const int workers = std::clamp(getNumberOfThreads(), 1, std::max(1, int(threads.size())));
#pragma omp parallel for num_threads(workers) schedule(dynamic, 1)
    for (std::size_t t = 0; t < threads.size(); ++t) {
        ThreadObjects& o = *threads[t].first;
        const bool weft = threads[t].second;
        const int n = makePeriodicCopies(o.fibres, weft ? "weft" : "warp", copiesX, copiesY);
        std::vector<std::unique_ptr<BaseTAD>> list;
        for (auto& f : o.fibres) {
            std::vector<Vec3<double>> points = f->getPoints();
            for (Vec3<double>& p : points) {
                if (weft)
                    p.y += Lx != 0.0 ? p.x * weftShear / Lx : 0.0;
                else
                    p.x += Ly != 0.0 ? p.y * warpShear / Ly : 0.0;
                if (!periodic) {
                    p.x -= Lx;
                    p.y -= Ly;
                }
            }
            f->setPoints(points);
            list.push_back(std::move(f));
        }
        lists[t] = combineCopies(std::move(list), n);
    }
    for (std::size_t t = 0; t < threads.size(); ++t) {
        for (auto& object : lists[t]) {
            materialIDs.push_back(threads[t].first->materialID);
            objects.push_back(std::move(object));
        }
    }

    QString text;
    if (!warpMessage.isEmpty())
        text = QStringLiteral("To get periodic warp threads:\n") + warpMessage;
    if (!weftMessage.isEmpty())
        text += QStringLiteral("To get periodic weft threads:\n") + weftMessage;
    if (!text.isEmpty())
        messageBoxWarning(nullptr, QStringLiteral("warning"), text);
    logDebug(periodic ? "All cut-planes are on the domain boundary.\n"
                      : "Not all cut-planes are on the domain boundary.\n");
    return objects;
}

}  // namespace tessaro
