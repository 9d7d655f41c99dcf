#include "tools/fftsolver/schemes/KrylovFrame.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"

#include <algorithm>
#include <cmath>

namespace tessaro::fft {

namespace {

double measureOf(ElasticityHyperelasticityImage& field, const SchemeContext& context, const KeyWordsTessaro& keywords)
{
    if (keywords.useSimpleConvergenceNorm())
        return field.squaredDistanceFromZeroLoad();
    if (keywords.useStressConvergenceNorm())
        return field.stressConvergenceMeasure(context);
    return 0.0;
}

}  // namespace

StoppingChain stoppingChainOf(const KeyWordsTessaro& keywords)
{
    return StoppingChain(keywords.useSimpleConvergenceNorm(), keywords.useDivergenceConvergenceNorm(),
                         keywords.useStressConvergenceNorm(), keywords.getCheckIntervallLength());
}

KrylovStart startLoadCase(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                          const KeyWordsTessaro& keywords, bool baseFlag, int loadCase, int& finishedSolves, int step,
                          const StopEnvironment& env, StoppingChain& chain, bool alwaysFromZeroLoad,
                          const std::function<void()>& firstStep)
{
    if (!context.loadMatchesFormulation)
        fatalInputError("The Krylov load-case solves under a mixed or rotated load (input/ProblemFormulation) are "
                        "not available yet");
    KrylovStart s;
    s.load = loadCaseLoad(keywords, field.componentsPerPoint(), loadCase, step);
    double before = 0.0;
    if ((alwaysFromZeroLoad || keywords.isMacroscopicLoadZero()) && !baseFlag)
        field.resetToZeroLoad();
    else
        before = measureOf(field, context, keywords);
    if (firstStep) {
        firstStep();
    } else {
        field.linearSchemeStep(context, s.load.data());
        ++runCounters().matrixVectorProductCounter;
    }
    s.stores.previous = before;
    s.stores.running = measureOf(field, context, keywords);
    const long double root = std::sqrt(static_cast<long double>(s.stores.running)) -
                             std::sqrt(static_cast<long double>(before));
    s.reference = double(root * root);
    if (chain.needsDivergenceSetup())
        divergenceStopTestLoadCase(field, context, keywords, finishedSolves, baseFlag, step, -1, s.divergence, env,
                                   loadCase);
    return s;
}

KrylovStart startTimeStep(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                          const KeyWordsTessaro& keywords, int step, const StopEnvironment& env, StoppingChain& chain)
{
    if (!context.loadMatchesFormulation)
        fatalInputError("The Krylov time-step solves under a mixed or rotated load (input/ProblemFormulation) are "
                        "not available yet");
    KrylovStart s;
    const std::uint64_t components = field.componentsPerPoint();
    s.load.assign(std::max<std::uint64_t>(components, 9), 0.0);
    keywords.getMacroscopicLoad(keywords.getTime(step + 1), s.load.data(), false);
    s.load.resize(components);
    if (step == 0)
        field.resetToZeroLoad();
    field.linearSchemeStep(context, s.load.data());
    ++runCounters().matrixVectorProductCounter;
    s.stores.running = measureOf(field, context, keywords);
    s.reference = s.stores.running;
    if (chain.needsDivergenceSetup())
        divergenceStopTest(field, context, keywords, step, -1, s.divergence, env);
    return s;
}

bool loadCaseChecks(StoppingChain& chain, ElasticityHyperelasticityImage& field, const SchemeContext& context,
                    const KeyWordsTessaro& keywords, bool baseFlag, int loadCase, int& finishedSolves, int step,
                    int i, KrylovStart& s, const StopEnvironment& env)
{
    const auto counted = [&](bool passed) {
        if (passed)
            --finishedSolves;
        return passed;
    };
    const bool done = chain.iterate(
        [&] {
            return counted(simpleStopTestLoadCase(field, keywords, finishedSolves, baseFlag, step, i, s.stores,
                                                  s.reference, env));
        },
        [&] {
            return counted(divergenceStopTestLoadCase(field, context, keywords, finishedSolves, baseFlag, step, i,
                                                      s.divergence, env, loadCase));
        },
        [&] {
            return counted(stressStopTestLoadCase(field, context, keywords, finishedSolves, baseFlag, step, i,
                                                  s.stores, s.reference, env));
        });
    if (done)
        ++finishedSolves;
    return done;
}

bool timeStepChecks(StoppingChain& chain, ElasticityHyperelasticityImage& field, const SchemeContext& context,
                    const KeyWordsTessaro& keywords, int step, int i, KrylovStart& s, const StopEnvironment& env)
{
    return chain.iterate(
        [&] { return simpleStopTest(field, keywords, step, i, s.stores, s.reference, env); },
        [&] { return divergenceStopTest(field, context, keywords, step, i, s.divergence, env); },
        [&] { return stressStopTest(field, context, keywords, step, i, s.stores, s.reference, env); });
}

void loadCaseBreakdown(const KeyWordsTessaro& keywords, int& finishedSolves, const StopEnvironment& env)
{
    if (!keywords.getLinearizeWithNR()) {
        *env.out << std::endl;
        ++finishedSolves;
    }
}

}  // namespace tessaro::fft
