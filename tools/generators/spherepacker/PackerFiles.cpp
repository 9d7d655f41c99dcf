#include "tools/generators/spherepacker/PackerFiles.h"

#include "core/TSUtilityLib/Logger.h"

namespace tessaro::packer {

OutputFile::OutputFile(const std::string& name, const char* mode) : m_name(name)
{
    m_file = std::fopen(name.c_str(), mode);
    if (!m_file)
        logError("RozoDezovaz error: could not open output file %s for writing!\n", name.c_str());
}

OutputFile::~OutputFile()
{
    if (m_file)
        std::fclose(m_file);
}

void OutputFile::finish()
{
    std::FILE* f = m_file;
    m_file = nullptr;
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed)
        logError("RozoDezovaz error: could not write output file %s!\n", m_name.c_str());
}

} // namespace tessaro::packer
