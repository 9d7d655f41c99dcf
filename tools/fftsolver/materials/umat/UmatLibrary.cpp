/*
 * Reads a user material's settings and turns the file they name into a callable routine.
 * Construction derives two paths in the deck folder from the file name and the colour. Rank 0 then
 * copies, completes and compiles a source there, while a ready .so is only copied. After a barrier
 * the library is opened and umat_ is kept as one typed pointer. The steps hand over to each other
 * through files on disk, so the order copy, stubs, compile, barrier, load must hold, and each
 * stage checks that its input file exists.
 */
#include "tools/fftsolver/materials/umat/UmatLibrary.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/materials/umat/UMAT.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

// Handed to the spawned compiler, which so sees the same environment as this process.
extern char** environ;

namespace tessaro::fft {

namespace {

// atoi stops at the first non-digit, so " 1" and "1.0" count as set, while "TRUE", "yes" and "2"
// do not.
bool flagOf(const std::string& text)
{
    return text == "true" || text == "True" || std::atoi(text.c_str()) == 1;
}

// Empty pieces are dropped and blanks around a piece are kept: "E, 10" split at ',' gives "E" and
// " 10", and "a;;b" split at ';' gives two pieces.
std::vector<std::string> piecesOf(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, separator))
        if (!piece.empty())
            pieces.push_back(piece);
    return pieces;
}

// name,value entries separated by ';'.
std::vector<std::pair<std::string, double>> entriesOf(const std::string& text, const std::string& key,
                                                      const std::string& materialName)
{
    std::vector<std::pair<std::string, double>> entries;
    for (const std::string& entry : piecesOf(text, ';')) {
        const auto fields = piecesOf(entry, ',');
        // Since empty pieces vanish, "nu," and ",0.25" both leave one field and end here. Fields
        // after the second are ignored.
        if (fields.size() < 2)
            fatalInputError("The entry \"" + entry + "\" of " + key + " of the material " + materialName +
                            " needs a name and a value.");
        entries.emplace_back(fields[0], toDouble(fields[1], 0.0));
    }
    return entries;
}

// A relative path that could start with '-' is never read as an option.
std::string asPathArgument(const std::string& path)
{
    // An absolute path starts with '/' and needs no prefix; "-x_1.f" becomes "./-x_1.f" and still
    // names the same file.
    if (!path.empty() && path.front() == '/')
        return path;
    return "./" + path;
}

// The leading '!' makes the line a Fortran comment.
const char* kSeparator =
    "!-----------------------------------------------------------------------------------------------";

// Appends to the source copy each of the two utility routines it does not mention. The search runs
// line by line over plain text, ignoring case, so a mention inside a comment also counts as
// present. The reading stream is closed by its block before the file is reopened for appending.
void appendStubs(const std::string& path)
{
    bool hasRotsig = false, hasXit = false;
    {
        std::ifstream in(path);
        auto holds = [](const std::string& line, const std::string& name) {
            return std::search(line.begin(), line.end(), name.begin(), name.end(), UMAT::charEqualsIgnoringCase) !=
                   line.end();
        };
        for (std::string line; std::getline(in, line);) {
            hasRotsig = hasRotsig || holds(line, "SUBROUTINE ROTSIG");
            hasXit = hasXit || holds(line, "SUBROUTINE XIT");
        }
    }
    std::ofstream out(path, std::ios::app);
    if (!hasRotsig)
        out << "!\n"
            << kSeparator << "\n!\n"
            << "      SUBROUTINE ROTSIG(S,R,SPRIME,LSTR,NDI,NSHR)\n"
            << "      INCLUDE 'ABA_PARAM.INC'\n"
            << "      DIMENSION S(NDI+NSHR),SPRIME(NDI+NSHR),R(3,3)\n"
            << "      DO K=1, NDI+NSHR\n"
            << "        SPRIME(K) = S(K)\n"
            << "      END DO\n"
            << "      RETURN\n"
            << "      END\n";
    // The stub's ABORT ends the whole process, so a routine that calls XIT does not return to the
    // solver.
    if (!hasXit)
        out << "!\n"
            << kSeparator << "\n!\n"
            << "      SUBROUTINE XIT()\n"
            << "      INCLUDE 'ABA_PARAM.INC'\n"
            << "      CALL ABORT()\n"
            << "      RETURN\n"
            << "      END\n";
    // Closing flushes the buffer, so a write that fails only at that point still shows in the
    // stream state tested next.
    out.close();
    if (!out)
        fatalInputError("Could not write the file " + path);
}

// The exit status of the program, or -1 when it could not start or ended by
// a signal.
int runProgram(const std::vector<std::string>& arguments)
{
    // The pointers refer into the strings of `arguments`, which outlive the child's start. Each
    // string stays one argument, whatever blanks or special characters it holds.
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child writes to the same standard output, so text still buffered here would otherwise
    // appear after the compiler's.
    std::cout.flush();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait while the compiler is still running; only that case is
    // retried.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Tries the path as given, then the bare file name inside the deck folder. A failure of both is
// not reported here: the callers' later existence checks catch it. The folder is joined without a
// separator, so it must end with one, as in "deck/".
void copyWithFallback(const std::string& umatFile, const std::string& deckFolder, const std::string& target)
{
    // No file named: the fallback would name the deck folder itself.
    if (fileNameOf(umatFile).empty())
        return;
    if (!copyFile(umatFile, target))
        copyFile(deckFolder + fileNameOf(umatFile), target);
}

}  // namespace

UmatSettings readUmatSettings(const ParameterFile& parameters, const std::string& materialName)
{
    auto read = [&](const char* key, bool optional, const char* fallback) {
        return readParameter(parameters, key, optional, fallback, "value", "values");
    };
    UmatSettings s;
    // Any text other than exactly "single" selects double precision.
    s.precision = read("Precision", true, "double") == "single" ? 0 : 1;
    s.umatFile = read("UMat", false, "");
    s.materialLawName = read("MaterialLaw", true, "");
    s.isotropicMaterialLaw = flagOf(read("IsotropicMaterialLaw", true, "1"));
    s.affinLinearMaterialLaw = flagOf(read("AffinLinearMaterialLaw", true, "0"));
    // Only the values are kept, in entry order, because the routine gets them by position: "E,
    // 10;nu, 0.25" gives the properties 10 and 0.25.
    for (const auto& [name, value] : entriesOf(read("Parameters", true, ""), "Parameters", materialName))
        s.properties.push_back(value);
    for (const auto& [name, value] :
         entriesOf(read("InternalVariables", true, ""), "InternalVariables", materialName)) {
        // Name and value are pushed together, so both lists keep the same length and index.
        s.stateVariableNames.push_back(name);
        s.initialStateValues.push_back(value);
    }
    s.keepInternalEnergy = flagOf(read("InternalEnergy", true, "0"));
    return s;
}

// A given compiler command is used whole as the program name and is not split at blanks. The
// user's options follow the built-in ones, so where the compiler lets the last option win, a "-O0"
// overrides "-O2".
std::vector<std::string> UmatLibrary::compilerArguments(const std::string& compilerCommand,
                                                        const std::string& compilerOptions, int precision,
                                                        const std::string& libraryPath,
                                                        const std::string& sourceCopyPath)
{
    const std::string ext = extensionOf(sourceCopyPath);
    const bool cpp = ext == "cpp" || ext == "cxx";
    std::vector<std::string> args{compilerCommand.empty() ? (cpp ? "g++" : "gfortran") : compilerCommand};
    if (cpp) {
        // C++ sources get their real type through this macro; Fortran sources get it from the
        // include file written by compile().
        args.insert(args.end(), {"-O2", precision == 1 ? "-DPRECISION=double" : "-DPRECISION=float", "-shared"});
    } else {
        args.insert(args.end(), {"-fno-f2c", "-O2", "-shared", "-s"});
    }
    // Shared objects on this platform need position-independent code.
    args.push_back("-fPIC");
    for (const std::string& option : piecesOf(compilerOptions, ' '))
        args.push_back(option);
    args.insert(args.end(), {"-o", asPathArgument(libraryPath), asPathArgument(sourceCopyPath)});
    return args;
}

// The colour in the file names gives each law its own library file. For "law.f" and colour 3 the
// paths are law_3.f and law_3.so in the deck folder; for a ready .so both paths are the same, so
// the copy is already the file to load.
UmatLibrary::UmatLibrary(const UmatSettings& settings, unsigned char colour, const std::string& compilerCommand,
                         const std::string& compilerOptions, const std::string& deckFolder)
{
    const std::string base = removeExtension(fileNameOf(settings.umatFile));
    const std::string ext = extensionOf(settings.umatFile);
    const std::string c = std::to_string(static_cast<int>(colour));
    m_sourceCopyPath = deckFolder + base + "_" + c + "." + ext;
    m_libraryPath = deckFolder + base + "_" + c + ".so";

    if (ext == "so") {
        copyWithFallback(settings.umatFile, deckFolder, m_sourceCopyPath);
    } else if (mpiRank() == 0) {
        compile(settings, compilerCommand, compilerOptions, deckFolder);
    }
    // The other ranks skip the compilation and must not look for the library before rank 0 has
    // finished it.
    mpiBarrier(0);
    load(settings.precision);
}

void UmatLibrary::compile(const UmatSettings& settings, const std::string& compilerCommand,
                          const std::string& compilerOptions, const std::string& deckFolder)
{
    copyWithFallback(settings.umatFile, deckFolder, m_sourceCopyPath);
    if (!fileExists(m_sourceCopyPath))
        fatalInputError("UMAT Fortran Routine does not exist");
    // A stale library must never be loaded after a failed compilation.
    if (std::filesystem::exists(m_libraryPath))
        std::remove(m_libraryPath.c_str());
    const std::string ext = extensionOf(m_sourceCopyPath);
    // The include file sets the default type of undeclared names, so the reals match the pointer
    // type load() chooses. It is shared by all materials of the deck folder and is therefore
    // rewritten before each Fortran compilation.
    if (ext != "cpp" && ext != "cxx") {
        std::ofstream include(deckFolder + "ABA_PARAM.INC", std::ios::trunc);
        include << (settings.precision == 0 ? "      implicit real*4(a-h,o-z)\n" : "      implicit real*8(a-h,o-z)\n")
                << "      implicit integer(i-n)\n";
        include.close();
        if (!include)
            fatalInputError("Could not write the file " + deckFolder + "ABA_PARAM.INC");
        appendStubs(m_sourceCopyPath);
    }
    const auto args =
        compilerArguments(compilerCommand, compilerOptions, settings.precision, m_libraryPath, m_sourceCopyPath);
    // This joined line is for display; the compiler gets the separate arguments.
    std::string line;
    for (const std::string& a : args)
        line += (line.empty() ? "" : " ") + a;
    std::cout << "Using commandline '" << line << "' to compile the file" << std::endl;
    if (runProgram(args) != 0)
        fatalInputError("Could not compile the Fortran file " + m_sourceCopyPath);
}

// RTLD_NOW resolves every function at once, so a utility routine missing from the user's source
// fails here and not at its first call. RTLD_LOCAL keeps the equally named umat_ of several
// libraries apart.
void UmatLibrary::load(int precision)
{
    if (!fileExists(m_libraryPath))
        fatalInputError("Could not find the object file " + m_libraryPath);
    std::error_code error;
    // The canonical path: a bare name would search the system's libraries.
    const std::string path = std::filesystem::canonical(m_libraryPath, error).string();
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* reason = dlerror();
        fatalInputError(std::string("Could not find the function umat in the shared library\n") +
                        (reason ? reason : "the library could not be loaded"));
    }
    // Clears any older message, so that the one read below belongs to the symbol lookup.
    dlerror();
    void* symbol = dlsym(m_handle, "umat_");
    if (!symbol) {
        const char* reason = dlerror();
        // The text is copied before dlclose, which may replace the buffer it sits in.
        const std::string why = reason ? reason : "umat_ is a null symbol";
        dlclose(m_handle);
        m_handle = nullptr;
        fatalInputError("Could not find the function umat in the shared library\n" + why);
    }
    // One pointer is set and the other stays null, so callers must choose by the same precision. A
    // ready library has to be built for it.
    if (precision == 0)
        m_single = reinterpret_cast<UmatRoutineSingle>(symbol);
    else
        m_double = reinterpret_cast<UmatRoutineDouble>(symbol);
}

// Unloading invalidates the routine, so pointers taken from this object must not be called after
// it is gone.
UmatLibrary::~UmatLibrary()
{
    if (m_handle)
        dlclose(m_handle);
}

}  // namespace tessaro::fft
