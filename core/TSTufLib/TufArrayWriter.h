#pragma once

#include "core/TSTufLib/TufWriterBase.h"

namespace tessaro {

// Writes one array: rows of one packed record each. Rows may be appended by
// any number of write calls.
class TufArrayWriter : public TufWriterBase
{
public:
    TufArrayWriter(TufFile& file, const std::string& name, std::uint64_t index, std::vector<TufStructArray> userArrays);

    std::string kind() const override;

protected:
    void addAdditionalHeaderFields(StringMap& header, const std::string& prefix, std::uint64_t count) override;
};

}  // namespace tessaro
