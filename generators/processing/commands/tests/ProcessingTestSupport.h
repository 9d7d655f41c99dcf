#pragma once

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tessaro::processingtest {

using Pattern = std::function<int(int, int, int)>;

template <class C>
std::function<std::unique_ptr<Cmd>()> maker()
{
    return [] { return std::make_unique<C>(); };
}

inline void putStructure(int nx, int ny, int nz, const Pattern& material, double voxelLength = 1e-6)
{
    auto vg = std::make_unique<VG>();
    vg->resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                vg->set(x, y, z, static_cast<unsigned char>(material(x, y, z)));
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), voxelLength);
}

// A sphere of material 1 voxelized into a 12^3 structure: the objects match.
inline void putMatchingSphere()
{
    putStructure(12, 12, 12, [](int, int, int) { return 0; });
    const Domain domain = *TS::instance().getDomain();
    SphereTAD sphere(Vec3<double>(6e-6, 6e-6, 6e-6), 3e-6);
    const std::vector<const BaseTAD*> objects{&sphere};
    TadGeometry geometry(domain, {1}, objects);
    QString error;
    ASSERT_TRUE(geometry.voxelizeAsCurrent(false, error)) << error.toStdString();
    ASSERT_EQ(TS::instance().getTADState(), 0);
}

// The structure x fastest, with its extents.
struct Voxels
{
    int nx = 0, ny = 0, nz = 0;
    std::vector<unsigned char> values;
    bool operator==(const Voxels&) const = default;
};

inline Voxels currentVoxels()
{
    const VG& vg = *TS::instance().getVG();
    Voxels v{vg.nx(), vg.ny(), vg.nz(), {}};
    v.values.reserve(static_cast<std::size_t>(vg.size()));
    for (int z = 0; z < vg.nz(); ++z)
        for (int y = 0; y < vg.ny(); ++y)
            for (int x = 0; x < vg.nx(); ++x)
                v.values.push_back(vg.get(x, y, z));
    return v;
}

// What the executor does around a run: read the parameters (map text under
// the command's name), then both checks, then the run. The error text of the
// first step that fails, empty on success.
inline QString runCommand(Cmd& cmd, const QString& mapText, int release = 5)
{
    SettingsMap map;
    if (!map.readString(mapText))
        return QStringLiteral("bad map: ") + map.errorText();
    cmd.setRelease(release);
    if (!cmd.readParameters(map))
        return QStringLiteral("readParameters failed");
    if (!cmd.checkParameters() || !cmd.checkPreconditions())
        return cmd.getErrorMessage();
    if (!cmd.run())
        return QStringLiteral("run failed: ") + cmd.getErrorMessage();
    return QString();
}

// runCommand with the cancel button pressed before the run: an outer level,
// as the running task has, keeps the command's own levels from clearing the
// flag. "cancelled: " + the message of a CmdCancelled, else what runCommand
// gives. The command must have closed every level it opened.
inline QString runCancelled(Cmd& cmd, const QString& mapText)
{
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("task"), 1);
    progress.requestCancel();
    QString result;
    try {
        result = runCommand(cmd, mapText);
    } catch (const CmdCancelled& e) {
        result = QStringLiteral("cancelled: ") + e.getMessage();
    }
    EXPECT_EQ(progress.levelCount(), 1) << "a level of the command stayed open";
    progress.finish();
    progress.pop();
    return result;
}

// Runs a numpy/scipy snippet on the voxels: `a` is the input indexed
// [z, y, x]; the snippet sets `b`, which comes back. skipped is set when the
// interpreter lacks a module the snippet imports.
inline Voxels pythonReference(const Voxels& in, const QString& snippet, bool& skipped)
{
    skipped = false;
    {
        QFile f(QStringLiteral("in.raw"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(in.values.data()), static_cast<qint64>(in.values.size()));
    }
    const QString script = QStringLiteral(
                               "import sys\n"
                               "try:\n"
                               "    import numpy as np\n"
                               "    import scipy.ndimage as ndi\n"
                               "except ImportError:\n"
                               "    sys.exit(3)\n"
                               "a = np.fromfile('in.raw', dtype=np.uint8).reshape(%1, %2, %3)\n")
                               .arg(in.nz)
                               .arg(in.ny)
                               .arg(in.nx) +
                           snippet +
                           QStringLiteral("\nb = np.ascontiguousarray(b, dtype=np.uint8)\n"
                                          "b.tofile('out.raw')\n"
                                          "print(b.shape[2], b.shape[1], b.shape[0])\n");
    QProcess python;
    python.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), script});
    EXPECT_TRUE(python.waitForFinished(60000));
    if (python.exitCode() == 3) {
        skipped = true;
        return {};
    }
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList dims = QString::fromLatin1(python.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    Voxels out;
    if (dims.size() != 3)
        return out;
    out.nx = dims[0].toInt();
    out.ny = dims[1].toInt();
    out.nz = dims[2].toInt();
    QFile f(QStringLiteral("out.raw"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    out.values.assign(bytes.begin(), bytes.end());
    return out;
}

}  // namespace tessaro::processingtest
