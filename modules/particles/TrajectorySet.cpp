/*
 * Loads recorded particle points from a TUF file and interpolates positions in time. The sorted ID
 * list is built first, then each point row is assigned to its particle by binary search, and
 * finally each particle's samples are sorted by time. m_ids and m_trajectories are parallel: an
 * ID's place in the first is its trajectory's place in the second. Both lookups, while reading and
 * in at(), depend on that order.
 */
#include "modules/particles/TrajectorySet.h"

#include "core/TSTufLib/TufArrayReader.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufStructArray.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/errors/CmdError.h"

#include <QFile>

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace tessaro {

namespace {

#pragma pack(push, 1)
// Packed to 12 bytes; natural alignment would typically pad it to 16. The column offsets and the
// record size given to the reader are taken from this layout.
struct TrajectoryTypeRow
{
    std::int64_t id;
    std::int32_t type;
};
struct TrajectoryPointRow
{
    std::int64_t id;
    double position[3];
    double time;
};
#pragma pack(pop)

}  // namespace

// Without samples the result is the origin. Times outside the recorded range give the end
// positions, so the search below only sees times strictly between first and last.
std::array<float, 3> Trajectory::positionAt(double t) const
{
    if (samples.empty())
        return {};
    if (t <= samples.front().time)
        return samples.front().position;
    if (t >= samples.back().time)
        return samples.back().position;
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
        const Sample& a = samples[i];
        const Sample& b = samples[i + 1];
        // The half-open interval implies b.time > a.time, so samples with equal times are skipped
        // and the division is never by zero. Samples at 1 s and 3 s with t = 1.5 s give w = 0.25,
        // that is 0.75 a + 0.25 b.
        if (a.time <= t && t < b.time) {
            const float w = float((t - a.time) / (b.time - a.time));
            std::array<float, 3> p{};
            for (std::size_t k = 0; k < 3; ++k)
                p[k] = (1.0f - w) * a.position[k] + w * b.position[k];
            return p;
        }
    }
    return samples.back().position;
}

void TrajectorySet::read(const QString& fileName, double voxelLength)
{
    TufFile file(fileName);
    if (file.open(TufFile::readMode) == nullptr)
        throw FileOpenError(fileOpenErrorText(fileName, QString::fromStdString(file.getErrorMessage())));
    // The older trajectory kinds hold the same two arrays; a particle file
    // gives every particle its one recorded point.
    const std::string& tag = file.getVersionTag();
    // Decides where the IDs come from: the point rows themselves for a particle file, the separate
    // "ParticleTypes" array for a trajectory file.
    const bool positions = tag == "TPP1" || tag == "TPP2";
    if (!positions && tag != "TPT1" && tag != "TPT2" && tag != "TPT4")
        throw FileReadError("Wrong TUF file version.");

    TufStructArray pointColumns(sizeof(TrajectoryPointRow));
    pointColumns.addField<std::int64_t>(offsetof(TrajectoryPointRow, id), "ID", "1");
    const char* axes[] = {"X", "Y", "Z"};
    for (std::size_t a = 0; a < 3; ++a)
        pointColumns.addField<double>(offsetof(TrajectoryPointRow, position) + 8 * a, std::string("Position ") + axes[a],
                                      "m");
    pointColumns.addField<double>(offsetof(TrajectoryPointRow, time), "Time", "s");
    auto points = file.makeArrayReader(positions ? "ParticlePositions" : "ParticleTrajectories", {pointColumns});

    m_ids.clear();
    std::vector<TrajectoryPointRow> held;
    // All points are loaded at once here because their IDs are needed before any point can be
    // assigned; the same rows are reused further down.
    if (positions) {
        held.resize(std::size_t(points->numberOfElements()));
        if (!held.empty() && points->read(held.size(), {held.data()}) != held.size())
            throw FileReadError(fileReadErrorText(fileName, "The particle list could not be read."));
        for (const TrajectoryPointRow& row : held) {
            const std::int64_t id = row.id;
            m_ids.push_back(id);
        }
    } else {
        TufStructArray typeColumns(sizeof(TrajectoryTypeRow));
        typeColumns.addField<std::int64_t>(offsetof(TrajectoryTypeRow, id), "ID", "1");
        typeColumns.addField<std::int32_t>(offsetof(TrajectoryTypeRow, type), "Type", "1");
        auto types = file.makeArrayReader("ParticleTypes", {typeColumns});
        std::vector<TrajectoryTypeRow> typeRows(std::size_t(types->numberOfElements()));
        if (!typeRows.empty() && types->read(typeRows.size(), {typeRows.data()}) != typeRows.size())
            throw FileReadError(fileReadErrorText(fileName, "The particle list could not be read."));
        // Copies: the rows are packed, so their members bind to no reference.
        for (const TrajectoryTypeRow& row : typeRows) {
            const std::int64_t id = row.id;
            m_ids.push_back(id);
        }
    }
    // Sorting must precede unique, which removes only adjacent duplicates, and it is what
    // lower_bound needs later.
    std::sort(m_ids.begin(), m_ids.end());
    m_ids.erase(std::unique(m_ids.begin(), m_ids.end()), m_ids.end());
    // One empty trajectory per distinct ID, so a listed particle without points is still found by
    // at().
    m_trajectories.assign(m_ids.size(), Trajectory());

    const auto add = [&](const TrajectoryPointRow* rows, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t id = rows[i].id;
            const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), id);
            // lower_bound gives the first ID not less than the one sought, so equality has to be
            // tested. Points of an ID that is not in the particle list are dropped.
            if (it == m_ids.end() || *it != id)
                continue;
            Trajectory::Sample s;
            s.time = rows[i].time;
            for (std::size_t a = 0; a < 3; ++a) {
                const double x = rows[i].position[a];
                // Divided in double and only then narrowed to float. voxelLength must be in
                // metres, like the position columns, and not zero.
                s.position[a] = float(x / voxelLength);
            }
            m_trajectories[std::size_t(it - m_ids.begin())].samples.push_back(s);
        }
    };
    ProgressScope progress(QStringLiteral("Reading Particle Trajectories"), std::int64_t(points->numberOfElements()));
    // Leaves read() by exception when the user cancels; it is called before the rows of a batch
    // are added.
    const auto checkCancel = [](std::uint64_t total) {
        ProgressData& state = ProgressData::instance();
        state.setValue(std::int64_t(total));
        if (state.isCancelled())
            throw CmdCancelled("Cancelled.");
    };
    if (positions) {
        checkCancel(held.size());
        add(held.data(), held.size());
    } else {
        // Trajectory points are streamed in batches through one reused buffer, so the raw rows are
        // never all in memory. A read of 0 rows ends the loop, and a shorter batch is added with
        // its actual count n.
        constexpr std::size_t kBatch = 65536;
        std::vector<TrajectoryPointRow> rows(kBatch);
        std::uint64_t total = 0;
        for (;;) {
            const std::uint64_t n = points->read(kBatch, {rows.data()});
            if (n == 0)
                break;
            total += n;
            checkCancel(total);
            add(rows.data(), std::size_t(n));
        }
    }
    file.close();
    // The tracker sorts by ID and time; a stable sort keeps an unsorted file
    // usable too.
    for (Trajectory& t : m_trajectories)
        std::stable_sort(t.samples.begin(), t.samples.end(),
                         [](const Trajectory::Sample& a, const Trajectory::Sample& b) { return a.time < b.time; });
}

const Trajectory& TrajectorySet::at(std::int64_t id) const
{
    const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end() || *it != id)
        throw std::out_of_range("No trajectory of particle " + std::to_string(id) + ".");
    return m_trajectories[std::size_t(it - m_ids.begin())];
}

}  // namespace tessaro
