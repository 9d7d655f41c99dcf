#pragma once

#include "core/settings/Vec3.h"
#include "generators/weaves/layered/WeaveSolver.h"

#include <memory>
#include <vector>

namespace tessaro {
class BaseTAD;
}

namespace tessaro::Textavo::NewWeave {

class BindingModel;
struct TADObjects;

// One generation run of the layered weave: builds and runs the weave solver
// on the model, takes its result and places the fabric in z between the
// inlet and outlet margins (afterwards zMin = inlet, zMax = inlet +
// thickness + outlet, the height of the domain).
class GeneratorModel
{
public:
    GeneratorModel(const BindingModel& model, SnapshotCallback snapshotCallback, int threadCount = 0);
    virtual ~GeneratorModel();

    // Views of the objects of material ID 0..15, in the solver's order.
    std::vector<BaseTAD*> objectsOfMaterial(int id) const;
    // Hands the objects of one material ID over to the caller.
    std::vector<std::unique_ptr<BaseTAD>> takeObjectsOfMaterial(int id);
    Vec3<double> domainSize() const;
    void translate(const Vec3<double>& v);

    const TADObjects& result() const { return *resultRef; }

private:
    std::shared_ptr<TADObjects> resultRef;
    WeaveSolver solver;
};

}  // namespace tessaro::Textavo::NewWeave
