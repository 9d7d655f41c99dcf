#include "tools/adaptivesolver/setup/SolverSettings.h"

#include "tools/adaptivesolver/setup/FieldDescriptor.h"
#include "tools/adaptivesolver/setup/InputStage.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/setup/SettingsText.h"

namespace tessaro::Ramix {

namespace {

std::string axisText(std::uint32_t axis) { return toString(static_cast<std::uint64_t>(axis)); }

std::string termsSection(const SettingsNode& deck, const InputValues& v)
{
    return tagged("viscosity", deck.value("PhysicalViscosity", ""))
        + tagged("voxellength", deck.value("VoxelLength", "1")) + tagged("density", deck.value("PhysicalDensity", ""))
        + tagged("relaxation",
                 tagged("VelocityX", toString(v.relaxationVelocity.x))
                     + tagged("VelocityY", toString(v.relaxationVelocity.y))
                     + tagged("VelocityZ", toString(v.relaxationVelocity.z))
                     + tagged("Pressure", toString(v.relaxationPressure)));
}

std::string cellsSection(const SettingsNode& deck, const InputValues& v)
{
    const bool regular = deck.hasChild("Regular") ? deck.value("Regular", "0") != "0"
                                                  : deck.value("RegularGrid", "0") != "0";
    const bool octree = fromString<std::uint64_t>(deck.value("MaxAspectRatio", "0")) >= 4;
    const double velocity = fromString<double>(deck.value("MeanVelocity", "0.0"));
    return tagged("threads", toString(v.threads)) + tagged("levels", deck.value("Levels", "0"))
        + tagged("regular", boolText(regular)) + tagged("octree", boolText(octree))
        + tagged("domain", toString(v.domain)) + tagged("Pressure", tagged("value", toString(v.pressure)))
        + tagged(Velocity::name(static_cast<int>(v.axis)),
                 tagged("value", toString(std::make_pair(velocity, velocity))))
        + v.boundaryText;
}

std::string structureElement(const SettingsNode& deck, const InputValues& v)
{
    return tagged("tst", tagged("name", v.projectPrefix + deck.value("GeometryDescriptionFile", ""))
                             + tagged("interval", toString(v.structure)) + tagged("materials", v.materialsText)
                             + v.boundaryText + tagged("embed", deck.value("InterfaceDistance", "1")));
}

std::string resistivityElement(const SettingsNode& deck, const InputValues& v)
{
    const std::string image =
        tagged("name", "Resistivity") + taggedList("field", {"Resistivity"}) + tagged("enabled", "true");
    return tagged("tfr", tagged("name", v.projectPrefix + deck.value("FlowResistivityFile", ""))
                             + tagged("interval", toString(v.structure)) + taggedList("image", {image})
                             + v.boundaryText + tagged("embed", deck.value("InterfaceDistance", "1")));
}

std::string inputSection(const SettingsNode& deck, const InputValues& v)
{
    const std::string restartName = deck.value("LoadRestartFile", "");
    const std::string restartStem = restartName.size() >= 4 ? restartName.substr(0, restartName.size() - 4)
                                                            : restartName;
    const std::string descriptor = fieldFileDescriptor(v.axis, v.meanVelocity, true, 0);
    const std::string guess = tagged(v.inflowOutflow ? "guess_velocity" : "guess_pressure",
                                     tagged("dir", axisText(v.axis)) + tagged("interval", toString(v.domain)));
    const auto restartElement = [&](const std::string& name, const Box& box) {
        return tagged("vap", tagged("name", name) + tagged("interval", toString(box)) + descriptor + v.boundaryText);
    };
    const std::string resistivity = resistivityElement(deck, v);
    return taggedSelection("value",
                           {!v.restart, v.restart, v.restart && v.inlet > 0, v.restart && v.outlet > 0, v.brinkman},
                           {guess, restartElement(restartName, v.structure),
                            restartElement(restartStem + ".ivap", v.inletBox),
                            restartElement(restartStem + ".ovap", v.outletBox), resistivity})
        + tagged("max_cell_size", deck.value("MaxCellSize", "0"))
        + taggedSelection("geometry", {true, v.brinkman}, {structureElement(deck, v), resistivity});
}

std::string ratioSection(const SettingsNode& deck)
{
    return tagged("neighbors", deck.value("Neighborhood", "1"))
        + tagged("aspect_ratio", deck.value("MaxAspectRatio", "0"))
        + tagged("volumetric", boolText(deck.value("VolumetricRatio", "0") != "0"));
}

std::string terminationSection(const SettingsNode& deck, const InputValues& v)
{
    const auto isOne = [&](const char* key, const char* defaultValue) {
        return boolText(deck.value(key, defaultValue) == "1");
    };
    std::string name = "Permeability";
    std::string shortcut = "perm";
    std::string unit = "m^2";
    if (v.inflowOutflow) {
        name = "PressureDrop";
        shortcut = "dp";
        unit = "Pa";
    } else if (v.navier) {
        name = "MeanVelocity";
        shortcut = "vel";
        unit = "m/s";
    }
    return tagged("use_tolerance", isOne("UseTolerance", "1")) + tagged("use_error", isOne("UseErrorBound", "0"))
        + tagged("use_iterations", isOne("UseMaxIterations", "0")) + tagged("use_time", isOne("UseMaxTime", "0"))
        + tagged("use_lateral", isOne("UseLateral", "0"))
        + tagged("tolerance", deck.value("StoppingTolerance", "0.0001"))
        + tagged("error", deck.value("StoppingErrorBound", "0.01"))
        + tagged("iterations", deck.value("MaxIterationNumber", "10000"))
        + tagged("time", toString(fromString<std::uint64_t>(deck.value("MaxRunTime", ""))))
        + tagged("stop", v.projectPrefix + "stop") + tagged("step", deck.value("PermeabilityCheckInterval", "50"))
        + tagged("checks", deck.value("CheckInterval", "2")) + tagged("unit", unit) + tagged("shortcut", shortcut)
        + tagged("name", name) + tagged("filename", v.resultsFile) + tagged("refinements", toString(v.refinements))
        + tagged("dir", axisText(v.axis)) + tagged("reference", deck.value("ReferencePermeability", "0.0"))
        + tagged("debug", boolText(v.debug)) + tagged("verbose", "true");
}

std::string solverSection(const SettingsNode& deck, const InputValues& v)
{
    return tagged("steps", deck.value("PermeabilityCheckInterval", "50")) + tagged("optimize", boolText(v.optimise))
        + tagged("alternating", deck.value("Alternating", "1")) + tagged("equalization", boolText(v.equalization))
        + tagged("residual", boolText(deck.value("ShowResidual", "0") != "0"));
}

std::string refinementSection(const InputValues& v)
{
    const std::string threshold = tagged("threshold", toString(v.threshold));
    return tagged("growth", toString(v.growth))
        + taggedList("image", {taggedList("field", {"GradientVelocityX", "GradientVelocityY", "GradientVelocityZ"})
                                   + threshold,
                               taggedList("field", {"GradientPressure"}) + threshold});
}

std::string estimateSection(const SettingsNode& deck, const InputValues& v)
{
    return tagged("optimize", boolText(v.optimise)) + tagged("discard", boolText(v.discard))
        + tagged("scale", toString(v.navier ? 1.2 : 1.0)) + tagged("estimate_only", boolText(v.estimateOnly))
        + tagged("reference", toString(fromString<std::uint64_t>(deck.value("ReferenceMemoryUsage", "0")) * 1000));
}

std::string outputSection(const SettingsNode& deck, const InputValues& v)
{
    const bool keep = !v.discard;
    const std::string stats = tagged("stats", tagged("name", v.resultsFile));
    const auto fieldOutput = [&](const std::string& file, const Box& box, bool withStats) {
        return tagged("vap", tagged("name", file) + tagged("interval", toString(box))
                                 + fieldFileDescriptor(v.axis, v.meanVelocity, true, 2048)
                                 + (withStats ? tagged("stats", v.resultsFile) : std::string()));
    };
    const auto rescalePressure = [&](const std::string& file, bool layered) {
        return tagged("rescale_pressure",
                      tagged("dir", axisText(v.axis)) + tagged("name", v.resultsFile)
                          + tagged("field", tagged("name", file) + fieldFileDescriptor(v.axis, v.meanVelocity, false, 0))
                          + tagged("layered", boolText(layered)));
    };
    return taggedSelection(
        "result",
        {v.meanVelocity, true, v.writeStructure, keep, keep, keep && v.inlet > 0, keep && v.outlet > 0, keep,
         keep && v.inlet > 0, keep && v.outlet > 0, v.writeStructure},
        {tagged("rescale_Velocity" + axisLetter(static_cast<int>(v.axis)), tagged("value", deck.value("MeanVelocity", ""))),
         stats, structureElement(deck, v), tagged("smooth", ""), fieldOutput(v.fieldFile, v.structure, true),
         fieldOutput(v.inletFile, v.inletBox, false), fieldOutput(v.outletFile, v.outletBox, false),
         rescalePressure(v.fieldFile, true), rescalePressure(v.inletFile, false),
         rescalePressure(v.outletFile, false),
         tagged("rescale_vap", tagged("name", v.fieldFile) + tagged("interval", toString(v.structure))
                                   + fieldFileDescriptor(v.axis, v.meanVelocity, true, 0))});
}

}  // namespace

std::string equationName(bool navier, bool brinkman, bool equalization)
{
    std::string name = "stokes";
    if (navier) {
        name = "navier" + name;
    }
    if (brinkman) {
        name += "brinkman";
    }
    if (equalization) {
        name += "new";
    }
    return name;
}

void composeSettings(const SettingsNode& deck, const InputValues& v, SettingsNode& root)
{
    root.addChild("terms", termsSection(deck, v));
    root.addChild("cells", cellsSection(deck, v));
    root.addChild("input", inputSection(deck, v));
    root.addChild("ratio", ratioSection(deck));
    root.addChild("termination", terminationSection(deck, v));
    root.addChild("solver", solverSection(deck, v));
    root.addChild("refinement", refinementSection(v));
    root.addChild("estimate", estimateSection(deck, v));
    root.addChild("output", outputSection(deck, v));
}

}  // namespace tessaro::Ramix
