#pragma once

#include "core/settings/Vec3.h"
#include "structure/objects/BaseTAD.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tessaro {

class SettingsMap;

// The frame and the templates of a composite object: the parts as given, in
// the composite's own frame, and the frame (origin, scale, axes) that places
// them in the world. Transforms change only the frame; the templates never
// change, so what is written is what was read or added.
struct CompositeFrame
{
    // Sub-objects nest through the factory; this bounds the recursion of a
    // read so that a hostile file cannot exhaust the stack.
    static constexpr int maxNestingDepth = 32;

    // Makes the object of a "SubObject<i>" block, or null with the reason.
    // The object factory (structure/objectfactory) knows every type, fibres
    // included, and lives above this library; it installs itself whenever it
    // makes an object, so a composite it reads reads its parts through it.
    using PartFactory = std::unique_ptr<BaseTAD> (*)(SettingsMap& map, QString& errorText);
    static void setPartFactory(PartFactory factory);

    CompositeFrame();
    // Axes made right-handed and orthonormal by makeAxes; its result is ignored.
    CompositeFrame(const Vec3<double>& position, double scalingFactor, const Vec3<double>& axis1,
                   const Vec3<double>& axis2);

    void setDefaults();
    // The template turned, scaled and moved by the frame; a new object.
    std::unique_ptr<BaseTAD> placeObject(const BaseTAD& templ) const;
    // What placeObject's translate, rotate and scale do to the frame of a
    // composite template, applied in one step: placing a nested composite by
    // its own transforms would re-place its parts three times per level,
    // which grows exponentially with the nesting depth.
    void placeFrame(Vec3<double>& innerPosition, double& innerScale, std::array<Vec3<double>, 3>& innerAxes) const;

    void rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                const Vec3<double>& centre);

    // Reads "NumberOfSubObjects", the frame keys and every "SubObject<i>"
    // block, handing each object with its flag to add. The "Operation" key of
    // a block is read only when withOperation is set; otherwise every part
    // adds. On failure the map's prefix is the one at the call.
    bool read(SettingsMap& map, QString& errorText, bool withOperation,
              const std::function<void(std::unique_ptr<BaseTAD>, bool)>& add);
    // Writes the frame keys and every template; additive is empty when the
    // composite has no "Operation" keys.
    void write(SettingsMap& map, const QString& typeName, const std::vector<bool>* additive) const;

    // Templates never change after they were added, so copies of a composite
    // share them; only the placed parts are per copy. Owning a private copy
    // per level would double the objects with every level of nesting.
    std::vector<std::shared_ptr<const BaseTAD>> templates;
    Vec3<double> position;
    double scalingFactor = 1.0;
    std::array<Vec3<double>, 3> axes;
};

}  // namespace tessaro
