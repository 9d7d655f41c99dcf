/*
 * Small guards that leave `error` untouched and return true when the condition holds, and
 * otherwise fill it with a message and return false.
 */
#include "modules/imageprocessing/commands/ImageCommandChecks.h"

#include "modules/imageprocessing/GrayValueImage.h"

namespace tessaro::imagecommand {

bool requireImage(QString& error)
{
    if (GrayValueImage::hasCurrent())
        return true;
    error = QStringLiteral("No gray-value image is loaded.");
    return false;
}

bool requireNotNegative(const char* key, int value, QString& error)
{
    if (value >= 0)
        return true;
    error = QStringLiteral("'%1' must not be negative, but is %2.").arg(QLatin1String(key)).arg(value);
    return false;
}

bool requirePositive(const char* key, double value, QString& error)
{
    // NaN fails this comparison as well, so it is refused like 0 or a negative value.
    if (value > 0.0)
        return true;
    error = QStringLiteral("'%1' must be larger than 0, but is %2.").arg(QLatin1String(key)).arg(value);
    return false;
}

}  // namespace tessaro::imagecommand
