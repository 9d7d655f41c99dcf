// The desktop application in command-line mode runs a grey-value macro from
// the raw file to the saved structure, as a user's batch run does.
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QFile>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tessaro {
namespace {

namespace fs = std::filesystem;

constexpr int kNx = 26, kNy = 22, kNz = 18;

// numpy draws a noisy two-phase image and runs the same pipeline: the
// separable Gauss as three scipy correlate1d passes, each rounded half up
// (the first two into the temporary, the last clipped to 8 bits); the median
// over the ball of the in-image voxels (the upper one of an even count);
// scikit-image's Otsu threshold, the voxels above it being material 1.
const char* const kPipeline = R"(
import sys, numpy as np
from scipy import ndimage
from skimage.filters import threshold_otsu
nx, ny, nz = map(int, sys.argv[1:4])
rng = np.random.default_rng(62)
coarse = rng.random((nz // 4 + 2, ny // 4 + 2, nx // 4 + 2))
img = ndimage.zoom(coarse, 4, order=1)[:nz, :ny, :nx]
img = np.where(img > 0.5, 170.0, 70.0) + rng.normal(0, 25, img.shape)
img = np.clip(np.rint(img), 0, 255).astype(np.uint8)
img.tofile('image.raw')
k = np.arange(-2, 3)
w = np.exp(-k * k / 2.0)
w /= w.sum()
a = img.astype(np.float64)
for axis in (2, 1, 0):
    a = np.floor(ndimage.correlate1d(a, w, axis=axis, mode='constant') + 0.5)
g = np.clip(a, 0, 255)
r = np.arange(-2, 3)
ball = r[:, None, None] ** 2 + r[None, :, None] ** 2 + r[None, None, :] ** 2 <= 4
def inImage(v):
    v = np.sort(v[~np.isnan(v)])
    return v[len(v) // 2]
m = ndimage.generic_filter(g, inImage, footprint=ball, mode='constant', cval=np.nan).astype(np.uint8)
t = threshold_otsu(m)
print(t, ''.join('1' if v > t else '0' for v in m.ravel()))
)";

const char* const kMacro = R"(<Header>
  Release 2017
  Revision 21112
</Header>
<Macro>
Ingrevo:GetGrayValueImage {
  FileName image.raw
  DimensionX %1
  CutStartX 1
  CutLengthX %1
  DimensionY %2
  CutStartY 1
  CutLengthY %2
  DimensionZ %3
  CutStartZ 1
  CutLengthZ %3
  HeaderSize 0
  VoxelLength 1e-06
  IsRawFile 1
  FloatConversionMode Auto
}
ImageProcessing:GaussFilter {
  Radius 2
  Sigma 1
}
ImageProcessing:MedianFilter {
  Radius 2
}
ImageProcessing:Thresholding {
  ThresholdMethod SingleThreshold
  ThresholdMode OTSU
  LoadVolumeField 0
  Material00:Type Pore
  Material01:Type Solid
  Material01:Name Manual
}
Tessaro:SaveFile {
  FileName pipeline.tst
}
</Macro>
)";

TEST(ImageProcessingProgramTest, GreyValueMacroEqualsTheNumpyPipeline)
{
    const fs::path root = testing::testDir() / "pipeline";
    fs::create_directories(root / "project");
    const QString project = QString::fromStdString((root / "project").string());

    QProcess python;
    python.setWorkingDirectory(project);
    python.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(kPipeline),
                                                  QString::number(kNx), QString::number(kNy), QString::number(kNz)});
    ASSERT_TRUE(python.waitForFinished(120000));
    const QByteArray problem = python.readAllStandardError();
    if (python.exitCode() != 0 && problem.contains("No module named"))
        GTEST_SKIP() << "python3 scipy or scikit-image is not installed";
    ASSERT_EQ(python.exitCode(), 0) << problem.toStdString();
    const QStringList answer = QString::fromLatin1(python.readAllStandardOutput()).split(' ');
    ASSERT_EQ(answer.size(), 2);
    const std::string reference = answer[1].trimmed().toStdString();
    ASSERT_EQ(reference.size(), std::size_t(kNx) * kNy * kNz);
    // Both phases are present: a threshold at either end would also "agree".
    ASSERT_NE(reference.find('0'), std::string::npos);
    ASSERT_NE(reference.find('1'), std::string::npos);

    QFile macro(project + "/pipeline.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    macro.write(QString::fromLatin1(kMacro).arg(kNx).arg(kNy).arg(kNz).toUtf8());
    macro.close();
    const testing::AppProgramRun run = testing::runAppProgram(
        QString::fromUtf8(TESSARO_APP_PROGRAM), project, {QStringLiteral("-s"), QStringLiteral("pipeline.tmc")},
        QString::fromStdString((root / "settings").string()), 120000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("used OTSU value ") + answer[0])) << run.output.toStdString();

    VolumeFileTST saved(project + "/pipeline.tst");
    const std::unique_ptr<VG> grid = saved.readVG();
    ASSERT_NE(grid, nullptr) << run.output.toStdString();
    ASSERT_EQ(grid->nx(), kNx);
    ASSERT_EQ(grid->ny(), kNy);
    ASSERT_EQ(grid->nz(), kNz);
    std::string structure;
    for (int z = 0; z < kNz; ++z)
        for (int y = 0; y < kNy; ++y)
            for (int x = 0; x < kNx; ++x)
                structure += char('0' + grid->get(x, y, z));
    EXPECT_EQ(structure, reference);
}

}  // namespace
}  // namespace tessaro
