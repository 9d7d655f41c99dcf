#pragma once

#include "core/errors/Error.h"

#include <QString>

#include <string>

namespace tessaro::tracker {

// The tracker's failure: one message, cut to its first 1023 characters so
// that the report line and "error.txt" stay bounded.
class Error : public tessaro::Error
{
public:
    static constexpr int maxLength = 1023;

    explicit Error(const QString& message);
    explicit Error(const std::string& message);
    explicit Error(const char* message);
};

}  // namespace tessaro::tracker
