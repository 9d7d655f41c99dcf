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

// Checks the names of the files the run writes or deletes before any file
// is opened: each (key, deck value) must stay in the run folder (no ".."
// component) and none may name the deck or one of the inputs.
void checkRunFileNames(const std::vector<std::pair<std::string, std::string>>& written,
                       const std::string& deckPath, const std::vector<std::string>& inputs);
// The deck's stream copy files, as (key, deck value).
std::vector<std::pair<std::string, std::string>> streamFileNamesOf(const ParameterFile& deck);
// The written names of the keyword table and the deck's stream files.
std::vector<std::pair<std::string, std::string>> runFileNamesOf(const Keywords& keywords,
                                                                const ParameterFile& deck);

}  // namespace tessaro::fft
