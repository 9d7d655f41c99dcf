#pragma once

#include <QString>

// Checks shared by the image commands.
namespace tessaro::imagecommand {

// False with the error text set when the image store holds no current image.
bool requireImage(QString& error);
// False with "'<key>' must not be negative, but is <value>." when value < 0.
bool requireNotNegative(const char* key, int value, QString& error);
// False with "'<key>' must be larger than 0, but is <value>." when value <= 0.
bool requirePositive(const char* key, double value, QString& error);

}  // namespace tessaro::imagecommand
