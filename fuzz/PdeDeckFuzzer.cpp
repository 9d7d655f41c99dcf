// The PDE solver's deck reader: the deck text and the typed getters the
// input phase calls on it. Fatal input errors do not end the process here
// (the logger's exit is off), so every getter runs to its default.
#include "fuzz/FuzzSupport.h"

#include "core/TSTufLib/StringMap.h"
#include "tools/generators/input/solverInput.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    const QString path = fuzz::inputFile(data, size, "pde");
    std::FILE* file = std::fopen(path.toLocal8Bit().constData(), "rb");
    if (!file)
        return 0;
    StringMap deck;
    deck.read(file, true);
    std::fclose(file);
    solverInput input(deck, "input.pde");
    for (const char* key : {"Equation", "ResultsFileName", "LogFileName", "GeometryDescriptionFile",
                            "ProjectDirectory", "MaterialBetaFile", "RestartFile"})
        input.getString(key, false, "");
    for (const char* key : {"NumberOfThreads", "MaxNumberOfIterations", "OutputPrecisionFloat", "Materials"})
        input.getInt(key, false, 1);
    for (const char* key : {"U0", "U1", "Tolerance", "BoxelLengthX", "Viscosity"})
        input.getDouble(key, false, 1.0);
    for (const char* key : {"WriteFluxToFile", "IsPeriodic", "Restart"})
        input.getBool(key, false, false);
    if (deck.contains("ComputationDirection"))
        input.getE("ComputationDirection", "");
    if (deck.contains("Iterations"))
        input.getRInt("Iterations", 0, 1000000);
    if (deck.contains("StoppingTolerance"))
        input.getRDbl("StoppingTolerance", 0.0, 1.0);
    return 0;
}
