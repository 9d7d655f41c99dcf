// The FFT solvers' inputs: the first byte picks a ".pde" key/value deck, an
// ".xml" deck or a ".cff" material file, the rest is the file. A deck goes
// through the parser and the keyword tables as a run reads it; a material
// file through its reader. FatalInputError is how all of them refuse.
#include "fuzz/FuzzSupport.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/materials/MaterialVector.h"

#include <iostream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    if (size < 1)
        return 0;
    // Every missing key is a line on standard error.
    static const bool quiet = (std::cerr.rdbuf(nullptr), true);
    (void)quiet;
    static const char* const suffixes[] = {"pde", "xml", "cff"};
    const int kind = data[0] % 3;
    const std::string path = fuzz::inputFile(data + 1, size - 1, suffixes[kind]).toStdString();
    try {
        if (kind == 2) {
            fft::MaterialVector::readMaterialParameterFile(path);
        } else {
            const fft::ParameterFile deck = fft::openParameterFile(path, "kestrane");
            fft::KeyWordsTessaro table(deck);
        }
    } catch (const fft::FatalInputError&) {
    }
    return 0;
}
