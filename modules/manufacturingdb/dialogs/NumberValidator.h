#pragma once

class QValidator;

namespace tessaro {

// A new validator (no parent, the caller owns it) for the range, typical
// value and value fields of the item editors: a decimal number with an
// optional sign and exponent, partial input allowed while typing.
QValidator* numberValidator();

}  // namespace tessaro
