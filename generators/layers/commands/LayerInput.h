#pragma once

#include <QString>

namespace tessaro {

// The second structure of a layer stacking command: a volume file is used as
// it stands; an analytic-object file (.tad) is voxelized into a temporary
// structure file beside it ("<name>Lamivo.tst"), which goes away with this
// object whether the run succeeds or not.
class LayerInput
{
public:
    explicit LayerInput(QString fileName) : m_fileName(std::move(fileName)) {}
    ~LayerInput();
    LayerInput(const LayerInput&) = delete;
    LayerInput& operator=(const LayerInput&) = delete;

    static bool isTadFile(const QString& fileName);
    // The voxel length the file declares; 0 when it declares none or cannot
    // be opened.
    static double fileVoxelLength(const QString& fileName, int release);

    // Makes path() usable; false with errorText when a .tad input cannot be
    // read, voxelized or written. voxelLength is the structure's.
    bool prepare(int release, double voxelLength, QString& errorText);
    const QString& path() const { return m_path; }

private:
    QString m_fileName;
    QString m_path;
    QString m_temporary;
};

// "No geometry created yet." when the core holds no structure.
bool structurePresent(QString& errorText);

// The voxel length comparison of the commands' adjustParameters: false with
// the notice in errorText when the file's voxel length differs.
bool sameVoxelLength(const QString& fileName, int release, QString& errorText);

// The notice of adjustParameters when the file's voxel length c differs from
// the structure's d (exact comparison); empty when they agree.
QString voxelLengthNotice(double fileVoxelLength, double structureVoxelLength);

}  // namespace tessaro
