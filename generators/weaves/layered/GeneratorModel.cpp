/*
 * Runs the weave solver once, on construction, and from then on works on the solver's shared
 * result, through which both the lookups and the shifts go.
 */
#include "generators/weaves/layered/GeneratorModel.h"

#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/TADObjects.h"
#include "structure/objects/BaseTAD.h"

namespace tessaro::Textavo::NewWeave {

GeneratorModel::GeneratorModel(const BindingModel& model, SnapshotCallback snapshotCallback, int threadCount)
    : solver(model)
{
    if (threadCount > 0)
        solver.setThreadCount(threadCount);
    solver.solve(model.getSolverSettings(), std::move(snapshotCallback));
    resultRef = solver.lastResult();
    // Each shift moves zMin and zMax along with the objects: zMin -2 and zMax 3 become 0 and 5,
    // then 1 and 6 with an inlet of 1.
    translate(Vec3<double>(0, 0, -resultRef->zMin));
    translate(Vec3<double>(0, 0, model.getGlobalSettings().inlet));
    resultRef->zMax += model.getGlobalSettings().outlet;
}

GeneratorModel::~GeneratorModel() = default;

std::vector<BaseTAD*> GeneratorModel::objectsOfMaterial(int id) const
{
    std::vector<BaseTAD*> list;
    for (const auto& o : resultRef->objects.at(std::size_t(id)))
        list.push_back(o.get());
    return list;
}

std::vector<std::unique_ptr<BaseTAD>> GeneratorModel::takeObjectsOfMaterial(int id)
{
    std::vector<std::unique_ptr<BaseTAD>> taken;
    // The swap leaves an empty list behind, so a second call hands out nothing and translate no
    // longer reaches these objects.
    taken.swap(resultRef->objects.at(std::size_t(id)));
    return taken;
}

Vec3<double> GeneratorModel::domainSize() const
{
    return solver.domainExtent();
}

void GeneratorModel::translate(const Vec3<double>& v)
{
    for (auto& list : resultRef->objects) {
        for (auto& o : list)
            o->translate(v);
    }
    resultRef->zMin += v.z;
    resultRef->zMax += v.z;
}

}  // namespace tessaro::Textavo::NewWeave
