/*
 * Serves pressure and face velocities for boxes of voxels out of one velocity/pressure file. The
 * constructor settles header length, box and layout and compares them with the file's own header
 * and size, so the later reads rely on checks made once. Each read clips the wanted box to the
 * file, loads the z layers it needs into the one shared block and copies the values out voxel by
 * voxel. Because a read overwrites that block, reads on the same object must not run at the same
 * time.
 */
#include "tools/adaptivesolver/results/FlowFieldInput.h"

#include "tools/adaptivesolver/results/FieldFile.h"
#include "tools/adaptivesolver/results/FieldReader.h"
#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tessaro::Ramix {

namespace {

// The header text up to the first zero byte.
std::string headerText(const std::string& path)
{
    // A file that cannot be opened gives an empty text, in which no key is found; the constructor
    // therefore tests the file before it asks for the header.
    std::ifstream in(path, std::ios::binary);
    std::string header;
    char c = 0;
    while (in.get(c) && c != '\0') {
        header += c;
    }
    return header;
}

// The value word of a header key; empty when the key is missing.
std::string headerValue(const std::string& header, const std::string& key)
{
    // Words are split at white space, so the line "Nx 200" gives "200" for the key "Nx". The first
    // matching line wins, and a key without a second word also gives an empty text.
    std::istringstream lines(header);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        std::string value;
        words >> name >> value;
        if (name == key) {
            return value;
        }
    }
    return {};
}

bool isNumber(const std::string& text, std::uint64_t& n)
{
    // The whole text must be digits: "200" is accepted, "200x" and "-5" are not. On "200x" n is
    // still set to 200, so callers must test the result before they use n.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace

FlowFieldInput::FlowFieldInput(const SettingsNode& element)
    : boundaries(element, BoundarySetup::HeldKeysOnly{})
    , path_(element.value("name", ""))
{
    // The fallback is an ordinary argument, so the file's header is read even when the element
    // gives "headerlength". The same holds for the file's box and "interval" below.
    const std::uint64_t header =
        fromString<std::uint64_t>(element.value("headerlength", std::to_string(readTufHeaderLength(path_))));
    const Box fileBox = readTufBox(path_);
    const Box box = fromString<Box>(element.value("interval", toString(fileBox)));
    layout_ = std::make_unique<FlowFieldLayout>(element, header, box);
    const std::ifstream in(path_, std::ios::binary);
    reportError(!in.good() || header == 0, "Could not open TUF file");
    const std::string name = fileNameOf(path_);
    const std::string text = headerText(path_);
    // A header that gives the extents must agree with the box the values
    // are read in: otherwise every value lands at another voxel.
    const char* keys[3] = {"Nx", "Ny", "Nz"};
    // A missing or unreadable extent is passed over. Only sizes are compared, not origins: with
    // "Nx 200" in the header, an interval 100 voxels wide in x ends the run.
    for (int a = 0; a < 3; ++a) {
        std::uint64_t n = 0;
        const bool given = isNumber(headerValue(text, keys[a]), n);
        reportError(given && n != static_cast<std::uint64_t>(box.extent(a)),
                    "The velocity/pressure file " + name + " holds " + toString(fileBox) + ", not the interval " +
                        toString(box));
    }
    std::uint64_t images = 0;
    const bool counted = isNumber(headerValue(text, "NumberOfImages"), images);
    reportError(counted && images != layout_->imageCount(),
                "The velocity/pressure file " + name + " holds " + std::to_string(images) + " images, its description " +
                    std::to_string(layout_->imageCount()));
    // Every value is read as a 32-bit float; a file of doubles would fit
    // the size check and give other numbers.
    for (std::size_t i = 0; i < layout_->imageCount(); ++i) {
        // The header numbers its images from 1, the layout from 0. Without a types entry the loop
        // below has nothing to split and the image passes; "float,double" is stopped at its second
        // item.
        std::istringstream types(headerValue(text, "Image" + std::to_string(i + 1) + ":Types"));
        for (std::string type; std::getline(types, type, ',');) {
            reportError(type != "float", "The velocity/pressure file " + name + " holds " + type + " values, not float");
        }
    }
    const char* fields[4] = {"Pressure", "VelocityX", "VelocityY", "VelocityZ"};
    // All four fields are needed to fill a reader. A field listed only in a disabled image counts
    // as missing, because the enabled flag is part of the match.
    for (const char* field : fields) {
        bool named = false;
        for (std::size_t i = 0; i < layout_->imageCount(); ++i) {
            const auto& list = layout_->fieldNames[i];
            named = named || (layout_->enabled[i] && std::find(list.begin(), list.end(), field) != list.end());
        }
        reportError(!named, "The velocity/pressure file " + name + " is described without an enabled " + field + " field");
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(path_, error);
    std::uint64_t needed = 0;
    // The offset at i + 1 is where image i ends, so the largest end among the enabled images is
    // the size needed. With ends at 1000 and 5000 and the second image disabled, 1000 bytes are
    // enough.
    for (std::size_t i = 0; i < layout_->imageCount(); ++i) {
        if (layout_->enabled[i]) {
            needed = std::max(needed, layout_->imageOffsets[i + 1]);
        }
    }
    // The error has to be tested as well: on failure file_size returns the largest possible
    // number, which would pass the comparison.
    reportError(error || size < needed, "The velocity/pressure file " + name + " is shorter than its layout");
}

FlowFieldInput::~FlowFieldInput() = default;

void FlowFieldInput::requireCovers(const Box& box) const
{
    // Clipping leaves a box unchanged exactly when it lies inside the file's box, so equality is
    // the test for cover.
    const Box clip = clipBox(box, interval());
    reportError(!(clip == box), "The velocity/pressure file " + fileNameOf(path_) + " covers " + toString(interval()) +
                                    ", not the interval " + toString(box));
}

void FlowFieldInput::readInto(FieldReader& reader, const Box& box)
{
    // The reader's box becomes the clipped one, and the lists are emptied before the test for an
    // empty part. A box outside the file thus leaves a reader without values, not one with those
    // of an earlier read.
    reader.box = clipBox(box, interval());
    reader.pressure.clear();
    reader.velocityX.clear();
    reader.velocityY.clear();
    reader.velocityZ.clear();
    const Box& r = reader.box;
    for (int a = 0; a < 3; ++a) {
        if (r.lower[a] >= r.upper[a]) {
            return;
        }
    }
    // The block spans the file's whole x and y range (each layer is one run
    // of bytes) and the z range of the part; it carries the layer above.
    Box slab = interval();
    slab.lower[2] = r.lower[2];
    slab.upper[2] = r.upper[2];
    block_.allocate(*layout_, slab);
    reportError(!readFieldFile(block_, *layout_, path_, true), "Could not open TUF file");
    const FlowFieldLayout& l = *layout_;
    const auto at = [this](std::uint64_t image, std::uint64_t field, std::int64_t x, std::int64_t y, std::int64_t z) {
        // The fields of a voxel lie side by side: with 4 fields per voxel, field 2 of voxel 10 is
        // value 42. The periodic index lets the callers below ask for the voxel one past the upper
        // end.
        const auto i = static_cast<std::uint64_t>(block_.extendedBox.periodicLinearIndex({x, y, z}));
        return static_cast<double>(block_.values[image][block_.fieldCounts[image] * i + field]);
    };
    const auto n = static_cast<std::size_t>(r.volume());
    reader.pressure.reserve(n);
    reader.velocityX.reserve(n);
    reader.velocityY.reserve(n);
    reader.velocityZ.reserve(n);
    // The reader's order: x fastest, then y, then z.
    for (std::int64_t z = r.lower[2]; z < r.upper[2]; ++z) {
        for (std::int64_t y = r.lower[1]; y < r.upper[1]; ++y) {
            for (std::int64_t x = r.lower[0]; x < r.upper[0]; ++x) {
                reader.pressure.push_back(at(l.pressureImage, l.pressureField, x, y, z));
                const auto vx = [&](std::int64_t dx) { return at(l.velocityImage[0], l.velocityField[0], x + dx, y, z); };
                const auto vy = [&](std::int64_t dy) { return at(l.velocityImage[1], l.velocityField[1], x, y + dy, z); };
                const auto vz = [&](std::int64_t dz) { return at(l.velocityImage[2], l.velocityField[2], x, y, z + dz); };
                reader.velocityX.push_back({vx(0), vx(1)});
                reader.velocityY.push_back({vy(0), vy(1)});
                reader.velocityZ.push_back({vz(0), vz(1)});
            }
        }
    }
}

}  // namespace tessaro::Ramix
