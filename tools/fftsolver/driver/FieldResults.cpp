#include "tools/fftsolver/driver/FieldResults.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/SolutionField.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/Keywords.h"

namespace tessaro::fft {

namespace {

void restore(SolutionField& field)
{
    if (field.loadCaseMode())
        field.ensureSolutionInBuffer();
    else
        field.applyPendingUpdate();
}

}  // namespace

ResultSource smallStrainResultSource(SolutionField& field, const SchemeContext& context,
                                     const std::string& calibration, const std::vector<std::int64_t>& referenceVoxel,
                                     const ColorImage<unsigned char>* structure)
{
    ResultSource s;
    const bool strain = field.isStrainBased();
    s.primaryName = strain ? "Strain" : "Stress";
    s.dualName = strain ? "Stress" : "Strain";
    s.primaryIsStrain = strain;
    s.weights = field.primaryRule() ? field.primaryRule()->weights : std::vector<double>{1.0};
    SolutionField* f = &field;
    const SchemeContext* c = &context;
    if (structure)
        s.colourOf = [structure](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t X, std::uint64_t Y,
                                 std::uint64_t Z) { return structure->at(X, Y, Z); };
    else
        s.colourOf = [c](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t,
                         std::uint64_t) { return c->colours.at(x, y, z); };
    s.primaryValue = [f](std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char,
                         double* six) {
        for (std::uint64_t m = 0; m < 6; ++m)
            six[m] = f->valueAt(q, m, x, y, z);
    };
    s.dualValue = [f, c, strain](std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char,
                                 double* six) {
        // The law is the solver voxel's, whatever colour the output shows.
        const SmallStrainLaw* law = c->laws[c->colours.at(x, y, z)];
        if (law == nullptr || law->law == nullptr) {
            std::fill(six, six + 6, 0.0);
            return;
        }
        VoigtVector own, out;
        for (int m = 0; m < 6; ++m)
            own(m) = f->valueAt(q, std::uint64_t(m), x, y, z);
        if (strain)
            law->law->S(q, x, y, z, own, out);
        else
            law->law->E(q, x, y, z, own, out);
        for (int m = 0; m < 6; ++m)
            six[m] = out(m);
    };
    s.restoreSolution = [f] { restore(*f); };
    s.prepareResiduum = [] {
        fatalInputError("The residuum (Postprocessing/ResiduumComponents) is not available yet");
    };
    std::shared_ptr<std::array<double, 6>> mean = s.displacementMean;
    s.prepareDisplacement = [f, c, strain, calibration, referenceVoxel, mean] {
        if (f->bufferState() == BufferState::Displacement)
            return;
        if (!f->loadCaseMode())
            f->flushPendingStepSave();
        restore(*f);
        if (!strain)
            f->convertToDualField(*c);
        *mean = computeDisplacement(f->pointView(), c->lengths, calibration, referenceVoxel);
        f->setBufferState(BufferState::Displacement);
    };
    s.buffer = field.pointView();
    return s;
}

ResultGrid stepResultGrid(const Keywords& keywords, const std::array<std::uint64_t, 3>& solver,
                          const std::array<std::uint64_t, 3>& structure, double voxelLength)
{
    ResultGrid grid;
    grid.solver = solver;
    grid.voxelLength = voxelLength;
    if (keywords.getFastEstimateSolution() || keywords.getResamplingMode() != "None") {
        grid.output = structure;
        grid.bufferValues = !keywords.getReconstructSolution();
    }
    return grid;
}

std::uint64_t iterationCount()
{
    return runCounters().iterations;
}

}  // namespace tessaro::fft
