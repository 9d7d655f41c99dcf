#pragma once

#include "structure/materials/ConstituentMaterial.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QFile;
class QTemporaryFile;
class QTextStream;

namespace tessaro {

class BaseTAD;
class Domain;
class SettingsMap;
class TadObjectStream;

// The analytic-object file (.tad): a list of analytic objects with their
// material IDs, the domain they live in and optionally the constituent
// materials, as settings-map text. Callers drive it object by object, so large
// files are written and read as a stream.
//
// A written file goes to a temporary file beside the target and replaces it
// only when close() succeeds, so a failed or abandoned write never leaves a
// half-written file under the target's name.
class TadFile
{
public:
    static constexpr int reservedLines = 40;
    static constexpr int reservedLineLength = 80;

    explicit TadFile(const QString& fileName);
    ~TadFile();
    TadFile(const TadFile&) = delete;
    TadFile& operator=(const TadFile&) = delete;

    // mode 0 writes with the syntax of release, mode 1 reads the preamble.
    bool open(int mode, int release);
    // Reading in file order, for files too large to hold: set before open(1,
    // ...) with the number of parsing threads. The object blocks after the
    // preamble are then parsed ahead and each is dropped once a later object
    // is asked for, so every object is read once, in ascending order; the
    // constituent materials must come with the count and the domain, as
    // close() writes them, or the objects after them are refused. A file
    // cut short or damaged is found by the readObject or loadObjectBlock that
    // reaches the gap, with the message open() gives otherwise.
    void setStreaming(int threads) { m_streamThreads = threads; }
    bool close();
    // Written files: drops what was written, leaving the target as it was;
    // read files: the same as close().
    void discard();

    int numberOfObjects() const { return m_objectCount; }
    // Read files: a copy of the domain read; null otherwise.
    std::unique_ptr<Domain> domain() const;
    std::array<ConstituentMaterial, 16> constituentMaterials(bool& found) const;
    // Read files: the object of block i + 1; null with the message in
    // getErrorMessage() when it cannot be read.
    std::unique_ptr<BaseTAD> readObject(int i);
    // Read files: the material ID of block i + 1, 0 when there is none, and
    // -1 for an ID above 15 or, streaming, a file that ends or breaks before
    // the block (with the message in getErrorMessage()).
    int loadObjectBlock(int i);
    // Written files: appends the next object block. IDs above 15 are refused.
    bool writeObject(const BaseTAD& object, unsigned char materialID, bool align);
    bool setDomain(const Domain& domain);
    bool setConstituentMaterials(const std::vector<ConstituentMaterial>& materials);

    QString getErrorMessage() const { return m_errorText; }
    int release() const { return m_release; }
    int fileRelease() const { return m_fileRelease; }

    // Process-wide: the text style of files constructed afterwards (nested
    // blocks when on) and whether objects write diameters instead of radii.
    static bool useXMLStyle();
    static void setUseXMLStyle(bool on);
    static bool useDiameter();
    static void setUseDiameter(bool on);

private:
    bool openForWriting(int release);
    bool openForReading();
    bool finishWriting();
    bool writeText(const QString& text);
    // Reads the rest of the file into the working map; the first syntax error, or empty.
    QString loadRest();
    bool fail(const QString& message);
    bool failReading(const QString& message);
    bool replaceTarget(QTemporaryFile& file);
    QString cutShortMessage(std::int64_t highest) const;
    // Streaming: the parsed block number; null, with the message in
    // m_errorText, when the file ends or breaks before it.
    struct StreamedObject
    {
        std::unique_ptr<BaseTAD> object;
        QString reason;
        unsigned materialID = 1;
        bool handedOut = false;
    };
    StreamedObject* streamedObject(std::int64_t number);

    QString m_fileName;
    // The file being written, beside the target; renamed over it by close().
    std::unique_ptr<QTemporaryFile> m_output;
    std::unique_ptr<QFile> m_input;
    std::unique_ptr<QTextStream> m_stream;
    int m_mode = -1;
    bool m_isOpen = false;
    bool m_writeFailed = false;
    QString m_errorText;
    bool m_useXMLStyle = true;
    int m_release = 0;
    int m_fileRelease = 0;
    std::int64_t m_reservedPosition = 0;
    // The comment lines and the header: written again in front of the closing
    // block when that does not fit its reserved area.
    QByteArray m_preamble;
    std::unique_ptr<SettingsMap> m_map;
    int m_objectCount = 0;
    bool m_hasMaterials = false;
    std::array<ConstituentMaterial, 16> m_materials;
    std::unique_ptr<Domain> m_domain;
    int m_streamThreads = 0;
    std::unique_ptr<TadObjectStream> m_objectStream;
    std::map<std::int64_t, StreamedObject> m_streamed;
    bool m_streaming = false;
    std::int64_t m_streamHighest = 0;
    std::int64_t m_streamFloor = 0;
    QString m_streamError;
    bool m_materialsFollow = false;
};

}  // namespace tessaro
