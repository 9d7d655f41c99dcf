/*
 * Formats the opening lines of the mesh files and the material entries straight into a stream the
 * caller has opened and will close. The STL header is a fixed binary block, the others are text
 * lines.
 */
#include "structure/mesh/MeshFileHeaders.h"

#include "core/results/BuildInfo.h"

#include <cstring>

namespace tessaro {

void writeOBJHeader(std::FILE* file, const QString& mtlName)
{
    std::fprintf(file, "#OBJ file written by Tessaro %s\n", BuildInfo::releaseText());
    std::fprintf(file, "mtllib %s\n", mtlName.toUtf8().constData());
}

void writeSTLHeader(std::FILE* file, std::uint32_t triangleCount, const QString& unit)
{
    // The text does not begin with "solid", the word by which many readers recognise an ASCII STL.
    constexpr std::size_t headerSize = 80;
    // One byte more than the block, so that a text of 80 characters is kept
    // whole; its terminating zero is not written.
    char text[headerSize + 1] = {};
    std::snprintf(text, sizeof(text), "STL file by Tessaro %s, build %s, unit = %s\n", BuildInfo::releaseText(),
                  BuildInfo::revision(), unit.toUtf8().constData());
    unsigned char block[headerSize + 4] = {};
    std::memcpy(block, text, headerSize);
    // Shifting out the bytes makes the order independent of the machine: 300 triangles give 2C 01
    // 00 00. The stream must be binary, or the newline in the text could be widened.
    for (int i = 0; i < 4; ++i)
        block[headerSize + i] = static_cast<unsigned char>((triangleCount >> (8 * i)) & 0xFFu);
    std::fwrite(block, 1, sizeof(block), file);
}

void writeVRMLHeader(std::FILE* file, double scale, const QString& unit)
{
    // VRML requires this as the very first line, so nothing may be written before it.
    std::fprintf(file, "#VRML V2.0 utf8\n");
    std::fprintf(file, "#written by Tessaro (%s)\n", BuildInfo::releaseText());
    std::fprintf(file, "#the scaling factor is %le, the unit is %s\n", scale, unit.toUtf8().constData());
}

void writeMaterial(std::FILE* file, double red, double green, double blue, unsigned material)
{
    std::fprintf(file, "newmtl %u\n", material);
    std::fprintf(file, "Ka %le %le %le\n", red, green, blue);
    std::fprintf(file, "Kd %le %le %le\n", red, green, blue);
    std::fprintf(file, "Ks %le %le %le\n", 1.0, 1.0, 1.0);
}

}  // namespace tessaro
