/*
 * Cuts an image file and saves the result under a second name. In mode 1 the background around the
 * content is trimmed first and the borders are then added around what remains; in other modes the
 * borders are taken off the full image. The border values come from the settings in pixels or
 * percent, with one flag for all four.
 */
#include "app/generalcommands/CropImageCmd.h"

#include "app/generalcommands/MapValues.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

#include <QImage>

namespace tessaro {

namespace {

// The order top, bottom, left, right must match the borders array in readParameters() and the
// values array in writeParameters(), which are walked with the same index.
const char* const borderKeys[] = {"BorderTop", "BorderBot", "BorderLeft", "BorderRight"};

}  // namespace

// Shrinks rect in place, one side after the other. rect must lie inside the image on entry, since
// the pixels within it are read without a range check.
void cropToContent(const QImage& image, const QColor& background, QRect& rect)
{
    const QRgb colour = background.rgba();
    // Fully transparent pixels count as background whatever their colour, but only in this one
    // format; otherwise the colour alone decides.
    const bool alpha = image.format() == QImage::Format_ARGB32;
    const auto isBackground = [&](int x, int y) {
        const QRgb pixel = image.pixel(x, y);
        return pixel == colour || (alpha && qAlpha(pixel) == 0);
    };
    // rect is captured by reference, so each scan covers just the part that earlier steps have
    // left.
    const auto columnEmpty = [&](int x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            if (!isBackground(x, y))
                return false;
        return true;
    };
    const auto rowEmpty = [&](int y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (!isBackground(x, y))
                return false;
        return true;
    };
    // The strict comparison keeps at least one column, as the loops below do for their sides. A 10
    // by 8 image of pure background ends as the single pixel (9, 7).
    while (rect.left() < rect.right() && columnEmpty(rect.left()))
        rect.setLeft(rect.left() + 1);
    while (rect.top() < rect.bottom() && rowEmpty(rect.top()))
        rect.setTop(rect.top() + 1);
    while (rect.right() > rect.left() && columnEmpty(rect.right()))
        rect.setRight(rect.right() - 1);
    while (rect.bottom() > rect.top() && rowEmpty(rect.bottom()))
        rect.setBottom(rect.bottom() - 1);
}

bool CropImageCmd::readParameters(SettingsMap& map)
{
    fileName = mapvalues::text(map, keys::FileName);
    fileName2 = mapvalues::text(map, keys::FileName2);
    const std::vector<std::uint32_t> rgb =
        map.contains(keys::Background) ? map.getUIntVector(keys::Background)
                                                   : std::vector<std::uint32_t>();
    // Missing components count as 0, so without a stored background the colour is opaque black.
    background = QColor(rgb.size() > 0 ? static_cast<int>(rgb[0]) : 0, rgb.size() > 1 ? static_cast<int>(rgb[1]) : 0,
                        rgb.size() > 2 ? static_cast<int>(rgb[2]) : 0, 255);
    int* const borders[] = {&borderTop, &borderBottom, &borderLeft, &borderRight};
    percentage = false;
    for (int i = 0; i < 4; ++i) {
        const QString key = QLatin1String(borderKeys[i]);
        *borders[i] = mapvalues::integer(map, key);
        // A single border with the unit "%" makes all four percentages, and writeParameters() then
        // gives each of them that unit.
        if (map.contains(key) && map.getUnit(key) == QLatin1String("%"))
            percentage = true;
    }
    mode = mapvalues::integer(map, keys::Mode);
    return true;
}

bool CropImageCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::FileName, fileName);
    map.put(keys::FileName2, fileName2);
    map.put(keys::Background,
            std::vector<std::uint32_t>{static_cast<std::uint32_t>(background.red()),
                                       static_cast<std::uint32_t>(background.green()),
                                       static_cast<std::uint32_t>(background.blue())});
    const int values[] = {borderTop, borderBottom, borderLeft, borderRight};
    for (int i = 0; i < 4; ++i)
        map.put(QLatin1String(borderKeys[i]), values[i], percentage ? QStringLiteral("%") : QString());
    map.put(keys::Mode, mode);
    return true;
}

bool CropImageCmd::run()
{
    const QImage image(fileName);
    if (image.isNull()) {
        m_errorMessage = QStringLiteral("Could not read the image '") + fileName + QStringLiteral("'.");
        return false;
    }
    QRect rect(0, 0, image.width(), image.height());
    QRect cut;
    if (mode == 1) {
        cropToContent(image, background, rect);
        if (percentage) {
            // QRect's right() is left() + width() - 1, so the base is one less than the width:
            // content from column 20 to 120 with 10 percent gives 10 pixels. The cast drops
            // fractions.
            borderLeft = static_cast<int>(static_cast<float>(borderLeft) * static_cast<float>(rect.right() - rect.left()) / 100.0f);
            borderRight = static_cast<int>(static_cast<float>(borderRight) * static_cast<float>(rect.right() - rect.left()) / 100.0f);
            borderTop = static_cast<int>(static_cast<float>(borderTop) * static_cast<float>(rect.bottom() - rect.top()) / 100.0f);
            borderBottom = static_cast<int>(static_cast<float>(borderBottom) * static_cast<float>(rect.bottom() - rect.top()) / 100.0f);
        }
        // With left 20, width 101 and borders of 10, the cut starts at 10 and is 121 wide. It may
        // reach past the image; QImage::copy fills such areas with zero pixels.
        cut = QRect(rect.left() - borderLeft, rect.top() - borderTop, rect.width() + borderLeft + borderRight,
                    rect.height() + borderTop + borderBottom);
    } else {
        // Here borders shrink the picture: a width of 100 with 10 left and 20 right leaves 70
        // columns from column 10.
        cut = QRect(borderLeft, borderTop, image.width() - borderLeft - borderRight,
                    image.height() - borderTop - borderBottom);
    }
    // A failed save is a failure, not a success.
    if (!image.copy(cut).save(fileName2)) {
        m_errorMessage = QStringLiteral("Could not write file '") + fileName2 + QStringLiteral("'.");
        return false;
    }
    return true;
}

}  // namespace tessaro
