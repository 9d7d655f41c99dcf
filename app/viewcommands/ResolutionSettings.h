#pragma once

#include <QString>

namespace tessaro {

class SettingsMap;

// The size of an exported image: the view's own size, the view's size times
// a factor, or a fixed width and height.
class ResolutionSettings
{
public:
    enum Mode
    {
        Unknown = -1,
        Current = 0,
        Scaled = 1,
        Fixed = 2
    };

    int mode = Current;
    // The fixed size in pixels.
    int fixedWidth = 0;
    int fixedHeight = 0;
    double scale = 1.0;

    // The block "Resolution" below the map's current prefix. read is false,
    // leaving the record alone, without "Mode"; an unknown mode name gives -1.
    bool read(SettingsMap& map);
    void write(SettingsMap& map) const;
    bool check(QString& message) const;

    // The output size for a view of this size.
    int width(int currentWidth) const;
    int height(int currentHeight) const;
};

}  // namespace tessaro
