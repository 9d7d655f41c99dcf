#pragma once

#include "core/testsupport/TestDir.h"
#include "core/TSUtilityLib/Logger.h"
#include "structure/grid/VG.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tessaro::testing {

inline QString pathOf(const std::string& name)
{
    return QString::fromStdString((testDir() / name).string());
}

// Collects every text the logger hands to its listeners while alive.
class LogCapture : public ILogCall
{
public:
    LogCapture()
    {
        m_id = addLogCallback(this);
        setLogCallbacksEnabled(true);
    }
    ~LogCapture()
    {
        setLogCallbacksEnabled(false);
        removeLogCallback(m_id);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void call(const char* text) override { m_text += text; }
    const std::string& text() const { return m_text; }
    bool contains(const std::string& part) const { return m_text.find(part) != std::string::npos; }

private:
    int m_id = 0;
    std::string m_text;
};

inline std::string u32(std::uint32_t v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
}

inline std::string header(std::uint32_t mapOffset, std::uint32_t nx, std::uint32_t ny, std::uint32_t nz,
                          const char* magic = "tst1")
{
    return std::string(magic, 4) + u32(mapOffset) + u32(nx) + u32(ny) + u32(nz);
}

// Random material IDs with runs of random length along z, so that files hold
// both short runs and runs past 255 voxels.
inline void fillRandom(VG& grid, std::uint32_t seed, int materials = 16)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> id(0, materials - 1);
    std::uniform_int_distribution<int> length(1, 400);
    for (int x = 0; x < grid.nx(); ++x)
        for (int y = 0; y < grid.ny(); ++y) {
            int z = 0;
            while (z < grid.nz()) {
                const int v = id(rng);
                for (int n = length(rng); n > 0 && z < grid.nz(); --n, ++z)
                    grid.set(x, y, z, static_cast<unsigned char>(v));
            }
        }
}

inline std::vector<unsigned char> voxelsOf(const VG& grid)
{
    std::vector<unsigned char> v;
    v.reserve(static_cast<std::size_t>(grid.size()));
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                v.push_back(grid.get(x, y, z));
    return v;
}

// Runs the numpy decoder of the tests on a file; its output file holds the
// voxels x fastest. Empty text on success, else what went wrong.
inline QString runDecoder(const QString& format, const QString& input, const QString& output)
{
    QProcess process;
    process.start(QStringLiteral(TESSARO_PYTHON),
                  {(QString::fromUtf8(TESSARO_SOURCE_DIR) + QStringLiteral("/structure/files/tests/decode_runs.py")), format, input, output});
    if (!process.waitForFinished(60000))
        return QStringLiteral("decoder did not finish");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromUtf8(process.readAllStandardError());
    return QString();
}

// Runs a Python snippet (with numpy) in the test folder; sys.argv[1:] are
// the arguments. Empty text on success, else its error output.
inline QString runPython(const QString& code, const QStringList& arguments = {})
{
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(testDir().string()));
    process.start(QStringLiteral(TESSARO_PYTHON), QStringList{QStringLiteral("-c"), code} + arguments);
    if (!process.waitForFinished(60000))
        return QStringLiteral("python did not finish");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromUtf8(process.readAllStandardError());
    return QString();
}

}  // namespace tessaro::testing
