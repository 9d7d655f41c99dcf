#pragma once

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/output/DataWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace tessaro::fft::testing {

// f = x + 10 y + 100 z on the 5 x 4 x 3 grid of the format tests: every value
// is an exact 32-bit float and fits 8 bits.
inline double f(std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    return double(x) + 10.0 * double(y) + 100.0 * double(z);
}

constexpr std::uint64_t NX = 5, NY = 4, NZ = 3;

// Registers "f" (double), "v" = (f, -f, 2f) (double) and "c" = f (8-bit).
inline void addFormatFields(DataWriter& writer, bool withByteField = true)
{
    writer.addField<double>(
        "f", nullptr, nullptr,
        [](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
           double* b) { b[0] = f(x, y, z); },
        {0}, "GPa", "");
    writer.addField<double>(
        "v", nullptr, nullptr,
        [](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
           double* b) {
            b[0] = f(x, y, z);
            b[1] = -f(x, y, z);
            b[2] = 2 * f(x, y, z);
        },
        {0, 1, 2}, "m,m,m", "VX,VY,VZ");
    if (withByteField)
        writer.addField<unsigned char>(
            "c", nullptr, nullptr,
            [](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
               unsigned char* b) { b[0] = static_cast<unsigned char>(f(x, y, z)); },
            {0}, "", "");
}

inline std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void store(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Runs a Python script with Debian's interpreter; its exit code, with its
// output in `output`.
inline int runPython(const std::string& script, std::string& output)
{
    store("check.py", script);
    const int rc = std::system((std::string("\"") + TESSARO_PYTHON + "\" check.py > check.out 2>&1").c_str());
    output = contents("check.out");
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

template <class Body>
std::string fatalMessage(Body body)
{
    try {
        body();
    } catch (const FatalInputError& e) {
        return e.what();
    }
    return "(no fatal error)";
}

}  // namespace tessaro::fft::testing
