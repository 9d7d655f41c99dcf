#pragma once

#include "modules/particles/ParticleRecord.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace tessaro {

class ParticleDistribution;
class TufArrayReader;
class TufArrayWriter;
class TufFile;

// A particle position file (.tpp, "TPP1") written or read by the desktop
// commands one ParticleRecord at a time: the array "ParticlePositions" with
// the status stored in one byte. Construct, open, then read
// numberOfParticles records or write any number, close.
class ParticleFile
{
public:
    static constexpr int writeMode = 0;
    static constexpr int readMode = 1;

    explicit ParticleFile(const QString& fileName);
    // The header carries the particle types under "Info".
    ParticleFile(const QString& fileName, const ParticleDistribution& distribution);
    ~ParticleFile();
    ParticleFile(const ParticleFile&) = delete;
    ParticleFile& operator=(const ParticleFile&) = delete;

    // withNormals adds the collision-normal columns. FileOpenError when the
    // file cannot be opened or is of another type.
    void open(int mode, bool withNormals);
    std::uint64_t numberOfParticles() const;
    // 1, or 0 when every row was read (the record then stays as it was).
    std::uint64_t readParticle(ParticleRecord& record);
    void writeParticle(const ParticleRecord& record);
    void close();

private:
    QString m_fileName;
    std::unique_ptr<TufFile> m_container;
    std::shared_ptr<TufArrayWriter> m_writer;
    std::shared_ptr<TufArrayReader> m_reader;
    std::uint64_t m_rowsWritten = 0;
};

}  // namespace tessaro
