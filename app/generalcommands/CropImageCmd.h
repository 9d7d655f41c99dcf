#pragma once

#include "app/commands/Cmd.h"

#include <QColor>
#include <QRect>

class QImage;

namespace tessaro {

// Shrinks rect (inclusive edges) to the part of the image that is not
// background: the background colour, or transparent pixels of ARGB images.
// The rectangle never becomes empty.
void cropToContent(const QImage& image, const QColor& background, QRect& rect);

// "Tessaro:CropImage": cuts an image file to its content (mode 1) or by fixed
// borders and saves the cut under a second name.
class CropImageCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:CropImage"); }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;
    QString fileName2;
    QColor background = QColor(0, 0, 0);
    int borderTop = 0;
    int borderBottom = 0;
    int borderLeft = 0;
    int borderRight = 0;
    bool percentage = false;
    int mode = 0;
};

}  // namespace tessaro
