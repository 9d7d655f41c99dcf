#include "tools/tracker/Error.h"

namespace tessaro::tracker {

Error::Error(const QString& message) : tessaro::Error(message.left(maxLength)) {}

Error::Error(const std::string& message) : tessaro::Error(message.substr(0, maxLength)) {}

Error::Error(const char* message) : Error(std::string(message)) {}

}  // namespace tessaro::tracker
