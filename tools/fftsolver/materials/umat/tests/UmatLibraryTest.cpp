/*
 * Runs the library set-up end to end with real compilers and checks the routine by calling it. Two
 * embedded sources hold the same elastic law in Fortran and C++, so one expected stress serves
 * both languages and both precisions. Helpers write the sources into the working directory, build
 * the parameter block and make a single call; the tests then inspect the stress, the files left in
 * the deck folder and the texts of fatal exits. Files persist between steps, so several checks
 * depend on what an earlier build left behind.
 */
#include "tools/fftsolver/materials/umat/UmatLibrary.h"
#include "tools/fftsolver/materials/umat/UMAT.h"

#include "tools/fftsolver/images/tests/FatalExit.h"
#include "tools/fftsolver/input/ParameterFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tessaro::fft {
namespace {

namespace fs = std::filesystem;

// An isotropic linear law: PROPS = (E, nu), DDSDDE its stiffness in the
// routine's order, STRESS += DDSDDE * DSTRAN; one state variable counts
// the calls.
const char* kFortranLaw = R"(      SUBROUTINE UMAT(STRESS,STATEV,DDSDDE,SSE,SPD,SCD,RPL,DDSDDT,
     1 DRPLDE,DRPLDT,STRAN,DSTRAN,TIME,DTIME,TEMP,DTEMP,PREDEF,DPRED,
     2 CMNAME,NDI,NSHR,NTENS,NSTATV,PROPS,NPROPS,COORDS,DROT,PNEWDT,
     3 CELENT,DFGRD0,DFGRD1,NOEL,NPT,LAYER,KSPT,KSTEP,KINC)
      INCLUDE 'ABA_PARAM.INC'
      CHARACTER*80 CMNAME
      DIMENSION STRESS(NTENS),STATEV(NSTATV),DDSDDE(NTENS,NTENS),
     1 DDSDDT(NTENS),DRPLDE(NTENS),STRAN(NTENS),DSTRAN(NTENS),
     2 TIME(2),PREDEF(1),DPRED(1),PROPS(NPROPS),COORDS(3),DROT(3,3),
     3 DFGRD0(3,3),DFGRD1(3,3)
      E = PROPS(1)
      XNU = PROPS(2)
      XLAM = E*XNU/((1.0+XNU)*(1.0-2.0*XNU))
      XMU = E/(2.0*(1.0+XNU))
      DO I=1,NTENS
        DO J=1,NTENS
          DDSDDE(I,J) = 0.0
        END DO
      END DO
      DO I=1,3
        DO J=1,3
          DDSDDE(I,J) = XLAM
        END DO
        DDSDDE(I,I) = XLAM + 2.0*XMU
        DDSDDE(I+3,I+3) = XMU
      END DO
      DO I=1,NTENS
        DO J=1,NTENS
          STRESS(I) = STRESS(I) + DDSDDE(I,J)*DSTRAN(J)
        END DO
      END DO
      STATEV(1) = STATEV(1) + 1.0
      RETURN
      END
)";

// The C++ twin of the Fortran law. PRECISION is not defined here but comes from the compiler's
// command line, so compiling also proves that the macro is passed. The tangent is stored by
// columns, entry (i, j) at i + n * j, as Fortran lays it out. The name umat_ with C linkage is the
// symbol the loader looks up.
const char* kCppLaw = R"(#include <cstdint>
extern "C" void umat_(PRECISION* stress, PRECISION* statev, PRECISION* ddsdde, PRECISION*, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION* dstran,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, char*,
                      std::int32_t*, std::int32_t*, std::int32_t* ntens, std::int32_t*, PRECISION* props,
                      std::int32_t*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*,
                      std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*)
{
    const PRECISION e = props[0], nu = props[1];
    const PRECISION lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    const int n = *ntens;
    for (int i = 0; i < n * n; ++i)
        ddsdde[i] = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            ddsdde[i + n * j] = lambda;
        ddsdde[i + n * i] = lambda + 2 * mu;
        ddsdde[(i + 3) + n * (i + 3)] = mu;
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            stress[i] += ddsdde[i + n * j] * dstran[j];
    statev[0] += 1;
}
)";

// The temporary stream closes at the end of the statement, so the file is complete before a
// compiler reads it.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// Returns an empty string when the file cannot be opened, which makes the text checks on it fail.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A parameter block with one state variable, "calls", starting at 0. The blank after each comma in
// the default properties also checks that the number conversion copes with it.
ParameterFile parameters(const std::string& umat, const std::string& precision = "double",
                         const std::string& props = "E, 10;nu, 0.25")
{
    return XmlNode::parse("<Parameters><Precision>" + precision + "</Precision><UMat>" + umat +
                              "</UMat><Parameters>" + props +
                              "</Parameters><InternalVariables>calls,0</InternalVariables></Parameters>",
                          "test");
}

// One evaluation: uniaxial strain increment 1e-3 along 11 from zero.
template <class R, class Routine>
std::array<R, 6> uniaxialStress(Routine routine, const UmatSettings& s)
{
    // Stress and total strain start at zero, so the returned stress is the tangent times the
    // increment alone. R must match the precision the library was built for, because the routine
    // reads the arrays through bare addresses.
    std::array<R, 6> stress{}, dstran{R(0.001), 0, 0, 0, 0, 0}, stran{}, ddsdt{}, drplde{};
    std::array<R, 36> ddsdde{};
    std::vector<R> props(s.properties.begin(), s.properties.end());
    // `zero` stands in for several scalar arguments at once, which works because neither law reads
    // or writes them.
    R statev[1] = {0}, zero = 0, sse = 0, spd = 0, scd = 0, dtime = 1, time[2] = {0, 0}, coords[3] = {};
    R drot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, f0[9] = {}, f1[9] = {}, predef = 0, dpred = 0;
    char name[kUmatNameLength];
    // Fortran text has no terminator, so the name is filled with blanks over its full length.
    std::fill(std::begin(name), std::end(name), ' ');
    // ntens is the sum of three normal and three shear components and sets the 6 x 6 size of the
    // tangent.
    std::int32_t ndi = 3, nshr = 3, ntens = 6, nstatv = 1, nprops = std::int32_t(props.size()), noel = 0, npt = 0,
                 kstep = 1, kinc = 1;
    // The two null addresses are for layer and kspt, which the laws do not touch.
    routine(stress.data(), statev, ddsdde.data(), &sse, &spd, &scd, &zero, ddsdt.data(), drplde.data(), &zero,
            stran.data(), dstran.data(), time, &dtime, &zero, &zero, &predef, &dpred, name, &ndi, &nshr, &ntens,
            &nstatv, props.data(), &nprops, coords, drot, &zero, &zero, f0, f1, &noel, &npt, nullptr, nullptr,
            &kstep, &kinc);
    // The law adds one to its state variable, so the value 1 shows that the call reached the body
    // once and that statev arrived in its right place.
    EXPECT_EQ(statev[0], R(1));
    return stress;
}

// Builds both sources in both precisions under one colour. The four passes share deck/law_3.so,
// and each library object is destroyed at the end of its pass, before the next one replaces the
// file.
TEST(UmatLibraryTest, FortranAndCppSourcesCompileIntoTheirLaw)
{
    fs::create_directories("deck");
    writeFile("law.f", kFortranLaw);
    writeFile("law.cpp", kCppLaw);
    // Kept to show later that the stubs went into the copy alone.
    const std::string original = readFile("law.f");
    // E 10, nu 0.25: lambda 4, mu 4; uniaxial strain e gives (12e, 4e, 4e).
    for (const char* file : {"law.f", "law.cpp"})
        for (const char* precision : {"double", "single"}) {
            const UmatSettings s = readUmatSettings(parameters(file, precision), "M");
            ASSERT_EQ(s.properties, (std::vector<double>{10, 0.25}));
            ::testing::internal::CaptureStdout();
            // The empty compiler command selects gfortran or g++ by the file's extension.
            const UmatLibrary lib(s, 3, "", "", "deck/");
            const std::string out = ::testing::internal::GetCapturedStdout();
            EXPECT_NE(out.find("Using commandline '"), std::string::npos) << out;
            EXPECT_EQ(lib.libraryPath(), "deck/law_3.so");
            if (s.precision == 1) {
                ASSERT_NE(lib.umatDouble(), nullptr);
                const auto st = uniaxialStress<double>(lib.umatDouble(), s);
                // lambda = 10 * 0.25 / (1.25 * 0.5) = 4 and mu = 10 / 2.5 = 4, so the 11 stress is
                // (4 + 8) * 0.001 = 0.012.
                EXPECT_NEAR(st[0], 0.012, 1e-15);
                EXPECT_NEAR(st[1], 0.004, 1e-15);
                // Shear couples only to its own increment, which is zero, so the result is exact.
                EXPECT_EQ(st[3], 0.0);
            } else {
                ASSERT_NE(lib.umatSingle(), nullptr);
                const auto st = uniaxialStress<float>(lib.umatSingle(), s);
                // The tolerance is wider because a float near 0.012 is spaced about 1e-9 apart.
                EXPECT_NEAR(st[0], 0.012, 1e-8);
                EXPECT_NEAR(st[2], 0.004, 1e-8);
            }
        }
    EXPECT_EQ(readFile("law.f"), original);  // the user's file is never changed
    const std::string copy = readFile("deck/law_3.f");
    EXPECT_NE(copy.find("      SUBROUTINE ROTSIG(S,R,SPRIME,LSTR,NDI,NSHR)"), std::string::npos);
    EXPECT_NE(copy.find("      SUBROUTINE XIT()"), std::string::npos);
    // The single-precision Fortran build was the last to write this file; the C++ passes after it
    // leave it alone, hence real*4.
    EXPECT_EQ(readFile("deck/ABA_PARAM.INC"), "      implicit real*4(a-h,o-z)\n      implicit integer(i-n)\n");
}

// First builds a real library in another folder, then offers it under a plain name in the deck
// folder, so the set-up has to find it through the fallback.
TEST(UmatLibraryTest, ReadyLibraryFoundInTheDeckFolderIsCopiedPerColour)
{
    fs::create_directories("build");
    fs::create_directories("deck");
    writeFile("ready.cpp", kCppLaw);
    ::testing::internal::CaptureStdout();
    {
        // The block destroys this object, and so unloads the library, before its file is copied.
        const UmatLibrary built(readUmatSettings(parameters("ready.cpp"), "M"), 1, "", "", "build/");
    }
    ::testing::internal::GetCapturedStdout();
    // Only the deck folder holds the library the deck names.
    fs::copy_file("build/ready_1.so", "deck/ready.so", fs::copy_options::overwrite_existing);
    // With a ready.so in the working directory the first copy attempt would succeed and the
    // fallback would not be tested.
    ASSERT_FALSE(fs::exists("ready.so"));
    ::testing::internal::CaptureStdout();
    const UmatLibrary lib(readUmatSettings(parameters("ready.so"), "M"), 4, "", "", "deck/");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "a ready library is not compiled";
    // For a ready library the source copy and the library are one file, named with the new colour
    // 4 and not the 1 it was built with.
    EXPECT_EQ(lib.sourceCopyPath(), "deck/ready_4.so");
    EXPECT_EQ(lib.libraryPath(), "deck/ready_4.so");
    ASSERT_NE(lib.umatDouble(), nullptr);
    EXPECT_NEAR(uniaxialStress<double>(lib.umatDouble(), readUmatSettings(parameters("ready.so"), "M"))[0], 0.012,
                1e-15);
}

TEST(UmatLibraryTest, CharacterComparisonIgnoresCaseOnly)
{
    EXPECT_TRUE(UMAT::charEqualsIgnoringCase('s', 'S'));
    EXPECT_TRUE(UMAT::charEqualsIgnoringCase('x', 'x'));
    EXPECT_FALSE(UMAT::charEqualsIgnoringCase('s', 't'));
    // Where char is signed, 0xC4 arrives as a negative int. The cast to unsigned char inside the
    // comparison turns it into 196, a value tolower accepts.
    EXPECT_TRUE(UMAT::charEqualsIgnoringCase(static_cast<char>(0xC4), static_cast<char>(0xC4)));
    const std::string line = "      subroutine rotsig(s, drot, sprime, lstr, ndi, nshr)";
    const std::string name = "SUBROUTINE ROTSIG";
    // The use appendStubs makes of the comparison: an upper-case name is found in a lower-case
    // source line.
    EXPECT_NE(std::search(line.begin(), line.end(), name.begin(), name.end(), UMAT::charEqualsIgnoringCase), line.end());
    const std::string other = "      SUBROUTINE XITS";
    EXPECT_EQ(std::search(other.begin(), other.end(), name.begin(), name.end(), UMAT::charEqualsIgnoringCase),
              other.end());
}

TEST(UmatLibraryTest, StubsOnlyForMissingRoutinesAndArgumentsWithoutShell)
{
    fs::create_directories("deck");
    // The added line is a Fortran comment, yet it counts as a mention of ROTSIG, so that stub is
    // left out while the one for XIT is still added.
    writeFile("has.f", std::string(kFortranLaw) + "C     subroutine rotsig is the user's own\n");
    const UmatSettings s = readUmatSettings(parameters("has.f"), "M");
    ::testing::internal::CaptureStdout();
    const UmatLibrary lib(s, 7, "gfortran", "", "deck/");
    ::testing::internal::GetCapturedStdout();
    const std::string copy = readFile("deck/has_7.f");
    EXPECT_EQ(copy.find("      SUBROUTINE ROTSIG"), std::string::npos);
    EXPECT_NE(copy.find("      SUBROUTINE XIT()"), std::string::npos);

    // Options split at blanks, paths never read as options, nothing quoted
    // for a shell.
    EXPECT_EQ(UmatLibrary::compilerArguments("gfortran", " -g  -Wall", 1, "d/-x_1.so", "d/-x_1.f"),
              (std::vector<std::string>{"gfortran", "-fno-f2c", "-O2", "-shared", "-s", "-fPIC", "-g", "-Wall",
                                        "-o", "./d/-x_1.so", "./d/-x_1.f"}));
    // The absolute paths pass unchanged, the "cxx" extension selects g++ for the empty command,
    // and precision 0 gives the float macro. The C++ list has no "-s".
    EXPECT_EQ(UmatLibrary::compilerArguments("", "", 0, "/a/l_1.so", "/a/l_1.cxx"),
              (std::vector<std::string>{"g++", "-O2", "-DPRECISION=float", "-shared", "-fPIC", "-o", "/a/l_1.so",
                                        "/a/l_1.cxx"}));
    EXPECT_EQ(UmatLibrary::compilerArguments("", "", 1, "l.so", "l.CPP")[0], "gfortran");  // case counts

    // A name made to look like shell syntax is a file name and nothing else.
    const std::string odd = "a;touch pwned $(touch pwned2) b.cpp";
    // The name holds blanks, a semicolon and a command substitution. Its extension is "cpp", so it
    // takes the C++ path.
    writeFile(odd, kCppLaw);
    ::testing::internal::CaptureStdout();
    const UmatLibrary strange(readUmatSettings(parameters(odd), "M"), 1, "", "", "deck/");
    ::testing::internal::GetCapturedStdout();
    // A loaded routine shows that the whole name reached the compiler as a single argument.
    EXPECT_NE(strange.umatDouble(), nullptr);
    // A shell would have run the touch commands and left these files in the working directory or
    // the deck folder.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));
    EXPECT_FALSE(fs::exists("deck/pwned"));
}

// Each case stops at a different stage: the missing source before compiling, the broken one at the
// compiler, the missing library at the load, and the one without umat_ at the symbol lookup.
TEST(UmatLibraryTest, FailuresAreFatalWithTheirTexts)
{
    fs::create_directories("deck");
    writeFile("broken.f", "      this is not fortran\n");
    // Compiles and links without error but exports only other_, so the failure comes after the
    // library has been opened.
    writeFile("nosym.cpp", "extern \"C\" void other_() {}\n");
    // Named as colour 2 builds it from stale.f, so the load would find this file if compile() had
    // not removed it.
    writeFile("deck/stale_2.so", "");  // left by an earlier run
    writeFile("stale.f", "      this is not fortran either\n");
    ::testing::internal::CaptureStdout();
    const struct
    {
        const char* file;
        // Matched as a pattern: the ".*" in the last entry skips over the loader's own wording,
        // which varies.
        const char* text;
    } cases[] = {
        {"absent.f", "UMAT Fortran Routine does not exist"},
        {"broken.f", "Could not compile the Fortran file deck/broken_2.f"},
        {"absent.so", "Could not find the object file deck/absent_2.so"},
        {"nosym.cpp", "Could not find the function umat in the shared library\n.*umat_"},
    };
    for (const auto& c : cases) {
        const UmatSettings s = readUmatSettings(parameters(c.file), "M");
        // All cases use colour 2, which is why the expected texts name files ending in _2.
        EXPECT_FATAL_EXIT(UmatLibrary(s, 2, "", "", "deck/"), c.text) << c.file;
    }
    // A compiler that succeeds without making a library: the library of an
    // earlier run was removed first, so none is loaded.
    EXPECT_FATAL_EXIT(UmatLibrary(readUmatSettings(parameters("stale.f"), "M"), 2, "true", "", "deck/"),
                      "Could not find the object file deck/stale_2.so");
    ::testing::internal::GetCapturedStdout();
    // The first entry is complete and passes; "nu" has one field and stops the reading. The file
    // x.f need not exist, since reading the settings does not open it.
    EXPECT_FATAL_EXIT(readUmatSettings(parameters("x.f", "double", "E, 1;nu"), "Steel"),
                      "The entry \"nu\" of Parameters of the material Steel needs a name and a value.");
}

// Covers the spellings of the flags, a missing list and an empty list entry in one block.
TEST(UmatLibraryTest, SettingsReadTheirFlagsAndLists)
{
    const auto s = readUmatSettings(
        XmlNode::parse("<P><Precision>SINGLE</Precision><UMat>u.so</UMat><IsotropicMaterialLaw>0</IsotropicMaterialLaw>"
                       "<AffinLinearMaterialLaw>True</AffinLinearMaterialLaw><InternalEnergy>1</InternalEnergy>"
                       "<InternalVariables>a,1.5;;b,2</InternalVariables></P>",
                       "t"),
        "M");
    EXPECT_EQ(s.precision, 1);  // only "single" selects single precision
    EXPECT_FALSE(s.isotropicMaterialLaw);
    EXPECT_TRUE(s.affinLinearMaterialLaw);
    EXPECT_TRUE(s.keepInternalEnergy);
    // Without a "Parameters" element the fallback text is empty and splits into no entries.
    EXPECT_TRUE(s.properties.empty());
    // The doubled semicolon makes an empty entry, which is dropped and not reported as incomplete,
    // so names and values still pair up: a with 1.5 and b with 2.
    EXPECT_EQ(s.stateVariableNames, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s.initialStateValues, (std::vector<double>{1.5, 2}));
}

}  // namespace
}  // namespace tessaro::fft
