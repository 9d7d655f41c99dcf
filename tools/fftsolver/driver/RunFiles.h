#pragma once

#include "tools/fftsolver/input/ParameterFile.h"

#include <array>
#include <functional>
#include <ostream>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::fft {

class Keywords;
class KeywordsElasticity;

// Every file of a run is named from the run folder (the deck's folder, its
// last separator included; `outputPrefix` gives it) and from name values of
// the deck, which are appended unchanged: deck names are relative to the
// deck's folder.
void setRunFolder(const std::string& deckPath);
const std::string& outputPrefix();
std::string inRunFolder(const std::string& name);

// Load cases 0 to 5 (unit strains) and 6 (thermal); -1 adds no suffix.
extern const std::array<const char*, 7> loadCaseSuffixes;
std::string loadCaseSuffix(int loadCase);

enum class Companion : int { None = 0, StrainStress = 1, StressStrain = 2 };

std::string stopFileName();
std::string outputLockFileName();
// The file whose byte ranges a run locks for the names it writes (RunLock.h).
std::string runLockFileName();
// "output/StdoutFile" / "output/StderrFile" of the deck, "stdout.txt" /
// "error.txt" by default.
std::string stdoutFileName(const ParameterFile& deck);
std::string stderrFileName(const ParameterFile& deck);

// res.vti and 3 give res_3.vti; a name without '.' in its last component
// gets a trailing point (out, 2: out_2.). Folders are never cut.
std::string numberedFileName(const std::string& name, int k);
// res.vti gives res_deformed.vti.
std::string deformedFileName(const std::string& name);

// Restart states end in ".zuz"; any other extension of the deck's name is
// fatal ("zur" with its own message).
std::string restartFileName(const std::string& saveRestartFile, int loadCase, Companion companion);
// The restart name a solve needs, refused before the solve with the texts
// of restartFileName.
void checkRestartFileName(const Keywords& keywords);
std::string finishedFileName(const std::string& saveRestartFile, int loadCase, Companion companion);
std::string resultFileName(const std::string& solutionOutputFile, int step, bool hht, int loadCase,
                           bool singleStaticStep);
std::string deformedGeometryFileName(const std::string& deformedGeometryFile, int step, int loadCase,
                                     bool singleStaticStep);
std::string effectiveMatrixFileName(const std::string& effectiveMatrixFile, int step, bool singleStaticStep);

// The same, with the values of the run's keyword table.
std::string getRestartFileName(const Keywords& keywords, int loadCase, Companion companion);
std::string getFinishedFileName(const Keywords& keywords, int loadCase, Companion companion);
std::string resultFileName(const Keywords& keywords, int step, bool hht, int loadCase);
std::string deformedGeometryFileName(const KeywordsElasticity& keywords, int step, int loadCase);
std::string effectiveMatrixFileName(const Keywords& keywords, int step);

// Deletes deck folder + the effective-matrix file name when that file opens
// for reading; silent either way.
void removeOldEffectiveMatrixFile(const Keywords& keywords, const std::string& deckFolder);

// Opens the effective-matrix file of step k unless the stream is open
// already (fatal "<name> can not be opened " when it cannot), sets the
// precision and lets writeHeading write the heading of step k + 1. The
// stream writes the file's temporary (output/ReplacedFile.h): the file
// takes its name by commitEffectiveMatrixFile once the step is done, and a
// discarded or killed step leaves the previous file as it was.
void openEffectiveMatrixFile(std::ofstream& out, const Keywords& keywords, int step,
                             const std::function<void(std::ostream&, int)>& writeHeading);
// Closes an open stream and renames its temporary over the name; a failed
// write or rename is fatal. Nothing when the stream is not open.
void commitEffectiveMatrixFile(std::ofstream& out, const Keywords& keywords, int step);
void discardEffectiveMatrixFile(std::ofstream& out, const Keywords& keywords, int step);

// A name the run writes or deletes, as the deck gives it under its key.
// With extensions it stands for the family the run derives from it too: the
// name without its extension, any number of "_" + letters-or-digits tags
// (step and piece numbers, load cases, "deformed", companions, law sets) and
// one of the extensions ("res.vtk" with "vti" covers "res_xx_3.vti").
struct RunFileName
{
    std::string key;
    std::string name;
    std::vector<std::string> extensions;
};

// Checks the names of the files the run writes or deletes before any file
// is opened or removed: each name, as `resolve` turns it into the path the
// run opens (the run folder + the name by default), must lie inside the run
// folder (the deck's folder) and have no ".." component, and neither it nor
// a name of its family may name the deck or one of the inputs (paths as the
// run opens them). Fatal input errors name the key and the file.
void checkRunFileNames(const std::vector<RunFileName>& written, const std::string& deckPath,
                       const std::vector<std::string>& inputs,
                       const std::function<std::string(const std::string&)>& resolve = inRunFolder);
// The deck's stream copy files under their keys.
std::vector<RunFileName> streamFileNamesOf(const ParameterFile& deck);
// The files the voxel solver's deck names as inputs (structure, orientations,
// material file, external force, laws' saved state, volume, normal and
// reference fields), as the run opens them (the run folder + the name).
// Read from the deck itself, so that they are known before the streams are
// redirected.
std::vector<std::string> runInputFilesOf(const ParameterFile& deck);
// The written and deleted names of the keyword table and the deck's stream
// files, with the families of the series and the start-up clean-up.
std::vector<RunFileName> runFileNamesOf(const Keywords& keywords, const ParameterFile& deck);

}  // namespace tessaro::fft
