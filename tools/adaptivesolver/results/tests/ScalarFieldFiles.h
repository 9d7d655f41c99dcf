#pragma once

#include "core/TSTufLib/TufFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace tessaro::Ramix::testing {

// A scalar field file as the desktop writes a flow-resistivity file: a TUF
// container of type "TFR1" with one float image, x fastest.
inline void writeTfr(const std::string& path, int nx, int ny, int nz,
                     const std::function<float(int, int, int)>& value)
{
    TufFile file(path);
    file.put("Nx", std::int32_t(nx));
    file.put("Ny", std::int32_t(ny));
    file.put("Nz", std::int32_t(nz));
    file.put("NumberOfImages", "1");
    file.put("NamesOfImages", "Flow Resistivity");
    file.put("EntriesOfImages", "1");
    file.put("Image1:Names", "Isotropic Flow Resistivity");
    file.put("Image1:Types", "float");
    std::FILE* stream = file.openTyped(TufFile::writeMode, "TFR1");
    ASSERT_NE(stream, nullptr) << file.getErrorMessage();
    for (int z = 0; z < nz; ++z) {
        for (int y = 0; y < ny; ++y) {
            for (int x = 0; x < nx; ++x) {
                const float v = value(x, y, z);
                std::fwrite(&v, sizeof v, 1, stream);
            }
        }
    }
    ASSERT_TRUE(file.close()) << file.getErrorMessage();
}

// A settings element that describes such a file by its one field.
inline std::string scalarFieldElement(const std::string& path, const std::string& field)
{
    return "<name>" + path + "</name><images>1</images><image1><name>" + field + "</name><fields>1</fields><field1>" +
           field + "</field1><enabled>true</enabled></image1>";
}

}  // namespace tessaro::Ramix::testing
