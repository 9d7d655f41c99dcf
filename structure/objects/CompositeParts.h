#pragma once

#include "structure/objects/CompositeFrame.h"

#include <cstddef>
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
// Places the templates from index first on, replacing the parts there (the
// parts before first stay), on up to threads threads. Only for parts whose
// copies touch nothing shared: a sphere's copy draws random numbers.
void placeTemplates(const CompositeFrame& frame, std::vector<std::unique_ptr<BaseTAD>>& parts, std::size_t first,
                    int threads);

// Own copies of the placed parts, in order.
std::vector<std::unique_ptr<BaseTAD>> cloneParts(const std::vector<std::unique_ptr<BaseTAD>>& parts);

}  // namespace tessaro
