#include "tools/fftsolver/driver/FieldResults.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/SolutionField.h"
#include "tools/fftsolver/input/FatalInputError.h"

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
                                     const std::string& calibration, const std::vector<std::int64_t>& referenceVoxel)
{
    ResultSource s;
    const bool strain = field.isStrainBased();
    s.primaryName = strain ? "Strain" : "Stress";
    s.dualName = strain ? "Stress" : "Strain";
    s.primaryIsStrain = strain;
    s.weights = field.primaryRule() ? field.primaryRule()->weights : std::vector<double>{1.0};
    SolutionField* f = &field;
    const SchemeContext* c = &context;
    s.colourOf = [c](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t,
                     std::uint64_t) { return c->colours.at(x, y, z); };
    s.primaryValue = [f](std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char,
                         double* six) {
        for (std::uint64_t m = 0; m < 6; ++m)
            six[m] = f->valueAt(q, m, x, y, z);
    };
    s.dualValue = [f, c, strain](std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                 unsigned char colour, double* six) {
        const SmallStrainLaw* law = c->laws[colour];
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
    s.prepareDisplacement = [f, c, strain, calibration, referenceVoxel] {
        if (f->bufferState() == BufferState::Displacement)
            return;
        if (!f->loadCaseMode())
            f->flushPendingStepSave();
        restore(*f);
        if (!strain)
            f->convertToDualField(*c);
        computeDisplacement(f->pointView(), c->lengths, calibration, referenceVoxel);
        f->setBufferState(BufferState::Displacement);
    };
    s.buffer = field.pointView();
    return s;
}

}  // namespace tessaro::fft
