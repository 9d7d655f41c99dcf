/*
 * Maps ParticleRecord onto named columns of one TUF array and moves a single row per call between
 * that array and the caller. Opening creates either a reader or a writer, and the other calls go
 * by which of the two exists. Rows are counted while writing, and the count reaches the file
 * header in close, so a written file must be closed explicitly: the defaulted destructor does not
 * pass the count on.
 */
#include "modules/particles/ParticleFile.h"

#include "core/TSTufLib/TufArrayReader.h"
#include "core/TSTufLib/TufArrayWriter.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufStructArray.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "modules/particles/ParticleDistribution.h"

#include <string>

namespace tessaro {

namespace {

void addVector(TufStructArray& columns, std::uint64_t offset, const std::string& name, const std::string& unit)
{
    // The components lie 8 bytes apart, so position at offset 12 gives "Position X" at 12,
    // "Position Y" at 20 and "Position Z" at 28. The names passed in end with a space for this
    // reason.
    const char* axes[] = {"X", "Y", "Z"};
    for (std::uint64_t a = 0; a < 3; ++a)
        columns.addField<double>(offset + 8 * a, name + axes[a], unit);
}

// The record as columns; the status is stored in one byte.
TufStructArray particleColumns(bool withNormals)
{
    // The row size is the full 104 bytes even when columns are left out: without normals, bytes 60
    // to 83 stay in the record but have no column.
    TufStructArray columns(sizeof(ParticleRecord));
    columns.addField<std::int64_t>(offsetof(ParticleRecord, id), "ID", "1");
    columns.addField<std::int32_t>(offsetof(ParticleRecord, type), "Type", "1");
    addVector(columns, offsetof(ParticleRecord, position), "Position ", "m");
    addVector(columns, offsetof(ParticleRecord, velocity), "Velocity ", "m/s");
    if (withNormals)
        addVector(columns, offsetof(ParticleRecord, collisionNormal), "Collision Normal ", "m");
    columns.addField<double>(offsetof(ParticleRecord, time), "Time", "s");
    columns.addField<std::int32_t>(offsetof(ParticleRecord, collisionCount), "Collision Count", "1");
    // An int8_t holds -128 to 127, so codes such as -1 or 34 fit, while a new code above 127 would
    // not.
    columns.addField<std::int32_t>(offsetof(ParticleRecord, status), "Status", "1").setTargetType<std::int8_t>();
    columns.addField<std::int32_t>(offsetof(ParticleRecord, multiplicity), "Multiplicity", "1");
    return columns;
}

}  // namespace

ParticleFile::ParticleFile(const QString& fileName)
    : m_fileName(fileName), m_container(std::make_unique<TufFile>(fileName))
{
}

ParticleFile::ParticleFile(const QString& fileName, const ParticleDistribution& distribution)
    : ParticleFile(fileName)
{
    SettingsMap header;
    header.push("Info");
    distribution.write(header, false);
    // Leaves the "Info" block again, so the map is back at its root when the container gets it.
    header.pop(1);
    m_container->setHeader(header);
}

ParticleFile::~ParticleFile() = default;

void ParticleFile::open(int mode, bool withNormals)
{
    logDebug("Opening .tpp file %s\n", m_fileName.toLocal8Bit().constData());
    if (mode == writeMode)
        m_container->setHeaderLength(1024);
    // Throws before a reader or writer is made, so on a fresh object the count stays 0 and
    // writeParticle refuses rows.
    if (m_container->openTyped(mode, "TPP1") == nullptr)
        throw FileOpenError(fileOpenErrorText(m_fileName, QString::fromStdString(m_container->getErrorMessage())));
    TufStructArray columns = particleColumns(withNormals);
    if (mode == readMode)
        m_reader = m_container->makeArrayReader("ParticlePositions", {columns});
    else
        m_writer = m_container->makeArrayWriter("ParticlePositions", {columns});
    m_rowsWritten = 0;
    logDebug("File opened.\n");
}

std::uint64_t ParticleFile::numberOfParticles() const
{
    // Also 0 for a file opened for writing, since that creates no reader.
    return m_reader ? m_reader->numberOfElements() : 0;
}

std::uint64_t ParticleFile::readParticle(ParticleRecord& record)
{
    if (!m_reader)
        return 0;
    // Reading into a copy leaves the caller's record alone unless a row arrived. Starting from the
    // record gives fields without a column, such as collisionNormal, a defined value.
    ParticleRecord next = record;
    const std::uint64_t n = m_reader->read(1, {&next});
    if (n == 1)
        record = next;
    return n;
}

void ParticleFile::writeParticle(const ParticleRecord& record)
{
    if (!m_writer)
        throw FileWriteError(fileWriteErrorText(m_fileName, "The file is not open for writing."));
    ParticleRecord row = record;
    m_writer->write(1, {&row});
    ++m_rowsWritten;
}

void ParticleFile::close()
{
    // The count must be handed over while the container is still open.
    if (m_writer)
        m_writer->updateFileHeader(m_rowsWritten);
    const bool written = m_container->close();
    if (m_writer && !written)
        throw FileWriteError(fileWriteErrorText(m_fileName, QString::fromStdString(m_container->getErrorMessage())));
    m_writer.reset();
    m_reader.reset();
    logDebug("Closed .tpp file %s\n", m_fileName.toLocal8Bit().constData());
}

}  // namespace tessaro
