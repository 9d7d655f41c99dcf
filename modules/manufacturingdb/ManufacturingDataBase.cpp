/*
 * Keeps the item files of three kind folders in memory, one vector of maps per kind, and finds,
 * adds, removes and writes items. init sets the folder and fills the vectors through readAll and
 * readKind. A name is turned into a vector position by listing the folder on disk again, so
 * listing and vector must have the same order. Adding an item or writing its file does not update
 * the other side, and readAll brings both together again.
 */
#include "modules/manufacturingdb/ManufacturingDataBase.h"

#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace tessaro {

namespace {

const QString storeTitle = QStringLiteral("Read manufacturing data base");

// The name of an item file: up to its first ".txt".
QString itemNameOf(const QString& fileName)
{
    const qsizetype at = fileName.indexOf(QStringLiteral(".txt"));
    // A name without ".txt" comes back whole, so findItem, which passes its argument through here,
    // accepts both "Steel" and "Steel.txt".
    return at < 0 ? fileName : fileName.left(at);
}

// The prefix is reset first because the key is a full path from the root of the map. A missing key
// and a text that is no integer both give 0.
int countIn(SettingsMap& map, const QString& key)
{
    map.resetPrefix();
    if (!map.contains(key))
        return 0;
    bool ok = false;
    const int n = map.getString(key).trimmed().toInt(&ok);
    return ok ? n : 0;
}

}  // namespace

ManufacturingDataBase::ManufacturingDataBase()
{
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    // The start-up settings are shared, so the prefix found here is put back after the lookup,
    // which needs the root.
    const QString saved = startup.currentPrefix();
    startup.resetPrefix();
    const QString key = QStringLiteral("ManufacturingDB:Path");
    m_path = startup.contains(key) ? startup.getString(key) : QString();
    startup.setPrefix(saved);
    // A key that is present but has an empty text also leads to the configured folder.
    if (m_path.isEmpty())
        m_path = Config::instance().getManufacturingDataBaseFolder();
}

void ManufacturingDataBase::init(const QString& folder)
{
    m_path = folder;
    // Both lists are appended to, so a second call without clear would enter the kinds twice. The
    // order must follow the ItemKind values, since a folder's position here selects its vector in
    // m_items.
    m_folders << QStringLiteral("MachineTypes") << QStringLiteral("MaterialTypes") << QStringLiteral("Materials");
    m_prefixes << QStringLiteral("MachineType") << QStringLiteral("MaterialType") << QStringLiteral("Material");
    readAll();
}

// The path stays. With the folder names gone, readAll reads nothing until init has entered them
// again.
void ManufacturingDataBase::clear()
{
    m_folders.clear();
    m_prefixes.clear();
    for (auto& list : m_items)
        list.clear();
}

void ManufacturingDataBase::readAll()
{
    for (auto& list : m_items)
        list.clear();
    QString errors;
    // Bounded by both sizes: before init there are no folder names and the loop does not run.
    for (int i = 0; i < m_folders.size() && i < static_cast<int>(m_items.size()); ++i) {
        try {
            readKind(i, m_path + QLatin1Char('/') + m_folders[i]);
        } catch (const std::runtime_error& e) {
            // Collecting the text here lets the remaining kinds load although one failed. Only
            // std::runtime_error is held back; other exceptions leave readAll.
            errors += QString::fromUtf8(e.what());
        }
    }
    if (!errors.isEmpty())
        messageBoxCritical(nullptr, QStringLiteral("Read Manufacturing data base"), errors, MsgOk, MsgOk);
}

void ManufacturingDataBase::readKind(int i, const QString& kindFolder)
{
    std::vector<SettingsMap>& list = m_items[static_cast<std::size_t>(i)];
    list.clear();
    // Filter and sort order must equal those in listItemFiles, because findItem and removeItem use
    // a position in that listing as an index into this vector.
    const QStringList files = QDir(kindFolder).entryList({QStringLiteral("*.txt")},
                                                         QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                                         QDir::Name | QDir::IgnoreCase);
    if (files.isEmpty()) {
        const QString text = QStringLiteral("No ") + QFileInfo(kindFolder).fileName() + QStringLiteral(" found in '") +
                             m_path + QStringLiteral("'!\n");
        logDebug("%s %s", kindFolder.toUtf8().constData(), text.toUtf8().constData());
        throw std::runtime_error(text.toStdString());
    }
    for (const QString& file : files) {
        SettingsMap map;
        // Stopping at the first unreadable file keeps the positions aligned. With files A, B and C
        // and an unreadable B, the vector holds only A at 0; skipping B instead would put C at 1,
        // where the listing has B.
        if (!map.readFile(kindFolder + QLatin1Char('/') + file))
            throw std::runtime_error((QStringLiteral("Could not read ") + kindFolder + QLatin1Char(' ') + file +
                                      QStringLiteral("'!") + map.errorText())
                                         .toStdString());
        list.push_back(std::move(map));
    }
}

// Reads the disk on each call, so it also shows files stored or deleted since the last readAll.
QStringList ManufacturingDataBase::listItemFiles(const QString& folder) const
{
    return QDir(m_path + QLatin1Char('/') + folder)
        .entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                   QDir::Name | QDir::IgnoreCase);
}

// The result is a position in the folder listing and may lie beyond the end of the vector. The
// comparison is exact, including case, and the name is expected without ".txt".
int ManufacturingDataBase::indexOfItem(const QString& folder, const QString& name) const
{
    const QStringList files = listItemFiles(folder);
    for (int i = 0; i < files.size(); ++i) {
        if (itemNameOf(files[i]) == name)
            return i;
    }
    return -1;
}

int ManufacturingDataBase::kindIndex(const QString& folder) const
{
    const int i = static_cast<int>(m_folders.indexOf(folder));
    if (i >= 0)
        return i;
    messageBoxCritical(nullptr, storeTitle,
                       QStringLiteral("Subdirectory ") + folder +
                           QStringLiteral(" is not available in the manufacturing data base "),
                       MsgOk, MsgOk);
    return 0;
}

// itemPath joins the name into a path without checking it, so removeItem and writeItemFile call
// this first.
bool ManufacturingDataBase::isValidItemName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

std::unique_ptr<SettingsMap> ManufacturingDataBase::findItem(const QString& folder, const QString& name) const
{
    // The ending goes before the check, so ".txt" alone becomes an empty name and is rejected.
    const QString wanted = itemNameOf(name);
    if (!isValidItemName(wanted))
        throw std::runtime_error((QStringLiteral("Invalid item name '") + name + QStringLiteral("' in ") + folder)
                                     .toStdString());
    const int d = kindIndex(folder);
    const QStringList files = listItemFiles(folder);
    const std::vector<SettingsMap>& list = m_items[static_cast<std::size_t>(d)];
    for (int i = 0; i < files.size(); ++i) {
        if (itemNameOf(files[i]) != wanted)
            continue;
        // A listed file without a map of its own (unreadable, or stored after
        // the last read) cannot be looked up until the store is read again.
        if (i >= static_cast<int>(list.size()))
            break;
        auto copy = std::make_unique<SettingsMap>(list[static_cast<std::size_t>(i)]);
        // Lets the caller start at the root of the copy, whatever prefix the stored map was left
        // with.
        copy->resetPrefix();
        return copy;
    }
    throw std::runtime_error(
        (QStringLiteral("Item with name  ") + name + QStringLiteral(" does not exists in ") + folder).toStdString());
}

// Changes memory only; the caller fills the map and stores it with writeItemFile. Whether a name
// exists is decided by the files on disk. The pointer refers into the vector, so another addItem
// of the same kind or a readAll can make it invalid.
SettingsMap* ManufacturingDataBase::addItem(const QString& folder, const QString& name)
{
    if (!isValidItemName(name)) {
        messageBoxCritical(nullptr, storeTitle,
                           QStringLiteral("Invalid item name '") + name + QStringLiteral("' in ") + folder, MsgOk,
                           MsgOk);
        return nullptr;
    }
    const int a = kindIndex(folder);
    if (indexOfItem(folder, name) == -1) {
        std::vector<SettingsMap>& list = m_items[static_cast<std::size_t>(a)];
        list.emplace_back();
        return &list.back();
    }
    messageBoxCritical(nullptr, storeTitle,
                       QStringLiteral("Item with the name  ") + name + QStringLiteral(" already exists in ") + folder,
                       MsgOk, MsgOk);
    return nullptr;
}

void ManufacturingDataBase::removeItem(const QString& folder, const QString& name)
{
    if (!isValidItemName(name))
        throw std::runtime_error((QStringLiteral("Invalid item name '") + name + QStringLiteral("' in ") + folder)
                                     .toStdString());
    // Called only for its exception when the item is absent; the copy is dropped at once.
    findItem(folder, name);
    const int a = kindIndex(folder);
    logDebug("Remove item %s from directory %s .\n", name.toUtf8().constData(), folder.toUtf8().constData());
    // The position has to be taken while the file still exists, because it comes from the listing
    // on disk.
    const int h = indexOfItem(folder, name);
    std::vector<SettingsMap>& list = m_items[static_cast<std::size_t>(a)];
    if (h >= 0 && h < static_cast<int>(list.size()))
        list.erase(list.begin() + h);
    const QString file = itemPath(folder, name);
    // The box shows the path and asks nothing; the deletion follows once it is closed.
    messageBoxInformation(nullptr, QString(), file, MsgOk, MsgOk);
    QFile::remove(file);
}

QString ManufacturingDataBase::itemPath(const QString& folder, const QString& name) const
{
    return m_path + QLatin1Char('/') + folder + QLatin1Char('/') + name + QStringLiteral(".txt");
}

// Writes the file but leaves m_items alone, so lookups see the new content only after the kind is
// read again.
bool ManufacturingDataBase::writeItemFile(SettingsMap& map, const QString& folder, const QString& name) const
{
    if (!isValidItemName(name)) {
        messageBoxCritical(nullptr, storeTitle,
                           QStringLiteral("Invalid item name '") + name + QStringLiteral("' in ") + folder, MsgOk,
                           MsgOk);
        return false;
    }
    // writeFile replaces the file only once the new text is complete.
    if (map.writeFile(itemPath(folder, name), true, false))
        return true;
    messageBoxCritical(nullptr, QStringLiteral("Write manufacturing data base"), map.errorText(), MsgOk, MsgOk);
    return false;
}

int ManufacturingDataBase::machineTypeParamCount(const QString& name) const
{
    // countIn resets the prefix of a temporary copy, which lives until the end of this statement,
    // so the stored map is not touched.
    return countIn(*findItem(QStringLiteral("MachineTypes"), name), QStringLiteral("MachineType:ParamCount"));
}

int ManufacturingDataBase::functionalParamCount(const QString& name) const
{
    return countIn(*findItem(QStringLiteral("MaterialTypes"), name),
                   QStringLiteral("MaterialType:FunctionalParameters:ParamCount"));
}

int ManufacturingDataBase::structuralParamCount(const QString& name) const
{
    return countIn(*findItem(QStringLiteral("MaterialTypes"), name),
                   QStringLiteral("MaterialType:StructuralParameters:ParamCount"));
}

// Works depth first, as rmdir removes only an empty folder. The first failure stops it, and what
// was deleted until then stays deleted.
bool ManufacturingDataBase::removeDirectoryRecursively(const QString& folder)
{
    // A link given as the folder goes, not the tree it points at.
    const QFileInfo self(folder);
    if (self.isSymLink())
        return QFile::remove(folder);
    QDir dir(folder);
    // A folder that does not exist counts as removed.
    if (!dir.exists())
        return true;
    // Hidden and system entries are listed too, since one left behind would make rmdir fail.
    // Without NoDotAndDotDot the recursion would enter the folder itself and its parent.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::DirsFirst);
    for (const QFileInfo& entry : entries) {
        // A link to a folder is deleted as a file, so the recursion never leaves the tree through
        // it.
        const bool ok = entry.isDir() && !entry.isSymLink() ? removeDirectoryRecursively(entry.absoluteFilePath())
                                                            : QFile::remove(entry.absoluteFilePath());
        if (!ok)
            return false;
    }
    return dir.rmdir(dir.absolutePath());
}

}  // namespace tessaro
