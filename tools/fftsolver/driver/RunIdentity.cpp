/*
 * Keeps two runs off the same output names and lets a later run tell whether stored restart states
 * belong to it. lockRunNames turns each output name of the deck into a hashed byte offset and
 * locks that byte without waiting. runInputFiles collects paths in a fixed order, and runIdentity
 * feeds them, after the deck's keys and texts, into one hash. The run record carries that identity
 * with the step count and status, under a path that is empty when no restart state is kept.
 */
#include "tools/fftsolver/driver/RunIdentity.h"

#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/output/ReplacedFile.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace tessaro::fft {

namespace {

// Works on the text alone, so the file need not exist and links are not followed: /a/b/../c
// becomes /a/c. Two spellings of one path thus reach the same lock offset.
std::string normalPath(const std::string& path)
{
    std::error_code error;
    return std::filesystem::absolute(path, error).lexically_normal().string();
}

// FNV-1a; the top two bits dropped keep the offset a positive off_t.
off_t lockOffsetOf(const std::string& path)
{
    std::uint64_t h = 14695981039346656037ull;
    // Unsigned, so that a byte above 127 is not sign-extended into the upper bits of the hash.
    for (unsigned char c : path) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return static_cast<off_t>(h >> 2);
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values.
std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

void lockRunNames(const ParameterFile& deck)
{
    // Kept open for the process's life: closing any descriptor of the file
    // would drop every lock the process holds on it.
    static int lockFile = -1;
    const std::string lockName = runLockFileName();
    if (lockFile < 0)
        lockFile = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A folder that takes no file fails the run at its first output anyway.
    if (lockFile < 0)
        return;
    std::vector<std::pair<std::string, std::string>> names;
    for (const char* key : {"output/SaveRestartFile", "output/SolutionOutputFile", "output/SolutionVtkFileName",
                            "output/EffectiveMatrixFileName", "input/DeformedGeometryFileName"}) {
        const std::string value = readParameter(deck, key, true, "", "value", "values");
        // The series and companions of a name share its stem.
        if (!value.empty())
            names.emplace_back(key, removeExtension(value));
    }
    // Locked under its full name, extension included, unlike the stems above.
    const std::string resampled = readParameter(deck, "input/Mesh/ResampledGeometryFilename", true, "", "value", "values");
    if (!resampled.empty())
        names.emplace_back("input/Mesh/ResampledGeometryFilename", resampled);
    for (const RunFileName& stream : streamFileNamesOf(deck))
        names.emplace_back(stream.key, stream.name);
    for (const auto& [key, value] : names) {
        struct flock range{};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        // The byte may lie far beyond the end of the file; record locks allow that, and nothing is
        // ever written there.
        range.l_start = lockOffsetOf(normalPath(inRunFolder(value)));
        range.l_len = 1;
        // F_SETLK returns at once instead of waiting. A process never conflicts with its own
        // locks, so two keys of this deck that share a stem both succeed.
        if (::fcntl(lockFile, F_SETLK, &range) == 0)
            continue;
        // F_GETLK overwrites its argument with the blocking lock, hence the copy. If the holder
        // has gone in the meantime, the type comes back as F_UNLCK and the message names no
        // process.
        struct flock holder = range;
        const bool known = ::fcntl(lockFile, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK;
        fatalInputError("The file name " + value + " of " + key + " is in use by another run: its lock in " +
                        lockName + " is held" + (known ? " by process " + std::to_string(holder.l_pid) : "") +
                        ". Wait for that run to end or give this deck other names.");
    }
}

// The result depends on the order of the deck's nodes and of inputFiles, so a caller must pass the
// files in the same order each time identities are to be compared.
std::string runIdentity(const ParameterFile& deck, const std::vector<std::string>& inputFiles)
{
    // Compared with lower-cased paths, so a new entry must be written in lower case.
    static const std::array<const char*, 5> howTheRunGoes{"input/numberofthreads", "input/maxruntime",
                                                         "output/verbose", "output/stdoutfile", "output/stderrfile"};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto add = [&hash](const std::string& text) {
        hash.addData(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
        // The line end keeps neighbouring texts apart: "ab" then "c" would otherwise hash like "a"
        // then "bc".
        hash.addData(QByteArrayView("\n", 1));
    };
    // Depth first in the deck's order, without recursion: a deck may nest deeply.
    std::vector<std::pair<XmlNode, std::string>> open;
    // Pushed last to first, so that the first child lies on top of the stack and is taken first.
    for (int i = deck.childCount(); i-- > 0;)
        open.emplace_back(deck.child(i), lowerCase(deck.child(i).name()));
    while (!open.empty()) {
        auto [node, path] = std::move(open.back());
        open.pop_back();
        // Skipping here also leaves out the node's subtree, since its children are never pushed.
        if (std::find(howTheRunGoes.begin(), howTheRunGoes.end(), path) != howTheRunGoes.end())
            continue;
        add("key " + path);
        for (int t = 0; t < node.textCount(); ++t)
            add("text " + node.text(t));
        for (int i = node.childCount(); i-- > 0;)
            open.emplace_back(node.child(i), path + "/" + lowerCase(node.child(i).name()));
    }
    for (const std::string& name : inputFiles) {
        std::ifstream in(name, std::ios::binary);
        // The added word tells a file that cannot be opened from an empty one.
        add("file " + fileNameOf(name) + (in ? "" : " missing"));
        std::vector<char> buffer(1 << 20);
        while (in) {
            // A short last read fails the stream but still delivers bytes, so gcount decides what
            // is hashed. A file of 2.5 MiB gives blocks of 1, 1 and 0.5 MiB.
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            if (in.gcount() > 0)
                hash.addData(QByteArrayView(buffer.data(), static_cast<qsizetype>(in.gcount())));
        }
    }
    return hash.result().toHex().toStdString();
}

std::vector<std::string> runInputFiles(const KeywordsElasticity& keywords, const ParameterFile& deck)
{
    std::vector<std::string> files{inRunFolder(keywords.getInputTstFile())};
    for (const char* key : {"input/MaterialData/MaterParamFile", "input/MaterParamValues/MaterParamFile"}) {
        const std::string name = readParameter(deck, key, true, "", "value", "values");
        // Material and orientation files enter only when they exist. External force and load state
        // below enter unchecked, so a missing one still shows in the identity.
        if (!name.empty() && fileExists(inRunFolder(name)))
            files.push_back(inRunFolder(name));
    }
    if (!keywords.getInputTofFile().empty() && fileExists(inRunFolder(keywords.getInputTofFile())))
        files.push_back(inRunFolder(keywords.getInputTofFile()));
    if (keywords.getExternalForce() && !keywords.getExternalForceFile().empty())
        files.push_back(inRunFolder(keywords.getExternalForceFile()));
    if (keywords.getLoadState() && !keywords.getLoadStateFilename().empty())
        files.push_back(inRunFolder(keywords.getLoadStateFilename()));
    return files;
}

// The empty result switches the record off: readRunRecord then returns a default record and
// writeRunRecord does nothing.
std::string runRecordFileName(const KeywordsElasticity& keywords)
{
    const std::string restart = keywords.getSaveRestartFile();
    if (extensionOf(restart) != "zuz")
        return {};
    return inRunFolder(removeExtension(restart) + ".identity");
}

RunRecord readRunRecord(const std::string& path)
{
    RunRecord record;
    if (path.empty())
        return record;
    std::ifstream in(path);
    if (!in)
        return record;
    // A record that cannot be read whole matches no identity.
    record.present = true;
    std::string word;
    // Keywords may come in any order and unknown words are passed over. A step count that is not a
    // number becomes 0 and ends the loop, which leaves a later status empty.
    while (in >> word) {
        if (word == "RunIdentity")
            in >> record.identity;
        else if (word == "FinishedSteps")
            in >> record.finishedSteps;
        else if (word == "Status")
            in >> record.status;
    }
    return record;
}

void writeRunRecord(const std::string& path, const RunRecord& record)
{
    if (path.empty())
        return;
    {
        std::ofstream out(temporaryFileName(path), std::ios::out | std::ios::trunc);
        out << "RunIdentity " << record.identity << "\nFinishedSteps " << record.finishedSteps << "\nStatus "
            << record.status << "\n";
        // Closed before the test, because buffered text may fail to reach the disk only now; the
        // rename must see the finished file.
        out.close();
        if (!out) {
            discardTemporary(path);
            fatalInputError("The run record " + path + " could not be written");
        }
    }
    if (!replaceByTemporary(path))
        fatalInputError("The run record " + path + " could not be written");
}

}  // namespace tessaro::fft
