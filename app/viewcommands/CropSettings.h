#pragma once

namespace tessaro {

class SettingsMap;

// The borders cut off a saved image, in pixels or percent.
class CropSettings
{
public:
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    // 1 cropping on, 0 off.
    int mode = 0;
    bool percent = false;

    // At the map's current prefix. read is false, changing nothing, without
    // "Mode"; with mode 0 the borders stay as they were.
    bool read(SettingsMap& map);
    void write(SettingsMap& map) const;
};

}  // namespace tessaro
