/*
 * Turns rows in memory into files that the readers under test can load. A test fills a FileOptions
 * and a vector of rows; the write function builds the header from the options, opens the file with
 * the tag, describes the columns by the members of the row struct, writes the rows and closes the
 * file. Rows and header blocks meet through the type number, which counts from 0 in the rows and
 * from 1 in the header keys.
 */
#pragma once

// Small particle and trajectory files written through the container's own
// writers, with the columns a case needs.

#include "core/TSTufLib/StringMap.h"
#include "core/TSTufLib/TufArrayWriter.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufStructArray.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessaro::ParticleVis::testing {

// One header block for a particle type. A field without a value writes no key, so a test can check
// what the reader falls back to.
struct TypeBlock
{
    std::optional<double> radius;  // m
    std::optional<int> material;
    std::optional<int> particleMaterial;
};

struct PositionRow
{
    std::int64_t id = 0;
    std::int32_t type = 0;
    std::array<double, 3> position{};
    double time = 0.0;
    std::int32_t status = 0;
    std::int32_t multiplicity = 1;
    double radius = 0.0;
};

struct PointRow
{
    std::int64_t id = 0;
    std::array<double, 3> position{};
    double time = 0.0;
    std::int32_t status = 0;
    double radius = 0.0;
    std::int32_t multiplicity = 1;
};

struct TypeRow
{
    std::int64_t id = 0;
    std::int32_t type = 0;
};

struct FileOptions
{
    std::string tag;
    // By default one block without keys: the header counts one type, and rows of type 0 refer to
    // it.
    std::vector<TypeBlock> types{TypeBlock{}};
    bool withTypeCount = true;
    bool withRadius = false;
    bool withMultiplicity = false;
};

inline StringMap typeHeader(const FileOptions& o)
{
    StringMap header;
    if (o.withTypeCount)
        header.put("Info:NumberOfParticleTypes", static_cast<std::int32_t>(o.types.size()));
    for (std::size_t k = 0; k < o.types.size(); ++k) {
        // types[0] becomes Info:ParticleType1:, types[1] becomes Info:ParticleType2:.
        const std::string block = "Info:ParticleType" + std::to_string(k + 1) + ":";
        const TypeBlock& t = o.types[k];
        if (t.radius)
            header.put((block + "Radius").c_str(), *t.radius);
        if (t.material)
            header.put((block + "Material").c_str(), static_cast<std::int32_t>(*t.material));
        if (t.particleMaterial)
            header.put((block + "ParticleMaterial").c_str(), static_cast<std::int32_t>(*t.particleMaterial));
    }
    return header;
}

// The ASSERT macros return from this function only, so it has to be void, and the caller goes on
// after a failure.
inline void writeParticleFile(const std::string& path, const FileOptions& o, const std::vector<PositionRow>& rows)
{
    TufFile f(path);
    f.setHeader(typeHeader(o));
    f.setHeaderLength(4096);
    ASSERT_NE(f.openTyped(TufFile::writeMode, o.tag), nullptr) << f.getErrorMessage();
    // r holds no data to write: it lets addField place each member within the struct.
    const PositionRow r;
    TufStructArray columns(sizeof(PositionRow));
    columns.addField(r, r.id, "ID", "1");
    columns.addField(r, r.type, "Type", "1");
    columns.addField(r, r.position, "Position ", "m");
    // Velocity and collision count are read, not used: position and status stand in.
    columns.addField(r, r.position, "Velocity ", "m/s");
    columns.addField(r, r.time, "Time", "s");
    columns.addField(r, r.status, "Collision Count", "1");
    // Held as 32 bits in the row and stored as 8, so a test status has to lie within -128 to 127.
    columns.addField(r, r.status, "Status", "1").setTargetType<std::int8_t>();
    if (o.withMultiplicity)
        columns.addField(r, r.multiplicity, "Multiplicity", "1");
    if (o.withRadius)
        columns.addField(r, r.radius, "Radius", "m");
    auto w = f.makeArrayWriter("ParticlePositions", {columns});
    // With no rows the write is skipped, as data() may be null, but the row count of 0 is still
    // passed on below.
    if (!rows.empty())
        w->write(rows.size(), {const_cast<PositionRow*>(rows.data())});
    w->updateFileHeader(rows.size());
    ASSERT_TRUE(f.close()) << f.getErrorMessage();
}

// The type array lists types; points follow in the given order.
inline void writeTrajectoryFile(const std::string& path, const FileOptions& o, const std::vector<TypeRow>& types,
                                const std::vector<PointRow>& points)
{
    TufFile f(path);
    f.setHeader(typeHeader(o));
    f.setHeaderLength(4096);
    ASSERT_NE(f.openTyped(TufFile::writeMode, o.tag), nullptr) << f.getErrorMessage();
    const TypeRow t;
    TufStructArray typeColumns(sizeof(TypeRow));
    typeColumns.addField(t, t.id, "ID", "1");
    typeColumns.addField(t, t.type, "Type", "1");
    auto tw = f.makeArrayWriter("ParticleTypes", {typeColumns});
    if (!types.empty())
        tw->write(types.size(), {const_cast<TypeRow*>(types.data())});
    tw->updateFileHeader(types.size());

    const PointRow p;
    TufStructArray pointColumns(sizeof(PointRow));
    pointColumns.addField(p, p.id, "ID", "1");
    // Stored as float, so values read back agree with the doubles given here only to float
    // precision.
    pointColumns.addField(p, p.position, "Position ", "m").setTargetType<float>();
    pointColumns.addField(p, p.time, "Time", "s");
    pointColumns.addField(p, p.status, "Status", "1").setTargetType<std::int8_t>();
    if (o.withRadius)
        pointColumns.addField(p, p.radius, "Radius", "m");
    if (o.withMultiplicity)
        pointColumns.addField(p, p.multiplicity, "Multiplicity", "1");
    auto pw = f.makeArrayWriter("ParticleTrajectories", {pointColumns});
    if (!points.empty())
        pw->write(points.size(), {const_cast<PointRow*>(points.data())});
    pw->updateFileHeader(points.size());
    ASSERT_TRUE(f.close()) << f.getErrorMessage();
}

// Puts the point on the z axis; radius 0 and multiplicity 1 stay until the caller changes them.
inline PointRow point(std::int64_t id, double time, double z, std::int32_t status = 0)
{
    PointRow p;
    p.id = id;
    p.time = time;
    p.position = {0.0, 0.0, z};
    p.status = status;
    return p;
}

}  // namespace tessaro::ParticleVis::testing
