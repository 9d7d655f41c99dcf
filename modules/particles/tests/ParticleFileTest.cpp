/*
 * Checks the particle file from both sides: files written by ParticleFile are opened as raw
 * containers to verify columns and sizes, and a container built by hand is read through
 * ParticleFile. Records are compared as raw bytes, so the tests zero them before filling or
 * reading. The remaining tests cover empty files and the errors for missing, foreign, incomplete
 * and truncated ones.
 */
#include "modules/particles/ParticleFile.h"

#include "core/TSTufLib/TufArrayWriter.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufStructArray.h"
#include "core/errors/CmdError.h"
#include "core/testsupport/TestDir.h"
#include "modules/particles/ParticleDistribution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace tessaro {
namespace {

// Builds a record whose values follow from the ID, so that swapped rows are noticed. Clearing the
// whole struct first gives fields not set here, and any padding, a known value for the byte
// comparison.
ParticleRecord particle(std::int64_t id, std::int32_t type, std::int32_t status)
{
    ParticleRecord r;
    std::memset(&r, 0, sizeof r);
    r.id = id;
    r.type = type;
    r.position[0] = 1e-6 * id;
    r.position[2] = -2e-6;
    r.velocity[1] = 0.5;
    r.collisionNormal[2] = 1.0;
    r.time = 0.25 * id;
    r.collisionCount = 3;
    r.status = status;
    r.multiplicity = 2;
    return r;
}

// Compares bytes, not values: 0.0 and -0.0 would count as different, and both records must have
// been zeroed before filling.
bool sameRecord(const ParticleRecord& a, const ParticleRecord& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Runs once without and once with collision normals, since the flag changes the row layout, the
// column lists and what a read fills in.
TEST(ParticleFileTest, WritesAndReadsRecordsInOrderWithAOneByteStatus)
{
    for (const bool normals : {false, true}) {
        SCOPED_TRACE(normals);
        // The IDs are not sorted, so a reader or writer that reorders rows fails, and the status
        // -1 shows that the sign survives in one byte.
        const std::vector<ParticleRecord> rows{particle(7, 0, -1), particle(3, 2, 40), particle(5, 1, 8)};
        {
            ParticleFile file("p.tpp");
            file.open(ParticleFile::writeMode, normals);
            for (const auto& r : rows)
                file.writeParticle(r);
            file.close();
        }
        TufFile container("p.tpp");
        ASSERT_NE(container.openTyped(TufFile::readMode, "TPP1"), nullptr) << container.getErrorMessage();
        EXPECT_EQ(container.getInt64("Array1:NumberOfRows", -1), 3);
        // Without normals a row has 8 + 4 + 6 * 8 + 8 + 4 + 1 + 4 = 77 bytes; three more doubles
        // make 101.
        EXPECT_EQ(container.arrayByteSize(1), 3u * (normals ? 101u : 77u));
        std::vector<std::string> names{"ID", "Type", "Position X", "Position Y", "Position Z", "Velocity X",
                                       "Velocity Y", "Velocity Z"};
        std::vector<std::string> units{"1", "1", "m", "m", "m", "m/s", "m/s", "m/s"};
        std::vector<std::string> types{"int64", "int32", "double", "double", "double", "double", "double", "double"};
        if (normals) {
            names.insert(names.end(), {"Collision Normal X", "Collision Normal Y", "Collision Normal Z"});
            units.insert(units.end(), {"m", "m", "m"});
            types.insert(types.end(), {"double", "double", "double"});
        }
        names.insert(names.end(), {"Time", "Collision Count", "Status", "Multiplicity"});
        units.insert(units.end(), {"s", "1", "1", "1"});
        types.insert(types.end(), {"double", "int32", "int8", "int32"});
        EXPECT_EQ(container.getStringVector("Array1:ColumnNames", {}), names);
        EXPECT_EQ(container.getStringVector("Array1:Units", {}), units);
        EXPECT_EQ(container.getStringVector("Array1:Types", {}), types);
        // This file was made without a distribution, so no type count is written; the test of
        // empty files covers the other case.
        EXPECT_FALSE(container.contains("Info:NumberOfParticleTypes"));
        container.close();

        ParticleFile file("p.tpp");
        file.open(ParticleFile::readMode, normals);
        ASSERT_EQ(file.numberOfParticles(), 3u);
        for (const auto& expected : rows) {
            ParticleRecord r;
            std::memset(&r, 0, sizeof r);
            ASSERT_EQ(file.readParticle(r), 1u);
            // Without normals the read leaves that field alone, so it keeps the zeros set above,
            // and the expected record is adjusted to match.
            ParticleRecord want = expected;
            if (!normals)
                std::memset(want.collisionNormal, 0, sizeof want.collisionNormal);
            EXPECT_TRUE(sameRecord(r, want)) << +expected.id;
        }
        // Reading past the last row returns 0 and must not touch the caller's record, so it is
        // filled with recognizable values first.
        ParticleRecord untouched = particle(99, 9, 9);
        EXPECT_EQ(file.readParticle(untouched), 0u);
        EXPECT_TRUE(sameRecord(untouched, particle(99, 9, 9)));
        file.close();
    }
}

// The status column may be one or four bytes wide, so the reader has to follow the type stored in
// the file; a fixed one-byte status would shift the fields behind it and the following rows.
TEST(ParticleFileTest, ReadsTheTrackersFourByteStatus)
{
    // A tracker file: normals and a four-byte status, 104-byte rows.
    std::vector<ParticleRecord> rows{particle(1, 0, 34), particle(2, 1, 12)};
    {
        TufFile container("tracker.tpp");
        container.setHeaderLength(4096);
        ASSERT_NE(container.openTyped(TufFile::writeMode, "TPP1"), nullptr);
        // The stride is the full record, and the fields are added in the record's order, because
        // the rows are written straight from memory.
        TufStructArray columns(sizeof(ParticleRecord));
        columns.addField<std::int64_t>("ID", "1");
        columns.addField<std::int32_t>("Type", "1");
        for (const char* v : {"Position ", "Velocity ", "Collision Normal "})
            for (const char* axis : {"X", "Y", "Z"})
                columns.addField<double>(std::string(v) + axis, std::string(v) == "Velocity " ? "m/s" : "m");
        columns.addField<double>("Time", "s");
        columns.addField<std::int32_t>("Collision Count", "1");
        columns.addField<std::int32_t>("Status", "1");
        columns.addField<std::int32_t>("Multiplicity", "1");
        auto writer = container.makeArrayWriter("ParticlePositions", {columns});
        writer->write(rows.size(), {rows.data()});
        // The row count goes into the header once the rows are written and before the container is
        // closed.
        writer->updateFileHeader(rows.size());
        ASSERT_TRUE(container.close());
    }
    ParticleFile file("tracker.tpp");
    // The file has normals but the caller does not ask for them: the columns are skipped and the
    // record keeps its zeros.
    file.open(ParticleFile::readMode, false);
    ASSERT_EQ(file.numberOfParticles(), 2u);
    ParticleRecord r{};
    ASSERT_EQ(file.readParticle(r), 1u);
    // The unary plus hands the macro a copy of the value instead of a reference to the record's
    // field.
    EXPECT_EQ(+r.status, 34);
    ASSERT_EQ(file.readParticle(r), 1u);
    EXPECT_EQ(+r.status, 12);
    EXPECT_EQ(+r.time, 0.5);
    EXPECT_EQ(+r.collisionNormal[2], 0.0) << "normals not asked for";
}

// A file closed without a single row is still complete and readable. The -1 defaults below tell a
// stored 0 from a missing key.
TEST(ParticleFileTest, EmptyFilesAndTheTypesHeader)
{
    ParticleDistribution d;
    d.materialIDs = {1};
    d.types.resize(2);
    d.types[0].radius = 1e-6;
    d.types[1].radius = 2e-6;
    {
        // Passing the distribution is what puts the number of types into the header.
        ParticleFile file("empty.tpp", d);
        file.open(ParticleFile::writeMode, false);
        file.close();
    }
    TufFile container("empty.tpp");
    ASSERT_NE(container.openTyped(TufFile::readMode, "TPP1"), nullptr) << container.getErrorMessage();
    EXPECT_EQ(container.getInt64("Array1:NumberOfRows", -1), 0);
    EXPECT_EQ(container.getInt64("Info:NumberOfParticleTypes", -1), 2);
    container.close();
    ParticleFile file("empty.tpp");
    file.open(ParticleFile::readMode, false);
    EXPECT_EQ(file.numberOfParticles(), 0u);

    // Constructing the object for a missing file does not fail; the error comes from open().
    ParticleFile missing("missing.tpp");
    try {
        missing.open(ParticleFile::readMode, false);
        FAIL() << "no error";
    } catch (const FileOpenError& e) {
        EXPECT_TRUE(e.getMessage().startsWith("Could not open file 'missing.tpp'.")) << e.getMessage().toStdString();
    }
}

// Covers two refusals that come as different errors: a wrong type tag gives a FileOpenError, a
// missing column a runtime_error that names the column.
TEST(ParticleFileTest, OpeningFailsForAnotherTypeTagOrMissingColumns)
{
    {
        // A sphere packer's particle file.
        TufFile container("spheres.tpp");
        ASSERT_NE(container.openTyped(TufFile::writeMode, "TPP2"), nullptr);
        ASSERT_TRUE(container.close());
    }
    ParticleFile spheres("spheres.tpp");
    try {
        spheres.open(ParticleFile::readMode, false);
        FAIL() << "a TPP2 file was opened";
    } catch (const FileOpenError& e) {
        const QStringList lines = e.getMessage().split(QLatin1Char('\n'));
        // The first line names the file and the second gives the container's reason, which is
        // compared only by its ending.
        ASSERT_EQ(lines.size(), 2) << e.getMessage().toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Could not open file 'spheres.tpp'."));
        EXPECT_TRUE(lines[1].endsWith(QStringLiteral("is not a TPP1 file."))) << lines[1].toStdString();
    }

    {
        ParticleFile plain("plain.tpp");
        plain.open(ParticleFile::writeMode, false);
        plain.writeParticle(particle(1, 0, 0));
        plain.close();
    }
    ParticleFile plain("plain.tpp");
    try {
        // Asking for normals that the file lacks is an error, whereas the opposite case, normals
        // present but not asked for, is accepted.
        plain.open(ParticleFile::readMode, true);
        FAIL() << "normals were read from a file without them";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Collision Normal X"), std::string::npos) << e.what();
    }
}

// The rows are written and closed properly first, so the shortened length is the only thing wrong
// with the file.
TEST(ParticleFileTest, ATruncatedFileIsRefusedWithTheContainersText)
{
    {
        ParticleFile file("cut.tpp");
        file.open(ParticleFile::writeMode, false);
        for (std::int64_t id = 1; id <= 3; ++id)
            file.writeParticle(particle(id, 0, 0));
        file.close();
    }
    // The last row loses its final bytes.
    std::filesystem::resize_file("cut.tpp", std::filesystem::file_size("cut.tpp") - 10);
    // The container refuses a block that reaches beyond the file when the
    // reader is made, so the error comes before any row is read.
    ParticleFile file("cut.tpp");
    ParticleRecord r{};
    try {
        file.open(ParticleFile::readMode, false);
        for (std::uint64_t i = 0; i < file.numberOfParticles(); ++i)
            file.readParticle(r);
        FAIL() << "a truncated row was read";
    } catch (const std::runtime_error& e) {
        // Only the end of the text is compared, which leaves the details at its start open.
        EXPECT_TRUE(std::string(e.what()).ends_with(" data. File truncated?")) << e.what();
    }
}

}  // namespace
}  // namespace tessaro
