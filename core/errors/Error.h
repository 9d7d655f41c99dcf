#pragma once

#include <QString>

#include <stdexcept>
#include <string>

namespace tessaro {

// The base of every error this system throws for bad input, a file that
// cannot be used, a cancel or a fatal console-program error. The message says
// which file or key, what was found and what was expected; it is kept as
// UTF-8 in what() and handed out again as a QString by getMessage().
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& message);
    explicit Error(const std::string& message);
    explicit Error(const char* message);
    ~Error() override;

    QString getMessage() const;
};

} // namespace tessaro
