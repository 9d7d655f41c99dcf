#include "tools/tracker/TrajectoryWriter.h"

#include "core/TSTufLib/TufArrayReader.h"
#include "core/TSTufLib/TufArrayWriter.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufStructArray.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/TimerScope.h"
#include "core/settings/SettingsMap.h"
#include "modules/particles/ParticleDistribution.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/sortResultArray.h"

#include <cstddef>

namespace tessaro::tracker {

namespace {

constexpr std::uint64_t typeCopyBatch = 8192;

#pragma pack(push, 1)
struct ParticleTypeRow
{
    std::int64_t id;
    std::int32_t type;
};
#pragma pack(pop)

TufStructArray particleTypeColumns()
{
    TufStructArray columns(sizeof(ParticleTypeRow));
    columns.addField<std::int64_t>(offsetof(ParticleTypeRow, id), "ID", "1");
    columns.addField<std::int32_t>(offsetof(ParticleTypeRow, type), "Type", "1");
    return columns;
}

TufStructArray trajectoryPointColumns(bool withMultiplicity)
{
    TufStructArray columns(sizeof(TrajectoryPoint));
    columns.addField<std::int64_t>(offsetof(TrajectoryPoint, id), "ID", "1");
    const char* axes[] = {"X", "Y", "Z"};
    for (std::uint64_t a = 0; a < 3; ++a)
        columns.addField<double>(offsetof(TrajectoryPoint, position) + 8 * a, std::string("Position ") + axes[a], "m")
            .setTargetType<float>();
    columns.addField<double>(offsetof(TrajectoryPoint, time), "Time", "s");
    columns.addField<std::int32_t>(offsetof(TrajectoryPoint, status), "Status", "1").setTargetType<std::int8_t>();
    if (withMultiplicity)
        columns.addField<std::int32_t>(offsetof(TrajectoryPoint, multiplicity), "Multiplicity", "1");
    return columns;
}

// The end-of-run header of a process: batches sent during the run, then
// the number of points that follow.
struct FinalPointsHeader
{
    std::int64_t batchesSent = 0;
    std::int64_t points = 0;
};

}  // namespace

TrajectoryWriter::TrajectoryWriter(std::int32_t rank, std::int32_t processCount, bool writeMultiplicity,
                                   Communicator& comm)
    : m_rank(rank),
      m_processCount(processCount),
      m_writeMultiplicity(writeMultiplicity),
      m_comm(comm),
      m_batchesReceived(static_cast<std::size_t>(processCount), 0)
{
    m_pending.reserve(batchPoints);
}

TrajectoryWriter::~TrajectoryWriter()
{
    if (m_sendRequest == Communicator::noRequest)
        return;
    try {
        m_comm.wait(m_sendRequest);
    } catch (...) {
        // The run ends anyway; the list must outlive the send.
        static_cast<void>(new std::vector<TrajectoryPoint>(std::move(m_sendList)));
    }
}

void TrajectoryWriter::openTrajectoryFile(const std::string& fileName, const ParticleDistribution& types)
{
    if (m_rank != 0)
        return;
    TufFile initial(m_initialFile);
    if (initial.openTyped(TufFile::readMode, "TPP1") == nullptr)
        throw Error(initial.getErrorMessage());

    m_writer.reset();
    m_fileName = fileName;
    m_pointsWritten = 0;
    m_file = std::make_unique<TufFile>(beginUnsortedResult(fileName));
    SettingsMap header;
    header.push("Info");
    types.write(header, false);
    header.pop(1);
    m_file->setHeader(header);
    m_file->setHeaderLength(1024);
    if (m_file->openTyped(TufFile::writeMode, "TPT4") == nullptr) {
        const std::string reason = m_file->getErrorMessage();
        m_file.reset();
        throw Error(reason);
    }

    auto reader = initial.makeArrayReader("ParticlePositions", {particleTypeColumns()});
    auto typeWriter = m_file->makeArrayWriter("ParticleTypes", {particleTypeColumns()});
    const std::uint64_t rows = reader->numberOfElements();
    std::vector<ParticleTypeRow> buffer(typeCopyBatch);
    std::uint64_t copied = 0;
    for (;;) {
        const std::uint64_t n = reader->read(typeCopyBatch, {buffer.data()});
        if (n == 0)
            break;
        typeWriter->write(n, {buffer.data()});
        copied += n;
    }
    if (copied != rows)
        throw Error("Error while reading file '" + m_initialFile + "': " + std::to_string(copied) + " of " +
                    std::to_string(rows) + " particles read.");
    typeWriter->updateFileHeader(rows);
    initial.close();
    m_writer = m_file->makeArrayWriter("ParticleTrajectories", {trajectoryPointColumns(m_writeMultiplicity)});
    logDebug("File '%s' opened for writing.\n", fileName.c_str());
}

void TrajectoryWriter::writePoints(const TrajectoryPoint* points, std::size_t count)
{
    if (!m_writer || count == 0)
        return;
    m_writer->write(count, {const_cast<TrajectoryPoint*>(points)});
    m_pointsWritten += count;
}

void TrajectoryWriter::addJobTrajectory(TrajectoryRecorder& recorder)
{
    recorder.resample();
    if (m_rank == 0) {
        writePoints(recorder.sampledPoints.data(), recorder.sampledPoints.size());
        return;
    }
    for (const TrajectoryPoint& point : recorder.sampledPoints) {
        m_pending.push_back(point);
        if (m_pending.size() < batchPoints)
            continue;
        m_comm.wait(m_sendRequest);
        m_sendList.swap(m_pending);
        m_pending.clear();
        m_sendRequest = m_comm.startSend(m_sendList.data(), m_sendList.size() * sizeof(TrajectoryPoint), 0, pointsTag);
        ++m_batchesSent;
    }
}

void TrajectoryWriter::receiveBatchFrom(int source, std::size_t bytes)
{
    if (bytes % sizeof(TrajectoryPoint) != 0)
        throw Error("A trajectory message of " + std::to_string(bytes) + " bytes from process " +
                    std::to_string(source) + " is no whole number of points.");
    m_sendList.resize(bytes / sizeof(TrajectoryPoint));
    m_comm.receive(m_sendList.data(), bytes, source, pointsTag);
    ++m_batchesReceived[static_cast<std::size_t>(source)];
    writePoints(m_sendList.data(), m_sendList.size());
}

void TrajectoryWriter::receiveTrajectoryPoints()
{
    if (m_rank != 0)
        return;
    int source = 0;
    std::size_t bytes = 0;
    while (m_comm.probe(pointsTag, source, bytes))
        receiveBatchFrom(source, bytes);
}

void TrajectoryWriter::closeAndSortTrajectories()
{
    if (m_rank != 0) {
        if (!m_comm.exchangesMessages())
            return;
        // The header goes first: rank 0 only posts the receive that lets the
        // batch still in flight complete once it knows of that batch.
        FinalPointsHeader header;
        header.batchesSent = m_batchesSent;
        header.points = static_cast<std::int64_t>(m_pending.size());
        Communicator::Request request = m_comm.startSend(&header, sizeof header, 0, finalPointsTag);
        m_comm.wait(request);
        m_comm.wait(m_sendRequest);
        if (!m_pending.empty()) {
            request = m_comm.startSend(m_pending.data(), m_pending.size() * sizeof(TrajectoryPoint), 0, finalPointsTag);
            m_comm.wait(request);
        }
        m_pending.clear();
        return;
    }
    if (m_comm.exchangesMessages()) {
        for (int p = 1; p < m_processCount; ++p) {
            FinalPointsHeader header;
            m_comm.receive(&header, sizeof header, p, finalPointsTag);
            // Full batches still in flight: a receive from p with tag 16
            // takes them in the order p sent them.
            while (m_batchesReceived[static_cast<std::size_t>(p)] < header.batchesSent)
                receiveBatchFrom(p, batchPoints * sizeof(TrajectoryPoint));
            if (header.points > 0) {
                m_sendList.resize(static_cast<std::size_t>(header.points));
                m_comm.receive(m_sendList.data(), m_sendList.size() * sizeof(TrajectoryPoint), p, finalPointsTag);
                writePoints(m_sendList.data(), m_sendList.size());
            }
        }
    }
    if (!m_file)
        return;
    if (m_writer)
        m_writer->updateFileHeader(m_pointsWritten);
    const bool written = m_file->close();
    const std::string reason = m_file->getErrorMessage();
    m_writer.reset();
    m_file.reset();
    if (!written)
        throw Error("Error writing file " + m_fileName + ": " + reason);
    TimerScope sorting("Sorting trajectories", "SortTrajectories");
    sortAndPlaceResult(unsortedResultName(m_fileName), m_fileName, "TPT4", 2,
                       m_writeMultiplicity ? ResultRowKind::TrajectoryWithMultiplicity : ResultRowKind::Trajectory);
}

}  // namespace tessaro::tracker
