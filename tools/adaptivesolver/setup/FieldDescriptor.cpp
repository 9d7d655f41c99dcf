#include "tools/adaptivesolver/setup/FieldDescriptor.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/InputStage.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/setup/SettingsText.h"

namespace tessaro::Ramix {

std::string fieldFileDescriptor(const std::uint32_t& flowAxis, const bool& meanVelocity, bool velocityEnabled,
                                std::uint64_t headerLength)
{
    const std::string header = headerLength != 0 ? tagged("headerlength", toString(headerLength)) : std::string();
    const std::string velocity = taggedList("field", {"VelocityX", "VelocityY", "VelocityZ"})
        + tagged("name", "Velocity") + tagged("enabled", boolText(velocityEnabled));
    const std::string pressure =
        taggedList("field", {"Pressure"}) + tagged("name", "Pressure") + tagged("enabled", "true");
    return header + tagged("direction", toString(static_cast<std::uint64_t>(flowAxis)))
        + taggedList("image", {velocity, pressure})
        + tagged("experiment", meanVelocity ? "MeanVelocity" : "PressureDrop");
}

double valueAsDouble(const SettingsNode& node) { return fromString<double>(node.value("value", "")); }

std::string outputFileName(const std::string& name, const std::string& extension)
{
    static std::int32_t imageCounter = 0;
    if (name == "enumerate") {
        return "image" + zeroPad(imageCounter++, 10) + "." + extension;
    }
    if (name.size() >= 3 && name.compare(name.size() - 3, 3, extension) == 0) {
        return name;
    }
    return name + "." + extension;
}

std::string Velocity::name(int component) { return "Velocity" + axisLetter(component); }

std::string pressureName() { return "Pressure"; }
std::string pressureUnit() { return "Pa"; }
std::string resistivityName() { return "Resistivity"; }
std::string resistivityUnit() { return "kg/s/m^3"; }
std::string componentPrefix() { return "Component:"; }

}  // namespace tessaro::Ramix
