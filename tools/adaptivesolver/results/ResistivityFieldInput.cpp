#include "tools/adaptivesolver/results/ResistivityFieldInput.h"

#include "tools/adaptivesolver/results/BlockField.h"
#include "tools/adaptivesolver/results/FieldFile.h"
#include "tools/adaptivesolver/results/FieldReader.h"
#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tessaro::Ramix {

template <typename Layout>
ScalarFieldInput::ScalarFieldInput(const SettingsNode& element, const Layout*, const char* field, const char* kind)
    : boundaries(element, BoundarySetup::HeldKeysOnly{})
    , path_(element.value("name", ""))
    , kind_(kind)
{
    const std::uint64_t header =
        fromString<std::uint64_t>(element.value("headerlength", std::to_string(readTufHeaderLength(path_))));
    const Box box = fromString<Box>(element.value("interval", toString(readTufBox(path_))));
    layout_ = std::make_unique<Layout>(element, header, box);
    const std::ifstream in(path_, std::ios::binary);
    reportError(!in.good() || header == 0, "Could not open TUF file");
    bool named = false;
    for (const auto& fields : layout_->fieldNames) {
        named = named || std::find(fields.begin(), fields.end(), field) != fields.end();
    }
    reportError(!named, "The " + kind_ + " file " + fileNameOf(path_) + " is described without a " + field + " field");
}

ScalarFieldInput::~ScalarFieldInput() = default;

ResistivityFieldInput::ResistivityFieldInput(const SettingsNode& element)
    : ScalarFieldInput(element, static_cast<const ResistivityFieldLayout*>(nullptr), "Resistivity", "flow-resistivity")
{
}

PressureFieldInput::PressureFieldInput(const SettingsNode& element)
    : ScalarFieldInput(element, static_cast<const PressureFieldLayout*>(nullptr), "Pressure", "pressure")
{
}

void ScalarFieldInput::load()
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path_, error);
    // An image after the resistivity's need not be there; its values must.
    const std::uint64_t needed = layout_->imageOffsets[layout_->valueImage + 1];
    reportError(error || size < needed, "The " + kind_ + " file " + fileNameOf(path_) + " is shorter than its layout");
    std::ifstream in(path_, std::ios::binary);
    reportError(!in, "Could not open TUF file");
    const std::uint64_t fields = layout_->fieldCounts[layout_->valueImage];
    const auto cells = static_cast<std::size_t>(interval().volume());
    values_.assign(cells, 0.0);
    // Cell after cell, x fastest, the image's fields interleaved (little-
    // endian floats, as the platform's); read in chunks of cells.
    constexpr std::size_t chunk = std::size_t(1) << 16;
    std::vector<float> buffer(static_cast<std::size_t>(fields) * chunk);
    in.seekg(static_cast<std::streamoff>(layout_->imageOffsets[layout_->valueImage]));
    for (std::size_t first = 0; first < cells && in; first += chunk) {
        const std::size_t n = std::min(chunk, cells - first);
        in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(4 * fields * n));
        for (std::size_t i = 0; i < n; ++i) {
            values_[first + i] = buffer[static_cast<std::size_t>(fields * i + layout_->valueField)];
        }
    }
    reportError(!in, "The " + kind_ + " file " + fileNameOf(path_) + " could not be read");
}

bool ScalarFieldInput::changesAlong(const Box& box, int axis) const
{
    const Box b = clipBox(box, interval());
    for (int k = 0; k < 3; ++k) {
        if (b.lower[k] >= b.upper[k]) {
            return false;
        }
    }
    const int a = (axis + 1) % 3;
    const int c = (axis + 2) % 3;
    int p[3];
    for (p[c] = b.lower[c]; p[c] < b.upper[c]; ++p[c]) {
        for (p[a] = b.lower[a]; p[a] < b.upper[a]; ++p[a]) {
            p[axis] = b.lower[axis];
            const double first = value(p[0], p[1], p[2]);
            for (++p[axis]; p[axis] < b.upper[axis]; ++p[axis]) {
                if (!(value(p[0], p[1], p[2]) == first)) {
                    return true;
                }
            }
        }
    }
    return false;
}

void ScalarFieldInput::readInto(ResistivityReader& reader, const Box& box) const
{
    reader.box = clipBox(box, interval());
    reader.values.clear();
    const Box& r = reader.box;
    for (int a = 0; a < 3; ++a) {
        if (r.lower[a] >= r.upper[a]) {
            return;
        }
    }
    reader.values.reserve(static_cast<std::size_t>(r.volume()));
    // The reader's order: x fastest, then y, then z.
    for (int z = r.lower[2]; z < r.upper[2]; ++z) {
        for (int y = r.lower[1]; y < r.upper[1]; ++y) {
            for (int x = r.lower[0]; x < r.upper[0]; ++x) {
                reader.values.push_back(value(x, y, z));
            }
        }
    }
}

}  // namespace tessaro::Ramix
