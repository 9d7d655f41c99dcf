/*
 * Reads OFF text into an indexed mesh and writes such a mesh out as ASCII or binary STL. Reading
 * loads the whole file, splits it into words with line numbers, parses those strictly and fills a
 * scratch mesh that is swapped into the target once the input has been accepted. Writing builds
 * the full output in memory and hands it to a save file that replaces the target on commit. Both
 * directions rely on the mesh layout of three point indices and one normal per face.
 */
#include "structure/mesh/IDX_mesh.h"

#include "core/TSUtilityLib/Logger.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tessaro {

namespace {

// Whitespace-separated words of a file, with the line each one starts on; a
// '#' where a word would start comments out the rest of its line, as other
// writers of the format (meshio among them) put a comment after the keyword.
class WordReader
{
public:
    // Keeps a reference and not a copy, so the byte array must outlive the reader.
    explicit WordReader(const QByteArray& data) : m_data(data) {}

    // On false, the word and its line number keep their previous values, which is what lets an
    // error at the end of the file still name a line.
    bool next(std::string& word)
    {
        const char* p = m_data.constData();
        const qsizetype n = m_data.size();
        for (;;) {
            while (m_pos < n && std::isspace(static_cast<unsigned char>(p[m_pos]))) {
                // Lines are counted only here. Skipping a comment therefore stops on its newline
                // and lets the next round of the outer loop consume it.
                if (p[m_pos] == '\n')
                    ++m_line;
                ++m_pos;
            }
            // A '#' is tested only where a word would start; in "3#x" it stays part of the word,
            // which then fails to parse as a number.
            if (m_pos >= n || p[m_pos] != '#')
                break;
            while (m_pos < n && p[m_pos] != '\n')
                ++m_pos;
        }
        if (m_pos >= n)
            return false;
        const qsizetype start = m_pos;
        m_wordLine = m_line;
        while (m_pos < n && !std::isspace(static_cast<unsigned char>(p[m_pos])))
            ++m_pos;
        word.assign(p + start, static_cast<std::size_t>(m_pos - start));
        return true;
    }

    // The line of the last word read: at the end of the file the line the
    // file ended after.
    int line() const { return m_wordLine; }

private:
    const QByteArray& m_data;
    qsizetype m_pos = 0;
    int m_line = 1;
    int m_wordLine = 1;
};

// Accepts a word only if all of it is a decimal integer: "12.0" stops at the point and is refused,
// and so is an empty word.
bool parseInteger(const std::string& word, long long& value)
{
    // strtoll reports overflow through errno and does not reset it on success, so a stale value
    // would make a good word fail.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(word.c_str(), &end, 10);
    return errno == 0 && end != word.c_str() && *end == '\0';
}

// An overflow reads as an infinity, which the caller rejects as not finite.
bool parseNumber(const std::string& word, double& value)
{
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0';
}

// Shifting the bits out lowest byte first gives little-endian output on any host: 1.0 becomes 00
// 00 80 3F.
void putFloat(QByteArray& out, double value)
{
    const float f = static_cast<float>(value);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof(bits));
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((bits >> (8 * i)) & 0xFFu));
}

}  // namespace

template <typename T>
bool IDX_mesh<T>::readOFF(const std::string& path)
{
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) {
        logDebug("Could not open off file %s\n", path.c_str());
        return false;
    }
    const QByteArray data = file.readAll();
    file.close();

    WordReader reader(data);
    std::string word;
    const auto fail = [&](const char* what) {
        logDebug("OFF file %s, line %d: %s\n", path.c_str(), reader.line(), what);
        return false;
    };
    // Leaves through the fail helper, so a bad count is logged with its line before the caller
    // returns false.
    const auto readCount = [&](long long& value) {
        if (!reader.next(word))
            return fail("the file ends before the counts");
        if (!parseInteger(word, value))
            return fail("a count is not an integer");
        if (value < 0)
            return fail("a count is negative");
        return true;
    };

    if (!reader.next(word))
        return fail("the file is empty");
    long long pointTotal = 0, faceTotal = 0, edgeTotal = 0;
    // The order is that of the file, and the first failure stops the reading. The edge count must
    // be present and valid although nothing uses it.
    if (!readCount(pointTotal) || !readCount(faceTotal) || !readCount(edgeTotal))
        return false;
    logDebug("reading %d points and %d faces from OFF file, %d edges will be ignored \"%s\"\n",
             static_cast<int>(pointTotal), static_cast<int>(faceTotal), static_cast<int>(edgeTotal),
             path.c_str());

    // Read into a copy so that a failure leaves nothing half-read behind; the
    // counts only bound loops, the words that are really there fill them.
    IDX_mesh<T> read;
    read.faces = faces;
    read.points = points;
    read.normals = normals;
    read.bbMin = bbMin;
    read.bbMax = bbMax;
    read.hasLabels = hasLabels;
    read.labels = labels;
    // The label flag needs no transfer because the scratch mesh started with the same value.
    // Tolerance and material were never copied into it, so the target simply keeps its own.
    const auto take = [this](IDX_mesh<T>& from) {
        faces.swap(from.faces);
        points.swap(from.points);
        normals.swap(from.normals);
        labels.swap(from.labels);
        bbMin = from.bbMin;
        bbMax = from.bbMax;
    };
    // File indices count from the file's first point, so appending shifts them: with 8 points
    // already present, index 2 is stored as 10.
    const long long firstPoint = static_cast<long long>(points.size());
    for (long long i = 0; i < pointTotal; ++i) {
        double c[3];
        for (double& v : c) {
            if (!reader.next(word))
                return fail("the file ends inside the points");
            if (!parseNumber(word, v))
                return fail("a coordinate is not a number");
            // Checked again after narrowing, since 1e300 is finite as a double but not as a float.
            if (!std::isfinite(v) || !std::isfinite(static_cast<T>(v)))
                return fail("a coordinate is not finite");
        }
        read.addPoint(Vec3<T>(static_cast<T>(c[0]), static_cast<T>(c[1]), static_cast<T>(c[2])));
    }
    // All four words are read before the corner count is looked at, so a non-integer among them is
    // reported first and discards everything read.
    for (long long i = 0; i < faceTotal; ++i) {
        long long record[4];
        for (long long& v : record) {
            if (!reader.next(word))
                return fail("the file ends inside the faces");
            if (!parseInteger(word, v))
                return fail("a face entry is not an integer");
        }
        // The one failure that keeps what came before it: the points and the
        // triangles before a polygon are whole, as other readers take them.
        if (record[0] != 3) {
            logDebug("only triangles supported in .off files!\n");
            take(read);
            return false;
        }
        // The bound is the file's own point count, so a face cannot refer to points the mesh held
        // before the read.
        for (int k = 1; k <= 3; ++k)
            if (record[k] < 0 || record[k] >= pointTotal)
                return fail("a face index lies outside the points");
        for (int k = 1; k <= 3; ++k)
            read.faces.push_back(firstPoint + record[k]);
        // The face count is taken from the normals, so each index triple needs exactly one entry
        // here.
        read.normals.emplace_back();
        if (read.hasLabels)
            read.labels.resize(read.normals.size(), 0);
    }
    take(read);
    return true;
}

template <typename T>
bool IDX_mesh<T>::writeSTL(const std::string& path, bool ascii, double scale, const std::string& trailer) const
{
    // Data goes to a temporary file until commit; returning earlier leaves an existing target
    // untouched.
    QSaveFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::WriteOnly)) {
        logDebug("Couldn't open output file: %s\n", path.c_str());
        return false;
    }
    const std::size_t count = faceCount();
    const auto corner = [this, scale](std::size_t f, int c, int axis) {
        return double(points[static_cast<std::size_t>(faces[3 * f + static_cast<std::size_t>(c)])][axis]) * scale;
    };
    QByteArray out;
    if (ascii) {
        out.append("solid 0\n");
        // Ample room: a %le value takes at most 14 characters for a double, such as
        // -1.797693e+308, so a line stays near 60.
        char line[256];
        for (std::size_t f = 0; f < count; ++f) {
            const Vec3<T>& n = normals[f];
            std::snprintf(line, sizeof(line), "  facet normal %le %le %le\n", double(n.x), double(n.y), double(n.z));
            out.append(line);
            out.append("    outer loop\n");
            for (int c = 0; c < 3; ++c) {
                std::snprintf(line, sizeof(line), "      vertex %le %le %le\n", corner(f, c, 0), corner(f, c, 1),
                              corner(f, c, 2));
                out.append(line);
            }
            out.append("    endloop\n");
            out.append("  endfacet\n");
        }
        out.append(trailer.c_str());
        out.append('\n');
    } else {
        // Binary STL has a fixed layout: an 80-byte header, a 4-byte count, then 50 bytes per
        // triangle (twelve floats and a 2-byte attribute). Two triangles give 184 bytes.
        QByteArray header(80, '\0');
        const char text[] = "STL file by Tessaro ";
        // The terminating null is left out of the copy; the rest of the header is already zero.
        std::memcpy(header.data(), text, sizeof(text) - 1);
        out.append(header);
        const std::uint32_t n32 = static_cast<std::uint32_t>(count);
        for (int i = 0; i < 4; ++i)
            out.append(static_cast<char>((n32 >> (8 * i)) & 0xFFu));
        logDebug("writing %d triangles\n", static_cast<int>(count));
        for (std::size_t f = 0; f < count; ++f) {
            double n[3] = {double(normals[f].x), double(normals[f].y), double(normals[f].z)};
            const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            // Testing the length first avoids dividing zero by zero, which would write NaN for
            // faces without a normal, such as those read from OFF.
            for (double& v : n)
                v = len > 0.0 ? v / len : 0.0;
            for (double v : n)
                putFloat(out, v);
            for (int c = 0; c < 3; ++c)
                for (int axis = 0; axis < 3; ++axis)
                    putFloat(out, corner(f, c, axis));
            out.append('\0');
            out.append('\0');
        }
    }
    // A short write skips the commit, so the temporary file is dropped and the old target stays.
    if (file.write(out) != out.size() || !file.commit()) {
        logDebug("Couldn't open output file: %s\n", path.c_str());
        return false;
    }
    return true;
}

// The template bodies are visible only in this source file, so other code links against these
// instantiations; a further coordinate type would need its own pair.
template bool IDX_mesh<float>::readOFF(const std::string&);
template bool IDX_mesh<double>::readOFF(const std::string&);
template bool IDX_mesh<float>::writeSTL(const std::string&, bool, double, const std::string&) const;
template bool IDX_mesh<double>::writeSTL(const std::string&, bool, double, const std::string&) const;

}  // namespace tessaro
