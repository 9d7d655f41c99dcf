#pragma once

#include "core/TSTufLib/TufReaderBase.h"

namespace tessaro {

// Reads one array: a table of rows, each one packed record of its columns.
class TufArrayReader : public TufReaderBase
{
public:
    TufArrayReader(TufFile& file, std::uint64_t index, std::vector<TufStructArray> userArrays);

    std::string kind() const override;
    std::uint64_t numberOfElements() const override;

protected:
    void readHeaderFields() override;
    std::FILE* seekToData() override;

private:
    std::uint64_t rows = 0;
};

}  // namespace tessaro
