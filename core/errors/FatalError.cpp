/*
 * Holds the out-of-line destructor of FatalError, whose behaviour otherwise comes from Error.
 */
#include "core/errors/FatalError.h"

namespace tessaro {

FatalError::~FatalError() = default;

} // namespace tessaro
