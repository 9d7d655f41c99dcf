/*
 * Keeps the message in std::runtime_error, converting QString to UTF-8 and back.
 */
#include "core/errors/Error.h"

namespace tessaro {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

Error::Error(const std::string& message)
    : std::runtime_error(message)
{
}

// A null pointer becomes an empty message, since std::string must not be built from null.
Error::Error(const char* message)
    : std::runtime_error(message ? message : "")
{
}

Error::~Error() = default;

QString Error::getMessage() const
{
    return QString::fromUtf8(what());
}

} // namespace tessaro
