#include "tools/generators/spherepacker/PackerTrajectory.h"

#include "tools/generators/spherepacker/PackerSettings.h"
#include "tools/generators/spherepacker/SphereSet.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"

#include <cstdio>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace tessaro::packer {

namespace {

// One row of a container: fields in column order, little-endian, no padding.
class RowBuffer
{
public:
    void addInt(std::int32_t v) { append(&v, sizeof v); }
    void addDouble(double v) { append(&v, sizeof v); }
    void writeTo(std::FILE* file, const char* name)
    {
        if (std::fwrite(m_bytes.data(), 1, m_bytes.size(), file) != m_bytes.size())
            logError("RozoDezovaz error: could not write trajectory container %s!\n", name);
        m_bytes.clear();
    }

private:
    void append(const void* v, std::size_t n)
    {
        // The containers are little-endian, as is every target of this build.
        static_assert(std::endian::native == std::endian::little);
        const auto* p = static_cast<const unsigned char*>(v);
        m_bytes.insert(m_bytes.end(), p, p + n);
    }
    std::vector<unsigned char> m_bytes;
};

std::string tenDigits(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

void putInfo(StringMap& map, const PackerSettings& s)
{
    const SizeClasses& c = s.classes;
    const double n = s.sphereCount > 0 ? s.sphereCount : 1;
    map.put("Info:NumberOfParticleTypes", static_cast<std::int32_t>(c.count()));
    for (int k = 0; k < c.count(); ++k) {
        const std::string block = "Info:ParticleType" + std::to_string(k + 1) + ":";
        const auto j = static_cast<std::size_t>(k);
        map.put((block + "Density").c_str(), tenDigits(1.0));
        map.put((block + "Probability").c_str(), tenDigits((c.cumulative[j + 1] - c.cumulative[j]) / n));
        map.put((block + "Material").c_str(), static_cast<std::int32_t>(c.material[j]));
        map.put((block + "AdhesionModel").c_str(), "SIEVING");
        map.put((block + "Restitutions").c_str(),
                "0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0");
    }
}

void putArray(StringMap& map, const char* block, std::int32_t columns, const std::string& rows, const char* names,
              const char* types, const char* units)
{
    const std::string b = std::string(block) + ":";
    map.put((b + "NumberOfColumns").c_str(), columns);
    map.put((b + "NumberOfRows").c_str(), rows);
    map.put((b + "ColumnNames").c_str(), names);
    map.put((b + "Types").c_str(), types);
    map.put((b + "Units").c_str(), units);
}

struct LastRow
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double time = 0.0;
    double radius = 0.0;
};

} // namespace

void writeTrajectoryRecord(const PackerSettings& s, const SphereSet& set, std::uint32_t k)
{
    const std::string& name = s.trajectoryFiles[k];
    std::FILE* f = std::fopen(name.c_str(), "a");
    if (!f)
        logError("RozoDezovaz error: could not open trajectory file %s for appending!\n", name.c_str());
    const auto& p = set.positions[k];
    std::fprintf(f, "%u %lf %lf %lf %lf\n", s.timeIndex, set.radii[k], p.x, p.y, p.z);
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed)
        logError("RozoDezovaz error: could not write trajectory file %s!\n", name.c_str());
}

void recordSphere(PackerSettings& s, const SphereSet& set, std::uint32_t k)
{
    ++s.recordCount[k];
    s.pathSinceRecord[k] = 0.0;
    writeTrajectoryRecord(s, set, k);
}

void recordAllSpheres(PackerSettings& s, const SphereSet& set)
{
    for (std::uint32_t k = 0; k < set.count; ++k)
        recordSphere(s, set, k);
    ++s.timeIndex;
}

std::int64_t convertTrajectories(const PackerSettings& s, const SphereSet& set)
{
    const std::uint32_t n = set.count;
    const double scale = s.scFactor * set.bScale;
    const SizeClasses& c = s.classes;
    const std::string count = std::to_string(n);

    StringMap info;
    putInfo(info, s);

    TufFile tpt("trajectories.tpt");
    {
        StringMap arrays;
        arrays.put("NumberOfArrays", static_cast<std::int32_t>(2));
        arrays.put("NamesOfArrays", "ParticleTypes,ParticleTrajectories");
        putArray(arrays, "Array1", 2, count, "ID,Type", "int32,int32", "1,1");
        putArray(arrays, "Array2", 7, "dummy", "ID,Position X,Position Y,Position Z,Time,Status,Radius",
                 "int32,double,double,double,double,int32,double", "1,m,m,m,s,1,m");
        tpt.setHeader(arrays);
        tpt.setHeader(info);
    }
    tpt.setHeaderLength(1024);
    std::FILE* out = tpt.openTyped(TufFile::writeMode, "TPT2");
    if (!out)
        logError("RozoDezovaz error: could not open trajectory container trajectories.tpt: %s\n",
                 tpt.getErrorMessage().c_str());
    RowBuffer row;
    for (std::uint32_t k = 0; k < n; ++k) {
        const int cls = c.classOf(k);
        row.addInt(static_cast<std::int32_t>(k));
        row.addInt(cls < 0 ? 0 : cls);
        row.writeTo(out, "trajectories.tpt");
    }

    std::int64_t rows = 0;
    std::vector<LastRow> last(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        const auto& p = set.positions[k];
        last[k] = {p.x / scale, p.y / scale, p.z / scale, 0.0, set.radii[k] / scale};
        const std::string& name = s.trajectoryFiles[k];
        std::FILE* in = std::fopen(name.c_str(), "r");
        if (!in) {
            logMessage("Warning: trajectory file %s not found; sphere %u has no trajectory.\n", name.c_str(), k + 1);
            continue;
        }
        bool first = true;
        double px = 0.0;
        double py = 0.0;
        double pz = 0.0;
        for (;;) {
            unsigned time = 0;
            double r = 0.0;
            double x = 0.0;
            double y = 0.0;
            double z = 0.0;
            const int got = std::fscanf(in, "%u %lf %lf %lf %lf", &time, &r, &x, &y, &z);
            if (got == EOF)
                break;
            if (got != 5) {
                logMessage("Warning: damaged record in trajectory file %s; the rest of the file is skipped.\n",
                           name.c_str());
                break;
            }
            if (s.packMode == 1 && z > s.boxZ)
                z = s.boxZ + r;
            if (!first) {
                const auto unwrap = [](double v, double previous, double e) {
                    const double d = v - previous;
                    if (d > e / 2.0)
                        return v - e;
                    if (d < -e / 2.0)
                        return v + e;
                    return v;
                };
                x = unwrap(x, px, s.boxX);
                y = unwrap(y, py, s.boxY);
                if (s.packMode == 0)
                    z = unwrap(z, pz, s.boxZ);
            }
            first = false;
            px = x;
            py = y;
            pz = z;
            last[k] = {x / scale, y / scale, z / scale, static_cast<double>(time), r / scale};
            row.addInt(static_cast<std::int32_t>(k));
            row.addDouble(last[k].x);
            row.addDouble(last[k].y);
            row.addDouble(last[k].z);
            row.addDouble(last[k].time);
            row.addInt(1);
            row.addDouble(last[k].radius);
            row.writeTo(out, "trajectories.tpt");
            ++rows;
        }
        std::fclose(in);
    }
    logDebug("Number of Rows: %ld\n", static_cast<long>(rows));
    {
        StringMap update;
        update.put("Array2:NumberOfRows", std::to_string(rows));
        tpt.setHeader(update);
    }
    if (!tpt.close())
        logError("RozoDezovaz error: could not write trajectory container trajectories.tpt: %s\n",
                 tpt.getErrorMessage().c_str());

    TufFile tpp("particles.tpp");
    {
        StringMap arrays;
        arrays.put("NumberOfArrays", static_cast<std::int32_t>(1));
        putArray(arrays, "Array1", 12, count,
                 "ID,Type,Position X,Position Y,Position Z,Velocity X,Velocity Y,Velocity Z,Time,Collision Count,"
                 "Status,Radius",
                 "int32,int32,double,double,double,double,double,double,double,int32,int32,double",
                 "1,1,m,m,m,m/s,m/s,m/s,s,1,1,m");
        tpp.setHeader(arrays);
        tpp.setHeader(info);
    }
    out = tpp.openTyped(TufFile::writeMode, "TPP2");
    if (!out)
        logError("RozoDezovaz error: could not open particle container particles.tpp: %s\n",
                 tpp.getErrorMessage().c_str());
    for (std::uint32_t k = 0; k < n; ++k) {
        const int cls = c.classOf(k);
        row.addInt(static_cast<std::int32_t>(k + 1));
        row.addInt(cls < 0 ? 1 : cls + 1);
        row.addDouble(last[k].x);
        row.addDouble(last[k].y);
        row.addDouble(last[k].z);
        row.addDouble(0.0);
        row.addDouble(0.0);
        row.addDouble(0.0);
        row.addDouble(last[k].time);
        row.addInt(0);
        row.addInt(1);
        row.addDouble(last[k].radius);
        row.writeTo(out, "particles.tpp");
    }
    if (!tpp.close())
        logError("RozoDezovaz error: could not write particle container particles.tpp: %s\n",
                 tpp.getErrorMessage().c_str());

    for (const std::string& name : s.trajectoryFiles)
        std::remove(name.c_str());
    return rows;
}

} // namespace tessaro::packer
