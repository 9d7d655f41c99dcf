#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {

class ReplacementFile;

// Output files of a run that replace their predecessors together: each is
// written to a temporary beside its target, flush() makes sure every byte of
// every file reached the disk, and commit() renames them over their targets
// only then, after whatever the caller writes between the two (an object
// file, say) succeeded as well. A full disk or a size limit thus leaves the
// previous set as it was; what is not committed is removed on destruction,
// also while an exception unwinds.
class StagedFiles
{
public:
    StagedFiles();
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // The stream of a new file of the set (mode as for fdopen); null when
    // its temporary cannot be made or a folder holds the name, failure()
    // then says why.
    std::FILE* add(const std::string& name, const char* mode = "w");
    // False when a write, the flush or the sync of any file failed.
    bool flush();
    // Renames the temporaries over their targets in the order added; false
    // at the first that fails.
    bool commit();

    // "<name>: <reason>" of the first failure.
    const std::string& failure() const { return m_failure; }

private:
    bool fail(const std::string& name, int error);

    std::vector<std::string> m_names;
    std::vector<std::unique_ptr<ReplacementFile>> m_files;
    std::string m_failure;
};

}  // namespace tessaro
