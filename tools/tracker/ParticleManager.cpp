/*
 * Holds the particles that wait for motion on this process, moves them between processes and
 * writes the finished ones to sorted result files on rank 0. readInitialParticles fills the
 * waiting lists, takeNextParticle hands particles out, and returnJobResult takes a job's rows back
 * and routes each by its status: below 8 to the process that owns its position, from 8 on to rank
 * 0 for writing. sendAll takes in arrivals, sends what has gathered and sets finished. The result
 * files must be open before the first particle ends, and closeAndSortResults comes last.
 */
#include "tools/tracker/ParticleManager.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSTufLib/TufArrayReader.h"
#include "core/TSTufLib/TufArrayWriter.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufStructArray.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/TimerScope.h"
#include "core/settings/SettingsMap.h"
#include "modules/particles/ParticleDistribution.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/LocalWorld.h"
#include "tools/tracker/ParticleJob.h"
#include "tools/tracker/sortResultArray.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

namespace tessaro::tracker {

namespace {

// The rows the header declares must lie within the file: a file cut short
// or a header that claims more rows is refused, naming the first row that
// is not whole.
void checkInitialFileSize(TufFile& file, const std::string& fileName)
{
    // Without a named array, a row count or a readable size there is nothing to compare, and the
    // function returns without judging the file.
    const std::int32_t array = file.arrayIndex("ParticlePositions");
    const std::string rowsKey = "Array" + std::to_string(array) + ":NumberOfRows";
    const std::int64_t declared = array > 0 ? file.getInt64(rowsKey.c_str(), 0) : 0;
    const std::uint64_t rows = declared > 0 ? static_cast<std::uint64_t>(declared) : 0;
    std::FILE* at = array > 0 ? file.seekToArray(array) : nullptr;
    const off_t start = at ? ::ftello(at) : -1;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(fileName, ec);
    const std::uint64_t bytes = array > 0 ? file.arrayByteSize(array) : 0;
    if (start < 0 || ec || rows == 0)
        return;
    // A header of 10 rows in 1000 bytes with 250 bytes of room gives rows of 100 bytes, and the
    // message names row 250 / 100 + 1 = 3.
    const std::uint64_t rowBytes = bytes / rows;
    const std::uint64_t room = size > static_cast<std::uint64_t>(start) ? size - static_cast<std::uint64_t>(start) : 0;
    if (rowBytes == 0 || bytes <= room)
        return;
    throw Error("Error in initial particles file " + fileName + ": its header declares " + std::to_string(rows) +
                " rows of " + std::to_string(rowBytes) + " bytes, but the file ends in row " +
                std::to_string(room / rowBytes + 1) + " (" + std::to_string(size) + " bytes).");
}

// A start that is not finite runs the particle to NaN positions; refused
// with the file, the row (from 1) and the column.
void checkInitialRow(const ParticlePositionRow& row, const std::string& fileName, std::uint64_t rowNumber)
{
    const auto refuse = [&](const char* column, double value) {
        throw Error("Error in initial particles file " + fileName + ": row " + std::to_string(rowNumber) +
                    " (particle ID " + std::to_string(row.id) + ") has " + column + " " + std::to_string(value) +
                    "; a finite number is expected.");
    };
    static const char* const positions[3] = {"Position X", "Position Y", "Position Z"};
    static const char* const velocities[3] = {"Velocity X", "Velocity Y", "Velocity Z"};
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(row.position[k]))
            refuse(positions[k], row.position[k]);
        if (!std::isfinite(row.velocity[k]))
            refuse(velocities[k], row.velocity[k]);
    }
    if (!std::isfinite(row.time))
        refuse("Time", row.time);
}

constexpr std::uint64_t initialReadBatch = 8192;

void addPositionVector(TufStructArray& columns, std::uint64_t offset, const std::string& name, const std::string& unit)
{
    // The three components must lie next to each other as 8-byte doubles. The name given ends in a
    // space, so "Position " yields Position X at offset and Position Y at offset + 8.
    const char* axes[] = {"X", "Y", "Z"};
    for (std::uint64_t a = 0; a < 3; ++a)
        columns.addField<double>(offset + 8 * a, name + axes[a], unit);
}

// The columns of a ParticlePositionRow in file order; the reader leaves the
// normal out, the writer includes it only when asked.
TufStructArray positionRowColumns(bool withNormals)
{
    TufStructArray columns(sizeof(ParticlePositionRow));
    columns.addField<std::int64_t>(offsetof(ParticlePositionRow, id), "ID", "1");
    columns.addField<std::int32_t>(offsetof(ParticlePositionRow, type), "Type", "1");
    addPositionVector(columns, offsetof(ParticlePositionRow, position), "Position ", "m");
    addPositionVector(columns, offsetof(ParticlePositionRow, velocity), "Velocity ", "m/s");
    // The optional columns sit between velocity and time, so their presence shifts every later
    // column in the file; sortAndPlaceResult is told of it through the row kind.
    if (withNormals)
        addPositionVector(columns, offsetof(ParticlePositionRow, collisionNormal), "Collision Normal ", "m");
    columns.addField<double>(offsetof(ParticlePositionRow, time), "Time", "s");
    columns.addField<std::int32_t>(offsetof(ParticlePositionRow, collisionCount), "Collision Count", "1");
    columns.addField<std::int32_t>(offsetof(ParticlePositionRow, status), "Status", "1");
    columns.addField<std::int32_t>(offsetof(ParticlePositionRow, multiplicity), "Multiplicity", "1");
    return columns;
}

TufStructArray collisionCountColumns()
{
    TufStructArray columns(sizeof(CollisionCountRow));
    columns.addField<std::int64_t>(offsetof(CollisionCountRow, id), "ID", "1");
    // Color1 is the first element of color, and Color15 lies 56 bytes further on.
    for (std::uint64_t n = 1; n <= 15; ++n)
        columns.addField<std::int32_t>(offsetof(CollisionCountRow, color) + 4 * (n - 1), "Color" + std::to_string(n),
                                       "1");
    return columns;
}

// A multiplicity of 0 or below counts as one particle. The total read and the sum finished both go
// through here, so that sendAll's test for equality can come true.
std::uint64_t countedMultiplicity(std::int32_t multiplicity)
{
    return static_cast<std::uint64_t>(std::max<std::int32_t>(1, multiplicity));
}

}  // namespace

ParticleManager::ParticleManager(std::int32_t rank_, std::int32_t processCount_, LocalWorld* domain_,
                                 Communicator& comm)
    : domain(domain_), rank(rank_), processCount(processCount_), m_comm(comm)
{
    // Without messages the exchange buffers stay empty, so code that indexes them must be kept
    // behind hasExchange().
    if (!m_comm.exchangesMessages())
        return;
    const auto destinations = static_cast<std::size_t>(processCount);
    const auto records = static_cast<std::size_t>(batchSize);
    outgoing.resize(destinations);
    sendRequests.assign(destinations, Communicator::noRequest);
    sendBuffers.resize(destinations);
    receiveBuffer = std::make_unique<ParticleTransferRecord[]>(records);
    // Also a block for the own rank, so that every destination is alike.
    for (std::size_t d = 0; d < destinations; ++d)
        sendBuffers[d] = std::make_unique<ParticleTransferRecord[]>(records);
}

ParticleManager::~ParticleManager()
{
    // Sends still under way read from sendBuffers, so each is waited for before the blocks go.
    for (Communicator::Request& request : sendRequests) {
        if (request == Communicator::noRequest)
            continue;
        try {
            m_comm.wait(request);
        } catch (...) {
            // A failed send ends the run anyway; the blocks must not be freed
            // while the library may still read them, so they are left alive.
            for (auto& block : sendBuffers)
                static_cast<void>(block.release());
        }
    }
    receiveBuffer.reset();
    sendBuffers.clear();
    particleWriter.reset();
    countWriter.reset();
    countStream = nullptr;
    countFile.reset();
    particleStream = nullptr;
    particleFile.reset();
}

void ParticleManager::openParticlesFile(const std::string& fileName, const ParticleDistribution& types,
                                        bool normals)
{
    // On other ranks the writer stays null, and writeFinishedParticle then neither writes nor
    // counts.
    if (rank != 0)
        return;
    withNormals = normals;
    particleWriter.reset();
    particleStream = nullptr;
    particleFile = std::make_unique<TufFile>(beginUnsortedResult(fileName));
    particlePath = fileName;
    rowsWritten = 0;

    if (normals)
        logDebug("Adding Collison Normal to file.\n");
    particleFile->setHeaderLength(1024);
    SettingsMap header;
    header.push("Info");
    types.write(header, false);
    header.pop(1);
    particleFile->setHeader(header);
    particleStream = particleFile->openTyped(TufFile::writeMode, "TPP1");
    if (particleStream == nullptr) {
        const std::string reason = particleFile->getErrorMessage();
        particleFile.reset();
        throw Error("Error opening file" + reason);
    }
    particleWriter = particleFile->makeArrayWriter("ParticlePositions", {positionRowColumns(normals)});
    logDebug("File '%s' opened for writing.\n", fileName.c_str());
}

void ParticleManager::writeFinishedParticle(const ParticlePositionRow& row)
{
    if (!particleWriter)
        return;
    ParticlePositionRow copy = row;
    particleWriter->write(1, {&copy});
    // A row of multiplicity 3 adds one to the rows and three to particlesDone. Both grow only past
    // the check for a writer, so a particle that ends without an open file is missing from the sum
    // sendAll compares.
    ++rowsWritten;
    particlesDone += countedMultiplicity(row.multiplicity);
}

void ParticleManager::finishParticlesFile()
{
    if (!particleFile)
        return;
    // The header gets the row count while the file is still open, the error text is taken before
    // the objects go, and the sort starts only after the file is closed. A failed close throws
    // before the sort, so the unsorted file is not placed as the result.
    if (particleWriter)
        particleWriter->updateFileHeader(rowsWritten);
    const bool written = particleFile->close();
    const std::string reason = particleFile->getErrorMessage();
    particleWriter.reset();
    particleStream = nullptr;
    particleFile.reset();
    if (!written)
        throw Error("Error writing file " + particlePath + ": " + reason);
    TimerScope sorting("Sorting TPP file", "SortFinalPositions");
    sortAndPlaceResult(unsortedResultName(particlePath), particlePath, "TPP1", 1,
                       withNormals ? ResultRowKind::ParticleWithNormals : ResultRowKind::ParticleWithoutNormals);
}

void ParticleManager::openCollisionsFile(const std::string& fileName)
{
    if (rank != 0)
        return;
    countWriter.reset();
    countStream = nullptr;
    countFile = std::make_unique<TufFile>(beginUnsortedResult(fileName));
    countPath = fileName;
    countRowsWritten = 0;
    // Room for the array's keys, which get the count of rows written at the
    // end.
    countFile->setHeaderLength(1024);
    countStream = countFile->openTyped(TufFile::writeMode, "DCI1");
    if (countStream == nullptr) {
        const std::string reason = countFile->getErrorMessage();
        countFile.reset();
        throw Error("Error opening file" + reason);
    }
    countWriter = countFile->makeArrayWriter("Collision Count", {collisionCountColumns()});
    logDebug("File '%s' opened for writing.\n", fileName.c_str());
}

void ParticleManager::writeCollisionRow(std::int64_t id, const CollisionCounts& counts)
{
    if (!countWriter)
        return;
    CollisionCountRow row{};
    row.id = id;
    // byColor[0] is skipped: byColor[1] goes to Color1, byColor[2] to Color2 and so on.
    std::memcpy(row.color, counts.byColor + 1, sizeof row.color);
    countWriter->write(1, {&row});
    ++countRowsWritten;
}

void ParticleManager::finishCollisionsFile()
{
    if (!countFile)
        return;
    // The rows actually written: deposits add rows of their own, so the
    // initial particle count need not be the file's.
    if (countWriter)
        countWriter->updateFileHeader(countRowsWritten);
    const bool written = countFile->close();
    const std::string reason = countFile->getErrorMessage();
    countWriter.reset();
    countStream = nullptr;
    countFile.reset();
    if (!written)
        throw Error("Error writing file " + countPath + ": " + reason);
    TimerScope sorting("Sorting DCI file", "SortCollisionCounts");
    sortAndPlaceResult(unsortedResultName(countPath), countPath, "DCI1", 1, ResultRowKind::CollisionCounts);
}

void ParticleManager::closeAndSortResults()
{
    if (rank != 0)
        return;
    finishParticlesFile();
    finishCollisionsFile();
}

void ParticleManager::readInitialParticles(const std::string& fileName, std::int64_t randomSeed)
{
    // Other processes do not open the file. They take in batches until rank 0 says it has read to
    // the end; more particles may still come after that flag, and sendAll receives them.
    if (rank != 0) {
        for (;;) {
            receiveParticles();
            if (receiveFlag(initialParticlesSentTag))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    TufFile file(fileName);
    if (file.openTyped(TufFile::readMode, "TPP1") == nullptr)
        throw Error("Error opening file" + file.getErrorMessage());
    checkInitialFileSize(file, fileName);
    std::shared_ptr<TufArrayReader> reader;
    try {
        reader = file.makeArrayReader("ParticlePositions", {positionRowColumns(false)});
    } catch (const std::exception& error) {
        throw Error("Error opening file" + std::string(error.what()));
    } catch (const StringMap::KeyNotFound& missing) {
        // KeyNotFound carries its text in message instead of what(), so it needs a handler of its
        // own.
        throw Error("Error opening file " + fileName + ": " + missing.message);
    }
    totalRows = reader->numberOfElements();
    particlesTotal = 0;
    std::vector<ParticlePositionRow> buffer(initialReadBatch);
    // Fields that positionRowColumns(false) does not list, such as the collision normal, keep
    // these start values for every batch.
    for (ParticlePositionRow& row : buffer) {
        std::memset(&row, 0, sizeof row);
        row.multiplicity = 1;
    }
    for (std::uint64_t rowNumber = 0;; ) {
        std::uint64_t n = 0;
        try {
            n = reader->read(initialReadBatch, {buffer.data()});
        } catch (const std::exception& error) {
            throw Error("Error in initial particles file " + fileName + ": rows from " + std::to_string(rowNumber + 1) +
                        " cannot be read: " + error.what());
        }
        if (n == 0)
            break;
        for (std::uint64_t i = 0; i < n; ++i) {
            const ParticlePositionRow& row = buffer[i];
            // This is the number sendAll waits for. It sums multiplicities while totalRows counts
            // rows: three rows of multiplicity 1, 0 and 4 give a particlesTotal of 6.
            particlesTotal += countedMultiplicity(row.multiplicity);
            if (row.status > 7)
                throw Error("Error in initial particles file " + fileName + ": Particle ID " + std::to_string(row.id) +
                            " is already trapped (status = " + std::to_string(row.status) + ") - aborting!");
            checkInitialRow(row, fileName, rowNumber + i + 1);
            const Vec3<double> position(row.position[0], row.position[1], row.position[2]);
            // Without a domain rank 0 owns every position.
            const std::int32_t owner = domain ? domain->ownerRank(position) : 0;
            // The generator's seed depends on the run's seed and the particle's ID only, not on
            // the process or the order of reading: seed 2 and ID 17 give 2000017.
            RandomNumberGenerator generator;
            // Unsigned, so that a large seed wraps instead of overflowing.
            generator.seed(static_cast<std::uint64_t>(randomSeed) * 1000000u + static_cast<std::uint64_t>(row.id), true);
            routeParticle(row, CollisionCounts{}, generator, owner);
        }
        rowNumber += n;
    }
    logDebug("Total row of particles =%d\n", static_cast<int>(totalRows));
    logDebug("Total number of particles =%d\n", static_cast<int>(particlesTotal));
    file.close();
    if (!hasExchange())
        return;
    // Sends one batch that is not yet full, if there is one. The flag below ends the reading phase
    // only; rows left for further processes go out through later calls of waitForParticles.
    waitForParticles();
    sendFlagToAll(initialParticlesSentTag);
}

bool ParticleManager::takeNextParticle(ParticlePositionRow& row, CollisionCounts& counts,
                                       RandomNumberGenerator& generator)
{
    // The last particle stored is the first taken. The three lists are parallel and change
    // together, so that a particle keeps its own counts and goes on with its own random sequence.
    if (residentRows.empty())
        return false;
    row = residentRows.back();
    counts = residentCounts.back();
    generator = residentGenerators.back();
    residentRows.pop_back();
    residentCounts.pop_back();
    residentGenerators.pop_back();
    return true;
}

void ParticleManager::pushResident(const ParticlePositionRow& row, const CollisionCounts& counts,
                                   const RandomNumberGenerator& generator)
{
    residentRows.push_back(row);
    residentCounts.push_back(counts);
    residentGenerators.push_back(generator);
}

void ParticleManager::routeParticle(const ParticlePositionRow& row, const CollisionCounts& counts,
                                    const RandomNumberGenerator& generator, std::int32_t owner)
{
    // A finished row from a job reaches this branch on rank 0, because returnJobResult names rank
    // 0 as its owner; without exchange the owner is ignored.
    if (owner == rank || !hasExchange()) {
        if (row.status < 8) {
            pushResident(row, counts, generator);
        } else {
            writeFinishedParticle(row);
            writeCollisionRow(row.id, counts);
        }
        return;
    }
    if (owner < 0 || owner >= processCount)
        throw Error("Particle ID " + std::to_string(row.id) + " belongs to process " + std::to_string(owner) +
                    " of a run of " + std::to_string(processCount) + ".");
    auto& buffer = outgoing[static_cast<std::size_t>(owner)];
    buffer.emplace_back(row, counts, generator);
    // Flushing at batchSize keeps the list from outgrowing the send block, which has room for
    // exactly batchSize records.
    if (buffer.size() >= static_cast<std::size_t>(batchSize))
        flushOutgoing(owner);
}

void ParticleManager::returnJobResult(const ParticleResult& result)
{
    for (const ParticlePositionRow& row : result.rows) {
        // Finished rows keep owner 0, since only rank 0 has the result files.
        std::int32_t owner = 0;
        if (row.status <= 7 && domain) {
            const Vec3<double> position(row.position[0], row.position[1], row.position[2]);
            owner = domain->ownerRank(position);
        }
        routeParticle(row, result.counts, result.generator, owner);
    }
}

void ParticleManager::sendAll(bool queueBusy)
{
    if (!hasExchange()) {
        finished = particlesDone == particlesTotal;
        return;
    }
    receiveParticles();
    // While queueBusy is true the call does not wait, and partial batches stay in outgoing; full
    // ones have already been sent by routeParticle.
    if (!queueBusy) {
        logDebug("sendAll() called\n");
        waitForParticles();
    }
    if (rank != 0) {
        // Receiving the flag consumes it, so sendAll must not be called again once finished is
        // true: the next call would find no flag and set it back to false.
        finished = receiveFlag(runFinishedTag);
        return;
    }
    // Only rank 0 can decide the end: finished rows are written there, and it alone read the
    // total. The test is for equality, so the multiplicities of the finished rows must add up to
    // exactly the total read.
    if (particlesDone == particlesTotal) {
        sendFlagToAll(runFinishedTag);
        finished = true;
    }
}

bool ParticleManager::flushOutgoing(std::int32_t process)
{
    auto& buffer = outgoing[static_cast<std::size_t>(process)];
    if (buffer.empty())
        return false;
    Communicator::Request& request = sendRequests[static_cast<std::size_t>(process)];
    // The block is reused for each batch to this process, so the previous send must have completed
    // before it is overwritten. The copy frees the outgoing list for new rows while the send is
    // under way.
    m_comm.wait(request);
    ParticleTransferRecord* block = sendBuffers[static_cast<std::size_t>(process)].get();
    std::copy(buffer.begin(), buffer.end(), block);
    request = m_comm.startSend(block, buffer.size() * sizeof(ParticleTransferRecord), process, particlesTag);
    buffer.clear();
    return true;
}

void ParticleManager::waitForParticles()
{
    // Sends at most one partial batch per call, to the lowest process number that has one, and
    // returns without waiting. The wait below starts only when nothing is left to send, and ends
    // with a message, a true answer from m_idleWait or the deadline.
    for (std::int32_t p = 0; p < processCount && hasExchange(); ++p)
        if (flushOutgoing(p))
            return;
    TimerScope waiting("Waiting for particles", "WaitForParticles");
    const auto deadline = std::chrono::steady_clock::now() + longestWait;
    for (;;) {
        if (hasExchange() && messageWaiting())
            return;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        const auto slice = std::min(left, pollInterval);
        if (!m_idleWait)
            std::this_thread::sleep_for(slice);
        else if (m_idleWait(slice))
            return;
    }
}

void ParticleManager::setIdleWait(IdleWait wait)
{
    // The function is given the slice to wait for and returns true to end waitForParticles early;
    // an empty one brings back the plain sleep.
    m_idleWait = std::move(wait);
}

bool ParticleManager::messageWaiting()
{
    int source = 0;
    std::size_t bytes = 0;
    // Both probes leave the message in place for receiveParticles or receiveFlag. Rank 0 sends the
    // finish flag itself and so does not look for it.
    if (m_comm.probe(particlesTag, source, bytes))
        return true;
    return rank != 0 && m_comm.probe(runFinishedTag, source, bytes);
}

void ParticleManager::receiveParticles()
{
    int source = 0;
    std::size_t bytes = 0;
    while (m_comm.probe(particlesTag, source, bytes)) {
        // receiveBuffer holds batchSize records, so the size is checked before anything is copied
        // into it. With records of 224 bytes, 448 bytes are two particles and 450 bytes are
        // refused.
        if (bytes % sizeof(ParticleTransferRecord) != 0 ||
            bytes > static_cast<std::size_t>(batchSize) * sizeof(ParticleTransferRecord))
            throw Error("A particle message of " + std::to_string(bytes) + " bytes from process " +
                        std::to_string(source) + " is no whole batch of particles.");
        m_comm.receive(receiveBuffer.get(), bytes, source, particlesTag);
        const std::size_t count = bytes / sizeof(ParticleTransferRecord);
        for (std::size_t i = 0; i < count; ++i) {
            const ParticleTransferRecord& record = receiveBuffer[i];
            if (record.row.status < 8) {
                pushResident(record.row, record.counts, record.generator());
            } else {
                writeFinishedParticle(record.row);
                writeCollisionRow(record.row.id, record.counts);
            }
        }
    }
}

void ParticleManager::sendFlagToAll(int tag)
{
    const std::int32_t one = 1;
    for (std::int32_t p = 0; p < processCount; ++p) {
        if (p == rank)
            continue;
        // The flag's value lives on the stack, so each send is completed before the function
        // returns.
        Communicator::Request request = m_comm.startSend(&one, sizeof one, p, tag);
        m_comm.wait(request);
    }
}

bool ParticleManager::receiveFlag(int tag)
{
    int source = 0;
    std::size_t bytes = 0;
    // Returns at once: false means either that no message is there yet or that its value was not
    // 1.
    if (!m_comm.probe(tag, source, bytes))
        return false;
    std::int32_t value = 0;
    if (bytes != sizeof value)
        throw Error("A control message of " + std::to_string(bytes) + " bytes from process " + std::to_string(source) +
                    " is no flag.");
    m_comm.receive(&value, sizeof value, source, tag);
    return value == 1;
}

}  // namespace tessaro::tracker
