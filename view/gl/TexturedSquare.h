#pragma once

namespace tessaro {

// The bound texture on a square from (x, y) to (x + size, y + size) of the
// unit view (0..1 both ways), over everything drawn; both matrices are
// restored afterwards.
void drawTexturedSquare(float size, float x, float y);

}  // namespace tessaro
