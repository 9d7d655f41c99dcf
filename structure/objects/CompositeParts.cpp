#include "structure/objects/CompositeParts.h"

#include "structure/objects/BaseTAD.h"

namespace tessaro {

CompositeFrame placedFrame(const CompositeFrame& inner, const CompositeFrame& outer)
{
    CompositeFrame frame = inner;
    outer.placeFrame(frame.position, frame.scalingFactor, frame.axes);
    return frame;
}

void placeTemplates(const CompositeFrame& frame, std::vector<std::unique_ptr<BaseTAD>>& parts)
{
    parts.clear();
    for (const auto& templ : frame.templates)
        parts.push_back(frame.placeObject(*templ));
}

std::vector<std::unique_ptr<BaseTAD>> cloneParts(const std::vector<std::unique_ptr<BaseTAD>>& parts)
{
    std::vector<std::unique_ptr<BaseTAD>> copies;
    copies.reserve(parts.size());
    for (const auto& part : parts)
        copies.push_back(part->clone());
    return copies;
}

}  // namespace tessaro
