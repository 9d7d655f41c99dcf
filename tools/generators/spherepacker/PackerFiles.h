#pragma once

#include <cstdio>
#include <string>

namespace tessaro::packer {

struct PackerSettings;

// A text output file of the packer. A file that cannot be created, or whose
// writes or close fail, is a fatal error naming it.
class OutputFile
{
public:
    explicit OutputFile(const std::string& name, const char* mode = "w");
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* get() const { return m_file; }
    // Closes the file and reports a failed write.
    void finish();

private:
    std::string m_name;
    std::FILE* m_file = nullptr;
};

// "convergence.txt": the elapsed seconds and densities of the density checks.
void writeConvergence(const PackerSettings& settings);

} // namespace tessaro::packer
