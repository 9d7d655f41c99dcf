/*
 * Holds value counts at up to three resolutions and writes them as text tables. setHistogramSize
 * picks the bin shifts and, for 32 bits, opens one temporary file per coarse bin; writeToFiles
 * then writes the coarse table, the fine one and the exact list merged from those files. Merging
 * uses the files up and switches the 32-bit part off, so the exact list can be written once per
 * setHistogramSize(32).
 */
#include "structure/files/Histogram.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/files/open/AtomicFileWriter.h"

#include <algorithm>
#include <cinttypes>
#include <memory>

namespace tessaro {

namespace {

// One counter for each value of the low 24 bits; at 8 bytes each the array takes 128 MiB.
constexpr std::size_t kTileValues = std::size_t(1) << 24;
constexpr std::size_t kReadBlock = std::size_t(1) << 20;
// A tile of at most this many values is sorted instead of counted: the
// counter array would cost a pass over 2^24 entries however few values it saw.
constexpr std::int64_t kSortedTileLimit = std::int64_t(1) << 22;

QString taggedName(const QString& fileName, const char* tag)
{
    QString name = fileName;
    name.insert(std::max<qsizetype>(0, name.size() - 4), QLatin1String(tag));
    return name;
}

// The first column is the lowest value of the bin: with shift 8, bin 3 is listed as 768.
template <class Counts>
bool writeTable(const QString& fileName, const Counts& counts, int shift)
{
    AtomicFileWriter writer(fileName, QStringLiteral("w"));
    if (!writer.stream())
        return false;
    for (std::size_t i = 0; i < counts.size(); ++i)
        std::fprintf(writer.stream(), "%5u, %8" PRIu64 "\n", static_cast<unsigned>(i << shift), counts[i]);
    return writer.commit();
}

}  // namespace

Histogram::Histogram() : m_fine(fineBins, 0) {}

Histogram::~Histogram()
{
    for (std::FILE* f : m_spill)
        if (f)
            std::fclose(f);
}

bool Histogram::setHistogramSize(int bits)
{
    switch (bits) {
    case 8:
        m_coarseShift = 0;
        m_fineOn = false;
        m_spillOn = false;
        return true;
    case 16:
        m_coarseShift = 8;
        m_fineOn = true;
        m_fineShift = 0;
        m_spillOn = false;
        return true;
    case 32: {
        // Collected in a local list first: if one file cannot be opened, the others are closed and
        // the previous resolution stays in force.
        std::vector<std::FILE*> files;
        files.reserve(coarseBins);
        for (int i = 0; i < coarseBins; ++i) {
            std::FILE* f = std::tmpfile();
            if (!f) {
                for (std::FILE* g : files)
                    std::fclose(g);
                return false;
            }
            files.push_back(f);
        }
        m_spill.insert(m_spill.end(), files.begin(), files.end());
        // Coarse bins now start at multiples of 2^24 and fine bins at multiples of 2^16: coarse
        // bin 1 is 16777216, fine bin 258 is 16908288.
        m_coarseShift = 24;
        m_fineOn = true;
        m_fineShift = 16;
        m_spillOn = true;
        return true;
    }
    default: {
        char text[128];
        std::snprintf(text, sizeof text, "Histogram::setHistogramSize:\nimpossible Histogram resolution of %d bits wanted\n",
                      bits);
        logMessage("%s\n", text);
        return false;
    }
    }
}

// Returns the finest counts held in memory; in 32-bit mode these are the fine bins, as the exact
// values are only in the spill files. The shift is done in 64 bits because a bin such as 40000 <<
// 16 would overflow an int.
std::vector<std::pair<double, double>> Histogram::toPoints() const
{
    std::vector<std::pair<double, double>> points;
    if (m_fineOn || m_spillOn) {
        points.reserve(fineBins);
        for (int i = 0; i < fineBins; ++i)
            points.emplace_back(double(std::uint64_t(i) << m_fineShift), double(m_fine[i]));
    } else {
        points.reserve(coarseBins);
        for (int i = 0; i < coarseBins; ++i)
            points.emplace_back(double(std::uint64_t(i) << m_coarseShift), double(m_coarse[i]));
    }
    return points;
}

bool Histogram::writeToFiles(const QString& fileName)
{
    if (!writeTable(fileName, m_coarse, m_coarseShift))
        return false;

    if (m_fineOn) {
        const QString name = taggedName(fileName, "_16bit");
        logDebug("16bit filename %s\n", name.toUtf8().constData());
        if (!writeTable(name, m_fine, m_fineShift))
            return false;
    }

    if (m_spillOn) {
        const QString name = taggedName(fileName, "_32bit");
        logDebug("32bit filename %s\n", name.toUtf8().constData());
        AtomicFileWriter writer(name, QStringLiteral("w"));
        // Returning here leaves the spill files untouched. Once mergeTiles has run they are gone,
        // even if it or the commit fails.
        if (!writer.stream())
            return false;
        const bool merged = mergeTiles(writer.stream());
        if (!merged || !writer.commit())
            return false;
    }
    return true;
}

// Lists every distinct spilled value with its count, ascending: tile i holds
// the values i * 2^24 ... i * 2^24 + 2^24 - 1. Every merged spill file is closed.
bool Histogram::mergeTiles(std::FILE* out)
{
    ProgressScope progress(QStringLiteral("merging tiles..."), coarseBins);
    std::unique_ptr<std::uint32_t[]> buffer(new std::uint32_t[kReadBlock]);
    std::vector<std::uint64_t> counters;
    std::vector<std::uint32_t> sorted;
    bool ok = true;

    const int tiles = std::min<int>(coarseBins, static_cast<int>(m_spill.size()));
    for (int tile = 0; tile < tiles && ok; ++tile) {
        ProgressData::instance().setValue(tile);
        std::FILE* f = m_spill[tile];
        const std::uint32_t base = static_cast<std::uint32_t>(tile) << 24;
        // A stream that was written to must be flushed or repositioned before it is read; the
        // flush also brings out late write errors. Seeking to the end lets ftell give the size.
        if (std::fflush(f) != 0 || std::ferror(f) || std::fseek(f, 0, SEEK_END) != 0) {
            ok = false;
            break;
        }
        const std::int64_t count = std::ftell(f) / std::int64_t(sizeof(std::uint32_t));
        std::rewind(f);

        if (count <= kSortedTileLimit) {
            sorted.resize(static_cast<std::size_t>(count));
            if (std::fread(sorted.data(), sizeof(std::uint32_t), sorted.size(), f) != sorted.size()) {
                ok = false;
                break;
            }
            // The tile number already stands for the top 8 bits, and base adds them back:
            // 0x02000005 in tile 2 is sorted as 5 and listed as 33554437.
            for (std::uint32_t& v : sorted)
                v &= 0xFFFFFF;
            std::sort(sorted.begin(), sorted.end());
            // Each pass consumes one run of equal values: 5, 5, 9 gives i = 0 and j = 2, so 5 is
            // listed with count 2 and the next run starts at 9.
            for (std::size_t i = 0; i < sorted.size();) {
                std::size_t j = i;
                while (j < sorted.size() && sorted[j] == sorted[i])
                    ++j;
                std::fprintf(out, "%u %" PRIu64 "\n", base + sorted[i], static_cast<std::uint64_t>(j - i));
                i = j;
            }
        } else {
            // Allocated at the first large tile and reused by later ones, so small data never pays
            // for it.
            if (counters.empty())
                counters.assign(kTileValues, 0);
            std::int64_t left = count;
            while (left > 0) {
                const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, kReadBlock));
                if (std::fread(buffer.get(), sizeof(std::uint32_t), want, f) != want) {
                    // The counts gathered so far are still listed below, but ok ends the tile loop
                    // and makes writeToFiles return without a commit.
                    ok = false;
                    break;
                }
                for (std::size_t k = 0; k < want; ++k)
                    ++counters[buffer[k] & 0xFFFFFF];
                left -= std::int64_t(want);
            }
            // Emptied while listed, so the next tile starts from zero without a separate pass.
            for (std::size_t j = 0; j < kTileValues; ++j)
                if (counters[j] != 0) {
                    std::fprintf(out, "%u %" PRIu64 "\n", base + static_cast<std::uint32_t>(j), counters[j]);
                    counters[j] = 0;
                }
        }
    }

    // The merged files are gone; later values would have nowhere to go.
    for (std::FILE*& f : m_spill)
        if (f) {
            // Closing a tmpfile() stream also deletes the file. This runs after a failed merge
            // too.
            std::fclose(f);
            f = nullptr;
        }
    m_spill.clear();
    m_spillOn = false;
    return ok;
}

}  // namespace tessaro
