/*
 * Gives the cancel exception its one fixed message text.
 */
#include "core/TSTufLib/TUFOperationCancelled.h"

namespace tessaro {

TUFOperationCancelled::TUFOperationCancelled() : std::runtime_error("TUF I/O operation cancelled by user!") {}

}  // namespace tessaro
