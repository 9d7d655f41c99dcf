#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class Histogram;
class StackImageFile;
class VG;
class VG8;
class VG16;

// Reads a stack of 2D images, one per z-slice, into a structure grid (grey
// values cut into material IDs by thresholds), an 8- or 16-bit grey-value
// grid, or a 256-bin histogram. The stack is one file, a numbered pattern
// whose '#' runs take the image number (zero-padded to the count of all '#'),
// or every file of the folder with the file's suffix in Qt's name order. Every
// image is cut to the same rectangle (1-based start and length). The grids of
// a successful read belong to whoever takes them.
class ImageStackReader
{
public:
    enum Mode { StructureMode = 0, GrayValueMode = 1, HistogramMode = 2 };

    ImageStackReader(int mode, bool allFiles, const QString& fileName, int first, int last, int cutStartX,
                     int cutStartY, int cutLengthX, int cutLengthY, std::vector<std::uint32_t> thresholds,
                     std::vector<std::int32_t> materialIDs);
    // A histogram request.
    ImageStackReader(bool allFiles, int first, int last, int cutStartX, int cutStartY, int cutLengthX,
                     int cutLengthY, const QString& fileName);
    ~ImageStackReader();
    ImageStackReader(const ImageStackReader&) = delete;
    ImageStackReader& operator=(const ImageStackReader&) = delete;

    // The stack's files; also sets first and last for a folder or a single file.
    QStringList fileNames();
    // False with the reason in error; no grid is left behind then.
    bool read(QString& error);
    // Interval k of the thresholds (closed above) gives the ID at position k.
    std::int32_t materialOf(std::uint32_t value) const;

    int first() const { return m_first; }
    int last() const { return m_last; }
    bool is16Bit() const { return m_grid16 != nullptr; }
    std::unique_ptr<VG> takeStructure();
    std::unique_ptr<VG8> takeGrid8();
    std::unique_ptr<VG16> takeGrid16();
    const Histogram& histogram() const { return *m_histogram; }

private:
    // The crop of one read image into plane z of the requested result.
    void copySlice(const StackImageFile& slice, int z, int depth);

    int m_mode;
    bool m_allFiles;
    QString m_fileName;
    int m_first;
    int m_last;
    int m_cutStartX;
    int m_cutStartY;
    int m_cutLengthX;
    int m_cutLengthY;
    std::vector<std::uint32_t> m_thresholds;
    std::vector<std::int32_t> m_materialIDs;
    std::unique_ptr<VG> m_structure;
    std::unique_ptr<VG8> m_grid8;
    std::unique_ptr<VG16> m_grid16;
    std::unique_ptr<Histogram> m_histogram;
};

// The stack test of the stack commands: files listed, each of a format Qt
// reads, present and readable, and the cut inside the first image. False with
// the reason in error.
bool checkImageStack(ImageStackReader& reader, int cutStartX, int cutStartY, int cutLengthX, int cutLengthY,
                     QString& error);

}  // namespace tessaro
