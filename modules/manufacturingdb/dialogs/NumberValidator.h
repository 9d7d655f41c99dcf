#pragma once

#include "modules/manufacturingdb/TypeValues.h"

class QLineEdit;
class QValidator;

namespace tessaro {

// A new validator (no parent, the caller owns it) for the range, typical
// value and value fields of the item editors: a decimal number with an
// optional sign and exponent, partial input allowed while typing.
QValidator* numberValidator();

// Gives the value field of a parameter the integer validator when the
// parameter is ordinal or boolean, the number validator when it is
// continuous; the edit owns it.
void setParameterValidator(QLineEdit* edit, ValueKind kind);

}  // namespace tessaro
