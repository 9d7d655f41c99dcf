#pragma once

// The image resolutions both video dialogs offer, in their order; a null
// text stands for a separator. And the group-of-pictures pattern of the
// lowest quality.
namespace tessaro {

struct VideoResolution
{
    const char* text;
    int width;
    int height;
};

inline constexpr VideoResolution videoResolutions[] = {
    {"320 x 320, \t 1:1 \t ", 320, 320},
    {"480 x 480, \t 1:1 \t ", 480, 480},
    {"720 x 720, \t 1:1 \t ", 720, 720},
    {"1024 x 1024, \t 1:1 \t ", 1024, 1024},
    {nullptr, 0, 0},
    {"640 x 480, \t 4:3 \t ( VGA )", 640, 480},
    {"800 x 600, \t 4:3 \t ( SVGA )", 800, 600},
    {"1024 x 768, \t 4:3 \t ( XGA )", 1024, 768},
    {"1600 x 1200, \t 4:3 \t ( UXGA )", 1600, 1200},
    {nullptr, 0, 0},
    {"704 x 480, \t 4:3 \t ( NTSC (DVD) )", 704, 480},
    {"704 x 576, \t 4:3 \t ( PAL (DVD) )", 704, 576},
    {nullptr, 0, 0},
    {"1024 x 576, \t 16:9 \t ( SD )", 1024, 576},
    {"1280 x 720, \t 16:9 \t ( HD, 720p )", 1280, 720},
    {"1920 x 1080, \t 16:9 \t ( Full HD, 1080p )", 1920, 1080},
    {"4096 x 2304, \t 16:9 \t ( Cinema, 4k )", 4096, 2304},
};

inline constexpr const char* lowQualityPattern = "IBBPBBPBBPBBPBBPBB";

}  // namespace tessaro
