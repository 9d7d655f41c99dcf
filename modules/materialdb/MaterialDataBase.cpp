#include "modules/materialdb/MaterialDataBase.h"

#include "core/results/FileHeader.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ReplacementFile.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "structure/materials/PropertyMapAccess.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace tessaro {

namespace {

const QString readTitle = QStringLiteral("Read Material Data-Base");

struct Cache {
    MaterialDataBaseMap map;
    bool loaded = false;
    // The file each material of the last folder read came from: a file such
    // as "c.TXT" keeps its name as the material name, so "<name>.txt" would
    // be another file.
    QString folder;
    QHash<QString, QString> fileNames;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

// The top-level tagged blocks of a material file, split as tagged files are:
// line by line, a line holding "</" closes a block, any other holding "<"
// opens one. Only top-level names must match; the settings-map text inside
// the "Material" block keeps its own tags for the map's parser.
struct Block {
    QString name;
    QString content;
};

// The name after the first opener up to the next ">" (the rest of the line
// when there is none).
QString tagName(const QString& line, QLatin1String opener)
{
    const qsizetype start = line.indexOf(opener) + opener.size();
    const qsizetype end = line.indexOf(QLatin1Char('>'), start);
    return line.mid(start, end < 0 ? -1 : end - start);
}

bool splitBlocks(const QString& text, std::vector<Block>& blocks, QString& error)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    int depth = 0;
    QString openName;
    qsizetype openedAt = 0;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        if (line.contains(QLatin1String("</"))) {
            const QString name = tagName(line, QLatin1String("</"));
            if (depth == 0) {
                error = QStringLiteral("More tags closed than opened at </") + name + QStringLiteral(">.");
                return false;
            }
            if (depth == 1) {
                if (name.isEmpty()) {
                    error = QStringLiteral("Empty tag '</>' found.");
                    return false;
                }
                if (name != openName) {
                    error = QStringLiteral("<") + openName + QStringLiteral("> is closed by </") + name +
                            QStringLiteral(">.");
                    return false;
                }
                QString content;
                for (qsizetype k = openedAt + 1; k < n; ++k)
                    content += lines[k] + QLatin1Char('\n');
                blocks.push_back({name, content});
            }
            --depth;
        } else if (line.contains(QLatin1Char('<'))) {
            if (depth == 0) {
                openName = tagName(line, QLatin1String("<"));
                if (openName.isEmpty()) {
                    error = QStringLiteral("Empty tag '<>' found.");
                    return false;
                }
                openedAt = n;
            }
            ++depth;
        }
    }
    if (depth > 0) {
        error = QStringLiteral("<") + openName + QStringLiteral("> tag is not closed.");
        return false;
    }
    return true;
}

QString contentOf(const std::vector<Block>& blocks, const char* name)
{
    for (const Block& b : blocks) {
        if (b.name == QLatin1String(name))
            return b.content;
    }
    return QString();
}

void warn(bool showMessages, int type, const QString& text)
{
    if (!showMessages)
        return;
    if (type == 3)
        messageBoxCritical(nullptr, readTitle, text, MsgOk, MsgOk);
    else
        messageBoxWarning(nullptr, readTitle, text, MsgOk, MsgOk);
}

// One material file into entry k of the result; false when it is skipped.
bool readMaterialFile(const QString& folder, const QString& fileName, SettingsMap& result, int k,
                      bool showMessages, QHash<QString, QString>& fileNames)
{
    const QString name = QString(fileName).remove(QStringLiteral(".txt"));
    if (name == QLatin1String("Manual") || name == QLatin1String("Undefined")) {
        warn(showMessages, 2,
             QStringLiteral("The material names 'Manual' and 'Undefined' are not allowed in the constituent "
                            "material data-base!\nBoth names are preserved for special materials."));
        return false;
    }
    QFile file(folder + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        warn(showMessages, 2, QStringLiteral("Could not read material '") + fileName + QStringLiteral("'!"));
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());

    // The description is HTML; its markup must not reach the tag parser.
    QString description;
    const QString open = QStringLiteral("<Description>");
    const qsizetype start = text.indexOf(open);
    if (start >= 0) {
        const qsizetype from = start + open.size();
        const qsizetype end = text.indexOf(QStringLiteral("</Description>"), from);
        const qsizetype length = end < 0 ? text.size() - from : end - from;
        const QString block = text.mid(from, length);
        description = block.trimmed();
        // Only the description goes: the line ends around it keep the tags
        // on lines of their own.
        if (!description.isEmpty())
            text.remove(from + block.indexOf(description), description.size());
    }

    std::vector<Block> blocks;
    QString error;
    if (!splitBlocks(text, blocks, error)) {
        warn(showMessages, 3, error);
        return false;
    }
    SettingsMap header;
    QString release;
    if (header.readString(contentOf(blocks, "Header")))
        release = PropertyMapAccess::text(header, QStringLiteral("Release"));
    // The block is parsed straight into the entry, after Name and Release so
    // that its own keys replace them: parsing it apart and merging it parsed
    // every file twice. A file that fails leaves no entry behind.
    const QString entryKey = keys::Material + QString::number(k);
    const QString saved = result.currentPrefix();
    result.push(entryKey);
    result.put(keys::Name, name, QString());
    result.put(QStringLiteral("Release"), release, QString());
    const bool parsed = result.readString(contentOf(blocks, "Material"));
    if (parsed)
        result.put(QStringLiteral("Description"), description, QString());
    result.setPrefix(saved);
    if (!parsed) {
        const QString error = result.errorText();
        result.clearError();
        result.remove(entryKey);
        warn(showMessages, 3, error);
        return false;
    }
    if (!fileNames.contains(name))
        fileNames.insert(name, fileName);
    return true;
}

// Where the material of that name lives: the file it was read from when the
// folder is the one last read, else "<name>.txt".
QString materialFilePath(const QString& folder, const QString& name)
{
    const Cache& c = cache();
    const auto it = c.fileNames.constFind(name);
    if (it != c.fileNames.constEnd() && QDir::cleanPath(folder) == c.folder)
        return folder + QLatin1Char('/') + *it;
    return folder + QLatin1Char('/') + name + QStringLiteral(".txt");
}

}  // namespace

QString materialDataBasePath()
{
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    const QString saved = startup.currentPrefix();
    startup.resetPrefix();
    const QString path = PropertyMapAccess::text(startup, QStringLiteral("MaterialDataBase:Path"));
    startup.setPrefix(saved);
    return path.isEmpty() ? Config::instance().getMaterialDataBaseFolder() : path;
}

MaterialDataBaseMap readMaterialDataBase(bool showMessages)
{
    Cache& c = cache();
    if (c.loaded)
        return c.map;

    const QString folder = materialDataBasePath();
    c.folder = QDir::cleanPath(folder);
    c.fileNames.clear();
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                               QDir::Name | QDir::IgnoreCase);
    if (files.isEmpty()) {
        const QString text = QStringLiteral("No materials found in '") + folder + QStringLiteral("'!");
        logDebug("%s\n", text.toUtf8().constData());
        warn(showMessages, 2, text);
        return MaterialDataBaseMap();
    }

    SettingsMap result;
    int k = 0;
    for (const QString& fileName : files) {
        if (readMaterialFile(folder, fileName, result, k + 1, showMessages, c.fileNames))
            ++k;
    }
    c.map = MaterialDataBaseMap(std::move(result));
    c.loaded = true;
    return c.map;
}

void setMaterialDataBaseLoaded(bool loaded)
{
    cache().loaded = loaded;
}

const SettingsMap& materialDataBaseMap()
{
    return cache().map.map();
}

namespace {

// Every "<br>" or "<br />" ends its line; empty lines are dropped.
QString writtenDescription(const QString& description)
{
    QStringList pieces = description.split(QRegularExpression(QStringLiteral("<br />|<br>")));
    while (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    const QString joined = pieces.join(QStringLiteral("<br>\n"));
    return joined.split(QRegularExpression(QStringLiteral("\n|\r\n|\r")), Qt::SkipEmptyParts)
        .join(QLatin1Char('\n'));
}

}  // namespace

void writeMaterialFile(const QString& folder, const QString& name, SettingsMap entry)
{
    setMaterialDataBaseLoaded(false);
    const QString description = PropertyMapAccess::text(entry, QStringLiteral("Description"));
    entry.remove(QStringLiteral("Description"));
    entry.remove(QStringLiteral("Release"));
    const QString mapText = entry.toText(true, false);
    const QString text = QStringLiteral("<Header>\n") + FileHeader().toText() + QStringLiteral("</Header>\n\n") +
                         QStringLiteral("<Description>\n") + writtenDescription(description) +
                         QStringLiteral("\n</Description>\n\n<Material>\n") + mapText +
                         QStringLiteral("</Material>\n");
    const QString path = materialFilePath(folder, name);
    // A value holding '<' reads back as a tag, and the reader then skips the
    // whole file: such a material is refused here and the old file is kept.
    std::vector<Block> blocks;
    QString splitError;
    const bool readsBack = splitBlocks(QStringLiteral("<Material>\n") + mapText + QStringLiteral("</Material>\n"),
                                       blocks, splitError) &&
                           blocks.size() == 1 && blocks.front().content == mapText;
    // Written beside the target and renamed over it, so that a failed write
    // never leaves half a material behind nor loses the old one.
    bool written = false;
    if (!readsBack) {
        messageBoxCritical(nullptr, QStringLiteral("Write Material Data-Base"),
                           QStringLiteral("Could not write material '") + name +
                               QStringLiteral("'!\nA value holds a '<', which the material file cannot keep."),
                           MsgOk, MsgOk);
        return;
    }
    if (isMaterialFileName(name)) {
        ReplacementFile file(path, "w");
        written = file.write(text.toUtf8()) && file.commit();
        if (!written)
            logDebug("Writing %s failed: %s\n", path.toUtf8().constData(), file.errorString().toUtf8().constData());
    }
    if (!written) {
        messageBoxCritical(nullptr, QStringLiteral("Write Material Data-Base"),
                           QStringLiteral("Could not write material '") + name + QStringLiteral("'!"), MsgOk, MsgOk);
    }
}

void deleteAllMaterialFiles(const QString& folder)
{
    QDir dir(folder);
    for (const QString& fileName : dir.entryList({QStringLiteral("*.txt")}, QDir::Files))
        dir.remove(fileName);
}

bool isMaterialFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

void deleteMaterialFile(const QString& folder, const QString& name)
{
    if (!isMaterialFileName(name))
        return;
    QFile::remove(materialFilePath(folder, name));
}

}  // namespace tessaro
