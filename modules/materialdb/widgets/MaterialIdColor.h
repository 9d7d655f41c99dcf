#pragma once

namespace tessaro {

// The red (component 0), green (1) or blue (2) part, 0 to 255, of the colour
// the views show for a material ID, under the colour scheme in force. The
// colour table is the application's colour options, set up on first use.
// 0 for an ID outside 0..15 or another component.
int materialIdColorComponent(int materialId, int component);

}  // namespace tessaro
