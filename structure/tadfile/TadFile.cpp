/*
 * Writes and reads .tad files through one object whose m_mode and m_isOpen decide which calls take
 * effect. Writing puts down a preamble and a blank reserved area, appends numbered object blocks,
 * and on close() fills that area with the count, domain and materials, which are complete only
 * then, before the temporary file is renamed over the target. Reading gathers chunks in m_map
 * until the count and domain are known, then either loads the rest at once or leaves it to a
 * TadObjectStream. readObject and loadObjectBlock look in m_map first and, when streaming, fall
 * back on the parsed blocks in m_streamed.
 */
#include "structure/tadfile/TadFile.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/results/FileHeader.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objectfactory/ObjectFactory.h"
#include "structure/tadfile/TadObjectStream.h"

#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace tessaro {

namespace {

bool g_useXMLStyle = true;

// The added 1 is each line's line feed: 40 * (80 + 1) = 3240 bytes. openForWriting must write
// exactly this many, because finishWriting takes the first object block to start right behind
// them.
constexpr std::int64_t reservedBytes = std::int64_t(TadFile::reservedLines) * (TadFile::reservedLineLength + 1);
constexpr unsigned maxMaterialID = 15;

// Block numbers start at 1 while the public index starts at 0, so readObject(0) looks for
// "Object1".
QString objectKey(int number)
{
    return QStringLiteral("Object") + QString::number(number);
}

// The number is padded to two digits: 3 gives "Material03" and 12 gives "Material12". Writing and
// reading both build their keys here.
QString materialKey(int id)
{
    return QStringLiteral("Material") + QStringLiteral("%1").arg(id, 2, 10, QLatin1Char('0'));
}

QString withoutLineFeed(QString text)
{
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// The highest number of the map's top-level "Object<n>" blocks, 0 for none.
std::int64_t highestObjectBlock(const SettingsMap& map)
{
    // "Object12" matches; "Object", "Object012" and "Object3a" do not. At most ten digits are
    // accepted, which fits a 64-bit number.
    static const QRegularExpression objectName(QStringLiteral("^Object([1-9][0-9]{0,9})$"));
    std::int64_t highest = 0;
    for (const QString& name : map.childNames(false)) {
        const QRegularExpressionMatch match = objectName.match(name);
        if (match.hasMatch())
            highest = std::max<std::int64_t>(highest, match.captured(1).toLongLong());
    }
    // This is the highest number, not the number of blocks: Object1 and Object3 alone give 3, so a
    // gap between blocks does not show here.
    return highest;
}

QString outOfRange(unsigned id)
{
    return QStringLiteral("MaterialID ") + QString::number(id) + QStringLiteral(" out of range 0..15");
}

}  // namespace

bool TadFile::useXMLStyle()
{
    return g_useXMLStyle;
}

void TadFile::setUseXMLStyle(bool on)
{
    g_useXMLStyle = on;
}

bool TadFile::useDiameter()
{
    return BaseTAD::useDiameter();
}

void TadFile::setUseDiameter(bool on)
{
    BaseTAD::setUseDiameter(on);
}

TadFile::TadFile(const QString& fileName) : m_fileName(fileName), m_useXMLStyle(g_useXMLStyle) {}

// Destroying a file still open for writing completes it and replaces the target, with the result
// of close() lost. To leave the target alone, call discard() first.
TadFile::~TadFile()
{
    if (m_isOpen)
        close();
}

bool TadFile::fail(const QString& message)
{
    m_errorText = message;
    return false;
}

bool TadFile::failReading(const QString& message)
{
    // A count read before the failure must not invite callers to read objects.
    m_objectCount = 0;
    return fail(message);
}

// Auto-removal is switched off only after the rename has succeeded, so on each earlier return the
// temporary file is still deleted with its QTemporaryFile object.
bool TadFile::replaceTarget(QTemporaryFile& file)
{
    if (!file.flush())
        return false;
    // Qt creates temporary files for their owner alone, and the rename would carry those rights
    // over to the target; this lets group and others read it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    const QByteArray from = QFile::encodeName(file.fileName());
    file.close();
    // rename replaces the target in one step, so readers see the old file or
    // the whole new one.
    if (std::rename(from.constData(), QFile::encodeName(m_fileName).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}

// Mode 0 writes and any other value reads. The release argument counts only for writing, as
// reading takes it from the file's header. A file that is already open is refused and keeps its
// state.
bool TadFile::open(int mode, int release)
{
    if (m_isOpen)
        return false;
    return mode == 0 ? openForWriting(release) : openForReading();
}

// --- writing ---

bool TadFile::writeText(const QString& text)
{
    // Sizes are compared in UTF-8 bytes, since the character count can differ. A failure is
    // remembered in m_writeFailed, so one lost block makes later writes return false and keeps
    // finishWriting from replacing the target.
    const QByteArray bytes = text.toUtf8();
    if (m_output->write(bytes) != bytes.size())
        m_writeFailed = true;
    return !m_writeFailed;
}

bool TadFile::openForWriting(int release)
{
    m_mode = 0;
    m_release = release;
    m_writeFailed = false;
    // The template begins with the target's own path, which puts the temporary file in the same
    // directory and so lets replaceTarget rename it without crossing file systems.
    m_output = std::make_unique<QTemporaryFile>(m_fileName + QStringLiteral(".XXXXXX"));
    // Read access lets the closing step copy the object blocks when the
    // closing block outgrows its reserved area.
    if (!m_output->open()) {
        m_output.reset();
        return fail(QStringLiteral("Could not write file '") + m_fileName + QStringLiteral("'."));
    }
    const QString preamble = QStringLiteral("// the length unit is [m]\n// the domain-material has the materialID 0\n") +
                             QStringLiteral("<Header>\n") + FileHeader().toText() + QStringLiteral("</Header>\n\n");
    m_preamble = preamble.toUtf8();
    if (m_output->write(m_preamble) != m_preamble.size())
        m_writeFailed = true;
    m_map = std::make_unique<SettingsMap>();
    m_map->precision = 16;
    // Start of the reserved area. finishWriting seeks back to it to place the closing block, or
    // skips reservedBytes from it to reach the first object block.
    m_reservedPosition = m_output->pos();
    if (m_writeFailed) {
        m_output.reset();
        return fail(QStringLiteral("Could not write file '") + m_fileName + QStringLiteral("'."));
    }
    const QByteArray blankLine = QByteArray(reservedLineLength, ' ') + '\n';
    for (int i = 0; i < reservedLines; ++i) {
        if (m_output->write(blankLine) != blankLine.size())
            m_writeFailed = true;
    }
    m_objectCount = 0;
    m_isOpen = true;
    return true;
}

// The running count serves as the block's number and later as NumberOfObjects. A refused ID
// returns before the count goes up, so it leaves no gap in the numbering.
bool TadFile::writeObject(const BaseTAD& object, unsigned char materialID, bool align)
{
    if (m_mode != 0 || !m_isOpen)
        return false;
    // The structure grid holds 4-bit IDs; a larger one would come back as
    // another material.
    if (materialID > maxMaterialID)
        return fail(outOfRange(materialID));
    ++m_objectCount;
    // Each object gets a map of its own, written out and dropped at once, so memory does not grow
    // with the number of objects.
    SettingsMap block;
    block.push(objectKey(m_objectCount));
    block.put(QStringLiteral("MaterialID"), static_cast<unsigned>(materialID));
    object.writeToMap(block);
    block.pop(1);
    QString text = block.toText(m_useXMLStyle, true);
    if (align)
        SettingsMap::alignMapText(text);
    text += QLatin1Char('\n');
    return writeText(text);
}

// The copy is used only when close() writes the closing block, so the domain may be set before,
// between or after the objects. It is refused once this object has been opened for reading.
bool TadFile::setDomain(const Domain& domain)
{
    if (m_mode == 1)
        return false;
    m_domain = std::make_unique<Domain>(domain);
    return true;
}

// Entry k goes to slot k. Entries past the sixteenth are ignored, and a shorter list leaves the
// remaining slots as they were. Since finishWriting writes slots 1 to 15, entry 0 does not reach
// the file.
bool TadFile::setConstituentMaterials(const std::vector<ConstituentMaterial>& materials)
{
    const std::size_t n = std::min<std::size_t>(materials.size(), m_materials.size());
    for (std::size_t k = 0; k < n; ++k)
        m_materials[k] = materials[k];
    m_hasMaterials = true;
    return true;
}

bool TadFile::finishWriting()
{
    m_map->put(QStringLiteral("NumberOfObjects"), static_cast<unsigned>(m_objectCount));
    if (m_domain)
        m_domain->write(*m_map, m_release, QStringLiteral("automatic"));
    if (m_hasMaterials) {
        m_map->push(QStringLiteral("ConstituentMaterials"));
        for (int k = 1; k <= 15; ++k)
            m_materials[k].write(*m_map, materialKey(k));
        m_map->pop(1);
    }
    QString text = m_map->toText(m_useXMLStyle, true);
    SettingsMap::alignMapText(text);
    const QByteArray closing = text.toUtf8();
    if (m_writeFailed)
        return false;
    // A closing block of 1200 bytes overwrites the first 1200 of the 3240 reserved ones; the other
    // 2040, spaces and line feeds, stay in front of the first object block.
    if (closing.size() <= reservedBytes) {
        if (!m_output->seek(m_reservedPosition) || m_output->write(closing) != closing.size())
            return false;
        return replaceTarget(*m_output);
    }

    // The closing block does not fit: assemble the file anew, closing block
    // in front of the object blocks, and let it replace the target instead.
    QTemporaryFile assembled(m_fileName + QStringLiteral(".XXXXXX"));
    if (!assembled.open())
        return false;
    bool ok = assembled.write(m_preamble) == m_preamble.size() && assembled.write(closing) == closing.size() &&
              assembled.write("\n", 1) == 1;
    // Buffered object text has to be on its way to the file before it is read back, and the seek
    // passes over the unused reserved area.
    ok = ok && m_output->flush() && m_output->seek(m_reservedPosition + reservedBytes);
    while (ok && !m_output->atEnd()) {
        // Copying in pieces of 1 MiB keeps large files out of memory. An empty piece before the
        // end means the read failed; it ends the loop and the target is not replaced.
        const QByteArray chunk = m_output->read(1 << 20);
        ok = !chunk.isEmpty() && assembled.write(chunk) == chunk.size();
    }
    return ok && replaceTarget(assembled);
}

bool TadFile::close()
{
    if (!m_isOpen)
        return false;
    bool ok = true;
    if (m_mode == 0) {
        ok = finishWriting();
        m_output.reset();
    } else {
        // The order matters: resetting the object stream joins its threads, which read through
        // m_input, and m_stream points to the same device, so both must be gone before m_input is
        // closed.
        m_objectStream.reset();
        m_streamed.clear();
        m_stream.reset();
        if (m_input) {
            ok = m_input->error() == QFileDevice::NoError;
            m_input->close();
            m_input.reset();
        }
    }
    // Afterwards numberOfObjects() gives 0 and domain() gives null. m_mode keeps its value, and
    // the failure message below depends on it.
    m_domain.reset();
    m_map.reset();
    m_objectCount = 0;
    m_isOpen = false;
    if (!ok) {
        return fail((m_mode == 1 ? QStringLiteral("Could not read file '") : QStringLiteral("Could not write file '")) +
                    m_fileName + QStringLiteral("'."));
    }
    return true;
}

void TadFile::discard()
{
    if (m_isOpen && m_mode == 0) {
        // The temporary file removes itself; the target is never touched.
        m_output.reset();
        m_domain.reset();
        m_map.reset();
        m_objectCount = 0;
        m_isOpen = false;
        return;
    }
    close();
}

// --- reading ---

bool TadFile::openForReading()
{
    m_mode = 1;
    m_input = std::make_unique<QFile>(m_fileName);
    if (!m_input->open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_input.reset();
        return failReading(QStringLiteral("Could not read file '") + m_fileName + QStringLiteral("'."));
    }
    m_stream = std::make_unique<QTextStream>(m_input.get());

    // The release has to be known before domain and materials can be parsed, so the start of the
    // file is read twice: here into a map of its own and, after the seek to 0, into m_map.
    SettingsMap header;
    if (!header.readBlock(*m_stream, 20))
        return failReading(withoutLineFeed(header.errorText()));
    int release = 0;
    if (header.contains(QStringLiteral("Header"))) {
        const QString text = header.getString(QStringLiteral("Header:Release"));
        logDebug("The version of the tad-file is: %s.\n", text.toUtf8().constData());
        release = parseRelease(text.toStdString());
        if (release < 0)
            return failReading(QStringLiteral("The file header does not contain a valid 'Release' version."));
    } else {
        logDebug("No header defined in file '%s'.\n", m_fileName.toUtf8().constData());
        logDebug("Setting version to 2012R1.\n");
    }
    // m_fileRelease keeps what the file states, while m_release, which the parsing below uses, is
    // capped at PresentRelease.
    m_fileRelease = m_release = release;
    if (m_release > PresentRelease) {
        logDebug("The version in the file is newer than this Tessaro version!\n");
        logDebug("Try to read in with the syntax of the current version (might not work)!\n");
        m_release = PresentRelease;
    }

    m_stream->seek(0);
    m_map = std::make_unique<SettingsMap>();
    bool countFound = false;
    bool domainFound = false;
    bool lookingForMaterials = m_release >= Release2015;
    m_hasMaterials = false;
    // m_map gathers the chunks read so far, so the count and the domain may come in different ones
    // and in either order. Without streaming, a file of Release2015 or later that lacks materials
    // is read to its end here.
    for (;;) {
        if (m_stream->atEnd()) {
            if (!countFound)
                return failReading(QStringLiteral("Missing NumberOfObjects"));
            break;
        }
        // Streaming takes the materials from the chunks that hold the count
        // and the domain, where this class writes them.
        if ((!lookingForMaterials || m_streamThreads > 0) && domainFound && countFound)
            break;
        if (!m_map->readBlock(*m_stream, 100))
            return failReading(withoutLineFeed(m_map->errorText()));
        if (m_map->contains(QStringLiteral("NumberOfObjects"))) {
            // A negative count is taken as 0, which makes every object index out of range.
            m_objectCount = std::max(0, m_map->getInt(QStringLiteral("NumberOfObjects")));
            countFound = true;
        }
        // When both names are present, "World" is the one read.
        const bool world = m_map->contains(QStringLiteral("World"));
        if (world || m_map->contains(QStringLiteral("Domain"))) {
            m_domain = std::make_unique<Domain>();
            m_domain->read(*m_map, m_release, world ? QStringLiteral("World") : QStringLiteral("Domain"));
            if (m_map->hasError())
                return failReading(withoutLineFeed(m_map->errorText()));
            m_map->clearError();
            domainFound = true;
        }
        if (lookingForMaterials && m_map->contains(QStringLiteral("ConstituentMaterials"))) {
            logDebug("Found constituent materials.\n");
            m_map->push(QStringLiteral("ConstituentMaterials"));
            for (int k = 1; k <= 15; ++k)
                m_materials[k].read(*m_map, m_release, materialKey(k));
            m_map->pop(1);
            if (m_map->hasError())
                return failReading(withoutLineFeed(m_map->errorText()));
            m_map->clearError();
            m_hasMaterials = true;
            lookingForMaterials = false;
        }
    }
    if (!domainFound)
        return failReading(QStringLiteral("Missing Domain"));

    m_streaming = m_streamThreads > 0;
    if (m_streaming) {
        // The objects of the preamble chunks stay in the working map; the
        // rest of the file goes to the parsing threads from here.
        m_streamHighest = highestObjectBlock(*m_map);
        if (!m_stream->atEnd()) {
            // QTextStream reads ahead of the text it has handed out, so m_input itself already
            // stands further on. The position must be asked for before the text stream goes; the
            // object stream then starts right behind the last chunk parsed here.
            const qint64 position = m_stream->pos();
            m_stream.reset();
            if (position < 0 || !m_input->seek(position))
                return failReading(QStringLiteral("Could not read file '") + m_fileName + QStringLiteral("'."));
            // Watching for materials is needed only if the preamble held none. If the preamble
            // already reached the end of the file, no object stream is made and m_map holds all
            // the objects.
            m_objectStream = std::make_unique<TadObjectStream>(*m_input, m_streamThreads, lookingForMaterials);
        }
        m_isOpen = true;
        return true;
    }

    // A file cut short ends inside a block or before its last objects: it is
    // refused, not read as a smaller structure.
    const QString chunkError = loadRest();
    if (!chunkError.isEmpty())
        return failReading(QStringLiteral("The file '") + m_fileName + QStringLiteral("' is damaged or cut short: ") +
                           chunkError);
    // A count of 5 with blocks up to Object3 is refused. With Object5 present and Object4 absent
    // the file opens, and readObject(3) then treats the gap as an empty block.
    const std::int64_t highest = highestObjectBlock(*m_map);
    if (highest < m_objectCount)
        return failReading(cutShortMessage(highest));
    m_isOpen = true;
    return true;
}

QString TadFile::cutShortMessage(std::int64_t highest) const
{
    return QStringLiteral("The file '") + m_fileName + QStringLiteral("' declares ") + QString::number(m_objectCount) +
           QStringLiteral(" objects (NumberOfObjects) but holds ") +
           (highest == 0 ? QStringLiteral("no object block")
                         : QStringLiteral("blocks up to Object") + QString::number(highest)) +
           QStringLiteral(": it is cut short.");
}

// Null with an empty m_errorText has a meaning of its own: the file is whole but lacks this block,
// and the callers go on as if it were empty. A returned pointer stays valid until a higher number
// is asked for, as that erases the entry.
TadFile::StreamedObject* TadFile::streamedObject(std::int64_t number)
{
    // Only lower numbers are refused. Asking for the same number again works, which lets
    // loadObjectBlock(i) and readObject(i) both use one block.
    if (number < m_streamFloor) {
        m_errorText = QStringLiteral("Could not read Object ") + QString::number(number) +
                      QStringLiteral(": a streamed file is read in ascending order");
        return nullptr;
    }
    // What lies before the asked block has been read.
    m_streamFloor = number;
    m_streamed.erase(m_streamed.begin(), m_streamed.lower_bound(number));
    auto found = m_streamed.find(number);
    // The search for an absent number runs to the end of the file. Blocks with higher numbers met
    // on the way are kept in m_streamed, so they can still be asked for.
    while (found == m_streamed.end() && m_objectStream) {
        std::map<std::int64_t, TadObjectStream::Object> more;
        if (!m_objectStream->next(more)) {
            // The stream's findings are copied before it is dropped, because this call and later
            // ones choose their message from them.
            m_streamError = m_objectStream->error();
            m_materialsFollow = m_objectStream->materialsFollow();
            m_streamHighest = std::max(m_streamHighest, m_objectStream->highest());
            m_objectStream.reset();
            break;
        }
        m_streamHighest = std::max(m_streamHighest, m_objectStream->highest());
        for (auto it = more.lower_bound(number); it != more.end(); ++it) {
            StreamedObject& o = m_streamed[it->first];
            o.object = std::move(it->second.object);
            o.reason = std::move(it->second.reason);
            o.materialID = it->second.materialID;
            o.handedOut = false;
        }
        found = m_streamed.find(number);
    }
    if (found != m_streamed.end())
        return &found->second;
    // The most specific cause comes first: materials behind objects also stop the stream early,
    // and a syntax error usually leaves the count unreached too, so testing the count earlier
    // would hide the real reason.
    if (m_materialsFollow)
        m_errorText = QStringLiteral("The file '") + m_fileName +
                      QStringLiteral("' gives its constituent materials after objects: it cannot be read as a stream.");
    else if (!m_streamError.isEmpty())
        m_errorText = QStringLiteral("The file '") + m_fileName + QStringLiteral("' is damaged or cut short: ") +
                      m_streamError;
    else if (m_streamHighest < m_objectCount)
        m_errorText = cutShortMessage(m_streamHighest);
    else
        m_errorText.clear();
    return nullptr;
}

// Once the text is used up, further calls find the stream at its end and read nothing, so
// readObject and loadObjectBlock can call this each time.
QString TadFile::loadRest()
{
    // A chunk's syntax error does not stop the others from being read; the
    // first one is returned.
    QString first;
    while (m_stream && !m_stream->atEnd()) {
        if (!m_map->readBlock(*m_stream, 100) && first.isEmpty())
            first = withoutLineFeed(m_map->errorText());
    }
    m_map->clearError();
    return first;
}

std::unique_ptr<Domain> TadFile::domain() const
{
    if (m_mode != 1 || !m_domain)
        return nullptr;
    return std::make_unique<Domain>(*m_domain);
}

std::array<ConstituentMaterial, 16> TadFile::constituentMaterials(bool& found) const
{
    // For a read file, false means that it gave no materials and the array must not be taken as
    // its content. Slot 0 is not filled by reading, which starts at 1.
    found = m_hasMaterials;
    return m_materials;
}

// Objects held in m_map can be read repeatedly and in any order, even when streaming; those from
// the object stream are moved out to the caller and can be had once. An index out of range gives
// null without a new message.
std::unique_ptr<BaseTAD> TadFile::readObject(int i)
{
    if (m_mode != 1 || !m_isOpen || i < 0 || i >= m_objectCount)
        return nullptr;
    if (m_streaming && !m_map->contains(objectKey(i + 1))) {
        StreamedObject* o = streamedObject(i + 1);
        if (!o && !m_errorText.isEmpty())
            return nullptr;
        if (o && o->handedOut) {
            m_errorText = QStringLiteral("Could not read Object ") + QString::number(i + 1) +
                          QStringLiteral(": it was read already");
            return nullptr;
        }
        if (o && o->object) {
            // The entry stays in m_streamed without its object, and this mark lets a second
            // request be told apart from a block that failed to parse.
            o->handedOut = true;
            return std::move(o->object);
        }
        // A block that is missing between others reads as an empty one.
        QString reason = o ? o->reason : QString();
        if (!o) {
            // createTAD runs on an empty map just for the reason it reports, so a missing block
            // gets the same wording as an empty one.
            SettingsMap empty;
            createTAD(empty, reason);
        }
        m_errorText = QStringLiteral("Could not read Object ") + QString::number(i + 1) + QStringLiteral(": ") + reason;
        return nullptr;
    }
    if (!m_streaming)
        loadRest();
    const QString key = objectKey(i + 1);
    m_map->push(key);
    QString reason;
    std::unique_ptr<BaseTAD> object = createTAD(*m_map, reason);
    // The map is shared by all reads: it must leave the block and drop its error on failure as
    // well, or the next lookup would start inside this block. The outcome is already held in
    // object and reason.
    m_map->pop(1);
    m_map->clearError();
    if (!object) {
        m_errorText = QStringLiteral("Could not read Object ") + QString::number(i + 1) + QStringLiteral(": ") + reason;
        return nullptr;
    }
    return object;
}

int TadFile::loadObjectBlock(int i)
{
    if (m_mode != 1 || !m_isOpen || i < 0 || i >= m_objectCount)
        return 0;
    // Material 1 is the default for a block that names no material, and also for a block missing
    // between others.
    unsigned id = 1;
    if (m_streaming && !m_map->contains(objectKey(i + 1))) {
        const StreamedObject* o = streamedObject(i + 1);
        if (!o && !m_errorText.isEmpty())
            return -1;
        if (o)
            id = o->materialID;
    } else {
        if (!m_streaming)
            loadRest();
        m_map->push(objectKey(i + 1));
        // There is no early exit, so the last key present wins: Color 2 with MaterialID 5 gives 5.
        // TadObjectStream::collect uses the same order, and the two must agree for streamed and
        // plain reading to give the same IDs.
        for (const char* key : {"Color", "Material", "MaterialID"}) {
            if (m_map->contains(QLatin1String(key)))
                id = m_map->getUInt(QLatin1String(key));
        }
        m_map->pop(1);
        m_map->clearError();
    }
    // The ID stays unsigned up to this check, so a huge value is refused rather than turning
    // negative, and -1 remains free to signal an error.
    if (id > maxMaterialID) {
        m_errorText = outOfRange(id);
        return -1;
    }
    return static_cast<int>(id);
}

}  // namespace tessaro
