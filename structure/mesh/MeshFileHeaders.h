#pragma once

#include <QString>

#include <cstdint>
#include <cstdio>

// The header and material lines of the surface mesh files (OBJ, MTL, binary
// STL, VRML 2.0). They carry the program's release name and revision number.
// Nothing is checked or reported; the caller's stream tells about errors.
namespace tessaro {

// "#OBJ file written by Tessaro <release>" and "mtllib <mtlName>".
void writeOBJHeader(std::FILE* file, const QString& mtlName);
// The 80-byte block "STL file by Tessaro <release>, build <revision>, unit =
// <unit>\n" padded with zero bytes (the text cut to the block), then the
// triangle count as a little-endian 32-bit unsigned integer.
void writeSTLHeader(std::FILE* file, std::uint32_t triangleCount, const QString& unit);
// "#VRML V2.0 utf8", the release line and the scale and unit line.
void writeVRMLHeader(std::FILE* file, double scale, const QString& unit);
// One MTL entry: "newmtl <material>", ambient and diffuse colour, white specular.
void writeMaterial(std::FILE* file, double red, double green, double blue, unsigned material);

}  // namespace tessaro
