#pragma once

#include "tools/fftsolver/input/ParameterFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::fft {

// The user material routine "umat_" with the published calling interface:
// C linkage, 37 arguments, all by address, no hidden length argument,
// 32-bit integers and reals of the chosen precision.
extern "C" {
using UmatRoutineDouble = void (*)(double* stress, double* statev, double* ddsdde, double* sse, double* spd,
                                   double* scd, double* rpl, double* ddsddt, double* drplde, double* drpldt,
                                   double* stran, double* dstran, double* time, double* dtime, double* temp,
                                   double* dtemp, double* predef, double* dpred, char* cmname, std::int32_t* ndi,
                                   std::int32_t* nshr, std::int32_t* ntens, std::int32_t* nstatv, double* props,
                                   std::int32_t* nprops, double* coords, double* drot, double* pnewdt,
                                   double* celent, double* dfgrd0, double* dfgrd1, std::int32_t* noel,
                                   std::int32_t* npt, std::int32_t* layer, std::int32_t* kspt, std::int32_t* kstep,
                                   std::int32_t* kinc);
using UmatRoutineSingle = void (*)(float* stress, float* statev, float* ddsdde, float* sse, float* spd,
                                   float* scd, float* rpl, float* ddsddt, float* drplde, float* drpldt,
                                   float* stran, float* dstran, float* time, float* dtime, float* temp,
                                   float* dtemp, float* predef, float* dpred, char* cmname, std::int32_t* ndi,
                                   std::int32_t* nshr, std::int32_t* ntens, std::int32_t* nstatv, float* props,
                                   std::int32_t* nprops, float* coords, float* drot, float* pnewdt, float* celent,
                                   float* dfgrd0, float* dfgrd1, std::int32_t* noel, std::int32_t* npt,
                                   std::int32_t* layer, std::int32_t* kspt, std::int32_t* kstep,
                                   std::int32_t* kinc);
}

// CMNAME: the material law's name, blank-padded to 80 characters.
inline constexpr std::size_t kUmatNameLength = 80;

// The parameters of a user material ("Precision", "UMat", "MaterialLaw",
// "IsotropicMaterialLaw", "AffinLinearMaterialLaw", "Parameters",
// "InternalVariables", "InternalEnergy").
struct UmatSettings
{
    int precision = 1;  // 0 single, 1 double
    std::string umatFile;
    std::string materialLawName;
    bool isotropicMaterialLaw = true;
    bool affinLinearMaterialLaw = false;
    std::vector<double> properties;
    std::vector<std::string> stateVariableNames;
    std::vector<double> initialStateValues;
    bool keepInternalEnergy = false;
};

// Reads the settings from the material's parameter block. A "Parameters"
// or "InternalVariables" entry without a name and a value is fatal, naming
// the material and the entry.
UmatSettings readUmatSettings(const ParameterFile& parameters, const std::string& materialName);

// The user's file made into a loaded library for one colour: copied beside
// the deck as <base>_<colour>.<ext>; a source (Fortran, or C++ for "cpp" and
// "cxx") gets the include file and missing utility stubs and is compiled
// into <base>_<colour>.so; then the library is loaded and "umat_" looked up.
// Every failure is fatal. The compiler runs without a shell.
class UmatLibrary
{
public:
    UmatLibrary(const UmatSettings& settings, unsigned char colour, const std::string& compilerCommand,
                const std::string& compilerOptions, const std::string& deckFolder);
    ~UmatLibrary();
    UmatLibrary(const UmatLibrary&) = delete;
    UmatLibrary& operator=(const UmatLibrary&) = delete;

    UmatRoutineDouble umatDouble() const { return m_double; }
    UmatRoutineSingle umatSingle() const { return m_single; }
    const std::string& sourceCopyPath() const { return m_sourceCopyPath; }
    const std::string& libraryPath() const { return m_libraryPath; }

    // The compiler's argument list (argv[0] first) for a source copy.
    static std::vector<std::string> compilerArguments(const std::string& compilerCommand,
                                                      const std::string& compilerOptions, int precision,
                                                      const std::string& libraryPath,
                                                      const std::string& sourceCopyPath);

private:
    void compile(const UmatSettings& settings, const std::string& compilerCommand, const std::string& compilerOptions,
                 const std::string& deckFolder);
    void load(int precision);

    std::string m_sourceCopyPath;
    std::string m_libraryPath;
    void* m_handle = nullptr;
    UmatRoutineDouble m_double = nullptr;
    UmatRoutineSingle m_single = nullptr;
};

}  // namespace tessaro::fft
