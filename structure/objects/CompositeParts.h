#pragma once

#include "structure/objects/CompositeFrame.h"

#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;

// Part handling the composite objects share: their placed parts always follow
// from the frame and the templates.

// The frame with its shared templates, placed by an enclosing composite's frame.
CompositeFrame placedFrame(const CompositeFrame& inner, const CompositeFrame& outer);

// Drops the placed parts and places every template again.
void placeTemplates(const CompositeFrame& frame, std::vector<std::unique_ptr<BaseTAD>>& parts);

// Own copies of the placed parts, in order.
std::vector<std::unique_ptr<BaseTAD>> cloneParts(const std::vector<std::unique_ptr<BaseTAD>>& parts);

}  // namespace tessaro
