/*
 * Describes the columns that fill the particle records and reads the per-type radius and material
 * from the header. Rows carry a 0-based type, which radiusOf() and materialOf() look up in the
 * table that read() has built. A separate helper searches a comma-separated header value for a
 * column name. The header functions move the file's prefix while they work, so callers have to
 * mind where it stands afterwards.
 */
#include "view/viewers/particles/ParticleFileRecords.h"

#include "core/TSTufLib/TufFile.h"

#include <sstream>
#include <stdexcept>

namespace tessaro::ParticleVis {

TufStructArray PositionRecord::columns()
{
    const PositionRecord r;
    TufStructArray columns(sizeof(PositionRecord));
    columns.addField(r, r.id, "ID", "1");
    columns.addField(r, r.type, "Type", "1");
    columns.addField(r, r.position, "Position ", "m");
    columns.addField(r, r.velocity, "Velocity ", "m/s");
    columns.addField(r, r.time, "Time", "s");
    columns.addField(r, r.collisionCount, "Collision Count", "1");
    columns.addField(r, r.status, "Status", "1");
    // This column and the radius may be absent from a file; the columns above stay mandatory.
    columns.addField(r, r.multiplicity, "Multiplicity", "1").setMandatory(false);
    columns.addField(r, r.radius, "Radius", "m").setMandatory(false);
    return columns;
}

TufStructArray TrajectoryPointRecord::columns(bool withMultiplicity)
{
    const TrajectoryPointRecord r;
    TufStructArray columns(sizeof(TrajectoryPointRecord));
    columns.addField(r, r.id, "ID", "1");
    columns.addField(r, r.position, "Position ", "m");
    columns.addField(r, r.time, "Time", "s");
    columns.addField(r, r.status, "Status", "1");
    columns.addField(r, r.radius, "Radius", "m").setMandatory(false);
    if (withMultiplicity)
        columns.addField(r, r.multiplicity, "Multiplicity", "1").setMandatory(false);
    return columns;
}

TufStructArray TypeRecord::columns()
{
    const TypeRecord r;
    TufStructArray columns(sizeof(TypeRecord));
    columns.addField(r, r.id, "ID", "1");
    columns.addField(r, r.type, "Type", "1");
    return columns;
}

// Block numbers start at 1 and vector indices at 0, so "ParticleType1" becomes type 0. Both
// vectors grow together and keep equal lengths. A count of 0 or less gives an empty table, for
// which every lookup throws.
ParticleTypeTable ParticleTypeTable::read(TufFile& file, double voxelLength, bool strict)
{
    ParticleTypeTable table;
    // Both ways out put this mode back. The prefix is not saved: it ends as set on entry here, not
    // as the caller had it.
    const bool wasStrict = file.throwsOnMissing();
    file.setPrefix("");
    file.setThrowOnMissing(strict);
    file.pushPrefix("Info");
    try {
        const std::int32_t n = strict ? file.getLong("NumberOfParticleTypes")
                                      : file.getLong("NumberOfParticleTypes", 0);
        for (std::int32_t i = 1; i <= n; ++i) {
            file.pushPrefix("ParticleType" + std::to_string(i));
            // Voxel units; the header gives metres.
            const double radius = file.contains("Radius") ? file.getDouble("Radius") / voxelLength : 1.0;
            // contains() is asked before each optional key, so a missing one takes its default
            // even in strict mode. "Material" wins when both names are present.
            int material = 14;
            if (file.contains("Material"))
                material = file.getLong("Material");
            else if (file.contains("ParticleMaterial"))
                material = file.getLong("ParticleMaterial");
            table.typeRadius.push_back(radius);
            table.typeMaterial.push_back(material);
            file.popPrefix();
        }
    } catch (...) {
        file.setPrefix("");
        file.setThrowOnMissing(wasStrict);
        throw;
    }
    file.setPrefix("");
    file.setThrowOnMissing(wasStrict);
    return table;
}

namespace {

// Never returns, so the lookups below can index straight after their range test.
[[noreturn]] void throwUnknownType(std::int32_t type, std::size_t count)
{
    std::ostringstream text;
    text << "Particle type " << type << " out of range: the file describes " << count << " particle type(s).";
    throw std::out_of_range(text.str());
}

}  // namespace

double ParticleTypeTable::radiusOf(std::int32_t type) const
{
    if (type < 0 || std::size_t(type) >= typeRadius.size())
        throwUnknownType(type, typeRadius.size());
    return typeRadius[std::size_t(type)];
}

int ParticleTypeTable::materialOf(std::int32_t type) const
{
    if (type < 0 || std::size_t(type) >= typeMaterial.size())
        throwUnknownType(type, typeMaterial.size());
    return typeMaterial[std::size_t(type)];
}

bool columnListContains(TufFile& file, const std::string& key, const std::string& name)
{
    // The caller's prefix is put back before the search, and the value is copied into a string
    // before the prefix changes again.
    const std::string prefix = file.getPrefix();
    file.setPrefix("");
    const char* value = file.find(key) >= 0 ? file.get(key) : nullptr;
    const std::string list = value ? value : "";
    file.setPrefix(prefix);
    if (!value)
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        // Compares whole elements: in "ID,Radius" the first pass tests "ID", the second starts at
        // 3 and tests "Radius", while "Rad" matches neither. After a trailing comma start equals
        // the length, which compare() accepts as an empty element.
        if (list.compare(start, comma == std::string::npos ? std::string::npos : comma - start, name) == 0)
            return true;
        if (comma == std::string::npos)
            return false;
        start = comma + 1;
    }
}

}  // namespace tessaro::ParticleVis
