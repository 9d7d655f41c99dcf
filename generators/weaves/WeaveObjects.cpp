// The analytic objects of a computed weave: fibres per filament, periodic
// copies over the unit cells and one combined object per thread copy.
#include "generators/weaves/WeaveModel.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/startup/MessageBox.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/grid/ops/ParallelSlices.h"
#include "structure/objects/CombinedObjectTAD.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

using gridops::RegionErrors;

std::unique_ptr<GeneralFiberTAD> cloneFibre(const GeneralFiberTAD& f)
{
    std::unique_ptr<BaseTAD> c = f.clone();
    return std::unique_ptr<GeneralFiberTAD>(static_cast<GeneralFiberTAD*>(c.release()));
}

Vec3<double> scaled(const Vec3<double>& v, double k)
{
    return Vec3<double>(v.x * k, v.y * k, v.z * k);
}

int workerCount(std::size_t items)
{
    return int(std::clamp<std::size_t>(std::size_t(getNumberOfThreads()), 1, std::max<std::size_t>(items, 1)));
}

// One thread's fibre list and the direction it runs in.
struct CopyList
{
    std::vector<std::unique_ptr<GeneralFiberTAD>>* fibres = nullptr;
    bool weft = true;
};

// The fibres of several lists counted through, so that one parallel loop
// covers every filament of every thread.
class FibreIndex
{
public:
    explicit FibreIndex(const std::vector<std::size_t>& sizes)
    {
        m_offsets.push_back(0);
        for (std::size_t n : sizes)
            m_offsets.push_back(m_offsets.back() + n);
    }
    std::size_t total() const { return m_offsets.back(); }
    // The list and the place in it of fibre k.
    std::pair<std::size_t, std::size_t> at(std::size_t k) const
    {
        const auto it = std::upper_bound(m_offsets.begin(), m_offsets.end(), k);
        const std::size_t list = std::size_t(it - m_offsets.begin()) - 1;
        return {list, k - m_offsets[list]};
    }

private:
    std::vector<std::size_t> m_offsets;
};

// The periodic copies of several threads at once (see makePeriodicCopies);
// finish(fibre, weft) runs on every fibre of the result once it is complete.
// Every filament's extension and copies are its own, so the filaments of all
// threads are handled side by side; each list ends as the steps in order
// leave it.
template <class Finish>
void copyPeriodically(const std::vector<CopyList>& lists, double Lx, double Ly, int copiesX, int copiesY,
                      const Finish& finish)
{
    std::vector<std::size_t> sizes;
    for (const CopyList& l : lists)
        sizes.push_back(l.fibres->size());
    const FibreIndex index(sizes);
    const std::size_t total = index.total();
    const int workers = workerCount(total);

    // The unextended fibres and their first points: every filament's end is
    // matched against all of its thread.
    std::vector<std::vector<std::unique_ptr<GeneralFiberTAD>>> clones(lists.size());
    std::vector<std::vector<Vec3<double>>> fronts(lists.size());
    std::vector<std::vector<char>> hasFront(lists.size());
    for (std::size_t t = 0; t < lists.size(); ++t) {
        clones[t].resize(sizes[t]);
        fronts[t].resize(sizes[t]);
        hasFront[t].resize(sizes[t], 0);
    }
    RegionErrors errors;
#pragma omp parallel for num_threads(workers) schedule(dynamic, 16)
    for (std::size_t k = 0; k < total; ++k) {
        errors.run([&] {
            const auto [t, m] = index.at(k);
            auto clone = cloneFibre(*(*lists[t].fibres)[m]);
            if (clone->numberOfSegments() > 0) {
                fronts[t][m] = clone->segment(0).getStartPoint();
                hasFront[t][m] = 1;
            }
            clones[t][m] = std::move(clone);
        });
    }
    errors.rethrow();

    // Along the thread: each filament continues in the clone that starts
    // where it ends, the last such clone if several do.
#pragma omp parallel for num_threads(workers) schedule(dynamic, 4)
    for (std::size_t k = 0; k < total; ++k) {
        errors.run([&] {
            const auto [t, m] = index.at(k);
            const bool weft = lists[t].weft;
            const int along = weft ? copiesX : copiesY;
            const Vec3<double> stepAlong = weft ? Vec3<double>(Lx, 0, 0) : Vec3<double>(0, Ly, 0);
            // The two coordinates across the thread direction.
            const int u = weft ? 1 : 0;
            const int w = 2;
            GeneralFiberTAD& fibre = *(*lists[t].fibres)[m];
            for (int j = 1; j < along; ++j) {
                const int segments = fibre.numberOfSegments();
                if (segments == 0)
                    break;
                const Vec3<double> last = fibre.segment(segments - 1).getEndPoint();
                std::size_t match = m;
                for (std::size_t c = clones[t].size(); c-- > 0;) {
                    if (hasFront[t][c] && std::fabs(fronts[t][c][u] - last[u]) <= 1e-9 &&
                        std::fabs(fronts[t][c][w] - last[w]) <= 1e-9) {
                        match = c;
                        break;
                    }
                }
                auto piece = cloneFibre(*clones[t][match]);
                piece->translate(scaled(stepAlong, j));
                fibre.appendFibre(*piece);
            }
        });
    }
    errors.rethrow();

    // Across: the copies of every extended fibre, at the places the steps in
    // order give them (copy i of fibre m at i * original + m).
    for (std::size_t t = 0; t < lists.size(); ++t) {
        const int across = lists[t].weft ? copiesY : copiesX;
        lists[t].fibres->resize(sizes[t] * std::size_t(std::max(across, 1)));
    }
#pragma omp parallel for num_threads(workers) schedule(dynamic, 4)
    for (std::size_t k = 0; k < total; ++k) {
        errors.run([&] {
            const auto [t, m] = index.at(k);
            clones[t][m].reset();
            const bool weft = lists[t].weft;
            const int across = weft ? copiesY : copiesX;
            const Vec3<double> stepAcross = weft ? Vec3<double>(0, Ly, 0) : Vec3<double>(Lx, 0, 0);
            auto& fibres = *lists[t].fibres;
            for (int i = 1; i < across; ++i) {
                auto copy = cloneFibre(*fibres[m]);
                copy->translate(scaled(stepAcross, i));
                fibres[std::size_t(i) * sizes[t] + m] = std::move(copy);
            }
            for (int i = 0; i < std::max(across, 1); ++i)
                finish(*fibres[std::size_t(i) * sizes[t] + m], weft);
        });
    }
    errors.rethrow();
}

struct ThreadObjects
{
    std::vector<std::unique_ptr<GeneralFiberTAD>> fibres;
    std::int32_t materialID = 0;
};

// One object of the result: a fibre as it is, or the parts of a copy that
// become one combined object.
struct CombineSlot
{
    std::unique_ptr<BaseTAD> object;
    std::vector<std::unique_ptr<BaseTAD>> parts;
    std::int32_t materialID = 0;
};

// The result slots of one thread's list of copies (see combineCopies), appended.
void addCopySlots(std::vector<std::unique_ptr<BaseTAD>> objects, int copies, std::int32_t materialID,
                  std::vector<CombineSlot>& entries)
{
    const std::size_t b = copies < 1 ? 0 : objects.size() / std::size_t(copies);
    if (b <= 1) {
        for (auto& o : objects)
            entries.push_back(CombineSlot{std::move(o), {}, materialID});
        return;
    }
    for (int g = 0; g < copies; ++g) {
        CombineSlot slot;
        slot.materialID = materialID;
        for (std::size_t k = 0; k < b; ++k)
            slot.parts.push_back(std::move(objects[std::size_t(g) * b + k]));
        entries.push_back(std::move(slot));
    }
}

// Builds the combined objects of the slots. A composite places its parts
// on its own threads only eight or more to a thread, so composites of few
// parts are built side by side instead, each on one thread, when there are
// enough of them.
void combineSlots(std::vector<CombineSlot>& entries)
{
    std::vector<std::size_t> groups;
    std::size_t largest = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (!entries[k].parts.empty()) {
            groups.push_back(k);
            largest = std::max(largest, entries[k].parts.size());
        }
    }
    const auto build = [&entries](std::size_t k) {
        auto group = std::make_unique<CombinedObjectTAD>();
        // Fibre parts: their copies draw nothing, so a thread's thousands of
        // filaments are placed side by side.
        group->setParallelParts(true);
        group->addObjects(std::move(entries[k].parts), true);
        entries[k].object = std::move(group);
    };
    const int threads = std::max(getNumberOfThreads(), 1);
    if (threads == 1 || groups.size() < std::size_t(threads) || largest >= 8 * std::size_t(threads)) {
        for (const std::size_t k : groups)
            build(k);
        return;
    }
    RegionErrors errors;
    const auto count = std::int64_t(groups.size());
    // A static split: moving the objects later (installWeave) uses the same
    // one, so each object's parts are freed by the thread that made them.
#pragma omp parallel for num_threads(threads) schedule(static)
    for (std::int64_t i = 0; i < count; ++i)
        errors.run([&] { build(groups[std::size_t(i)]); });
    errors.rethrow();
}

}  // namespace

int WeaveModel::makePeriodicCopies(std::vector<std::unique_ptr<GeneralFiberTAD>>& objects, const std::string& name,
                                   int copiesX, int copiesY) const
{
    const bool weft = name == "weft";
    copyPeriodically({CopyList{&objects, weft}}, lengthX(), lengthY(), copiesX, copiesY,
                     [](GeneralFiberTAD&, bool) {});
    return weft ? copiesY : copiesX;
}

void WeaveModel::combineCopies(std::vector<std::unique_ptr<BaseTAD>>& objects, int copies)
{
    std::vector<CombineSlot> entries;
    addCopySlots(std::move(objects), copies, 0, entries);
    combineSlots(entries);
    objects.clear();
    for (CombineSlot& slot : entries)
        objects.push_back(std::move(slot.object));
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
    // All threads' copies at once, wefts first; every finished fibre is
    // sheared and, without periodicity, moved back by one cell.
    std::vector<CopyList> copyLists;
    for (ThreadObjects& o : wefts)
        copyLists.push_back(CopyList{&o.fibres, true});
    for (ThreadObjects& o : warps)
        copyLists.push_back(CopyList{&o.fibres, false});
    copyPeriodically(copyLists, Lx, Ly, copiesX, copiesY, [&](GeneralFiberTAD& f, bool weft) {
        std::vector<Vec3<double>> points = f.getPoints();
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
        f.setPoints(points);
    });
    // The copies of all threads combined at once, wefts first.
    std::vector<CombineSlot> entries;
    const auto hand = [&](ThreadObjects& o, bool weft) {
        std::vector<std::unique_ptr<BaseTAD>> list;
        list.reserve(o.fibres.size());
        for (auto& f : o.fibres)
            list.push_back(std::move(f));
        addCopySlots(std::move(list), weft ? copiesY : copiesX, o.materialID, entries);
    };
    for (ThreadObjects& o : wefts)
        hand(o, true);
    for (ThreadObjects& o : warps)
        hand(o, false);
    combineSlots(entries);
    for (CombineSlot& slot : entries) {
        materialIDs.push_back(slot.materialID);
        objects.push_back(std::move(slot.object));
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
