#pragma once

#include "core/settings/SettingsMap.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace tessaro {

// The manufacturing data base as the program holds it: the folder, its three
// kind folders ("MachineTypes", "MaterialTypes", "Materials") and one map per
// item file. Lookups list the kind folder again and copy the map at the
// item's listing position, so after storing a new item the caller re-reads
// (readAll) before it looks items up again. GUI thread only.
class ManufacturingDataBase
{
public:
    // The folder of "ManufacturingDB:Path" in the start-up settings, else the
    // configuration's; nothing is read.
    ManufacturingDataBase();

    // Sets the folder and reads every kind; called on a new or cleared store.
    void init(const QString& folder);
    void clear();
    void setPath(const QString& folder) { m_path = folder; }
    QString path() const { return m_path; }

    // Every kind; the problems of all kinds in one box.
    void readAll();
    // One kind folder into list i; std::runtime_error when it lists nothing
    // or a file cannot be read (the maps read before it stay).
    void readKind(int i, const QString& kindFolder);

    // "*.txt" entries of a kind folder, by name without regard to case.
    QStringList listItemFiles(const QString& folder) const;
    // -1 when absent.
    int indexOfItem(const QString& folder, const QString& name) const;
    // Reports and answers 0 for an unknown kind folder.
    int kindIndex(const QString& folder) const;
    // An item name becomes a file and a folder name inside a kind folder, so
    // it may not be empty, "." or "..", nor hold "/" or NUL.
    static bool isValidItemName(const QString& name);

    // A copy the caller owns; std::runtime_error when absent or the name is invalid.
    std::unique_ptr<SettingsMap> findItem(const QString& folder, const QString& name) const;
    // A new empty map owned by the store; null (and a box) when the name exists
    // or is invalid.
    SettingsMap* addItem(const QString& folder, const QString& name);
    // Removes the map and deletes the file; std::runtime_error when absent or
    // the name is invalid.
    void removeItem(const QString& folder, const QString& name);
    // Replaces the item's file by the whole map; the old file stays when the
    // write fails. A failure or an invalid name gives false and a box naming
    // the file (the text stays in the map's error text too).
    bool writeItemFile(SettingsMap& map, const QString& folder, const QString& name) const;

    int machineTypeParamCount(const QString& name) const;
    int functionalParamCount(const QString& name) const;
    int structuralParamCount(const QString& name) const;

    static bool removeDirectoryRecursively(const QString& folder);

    const std::vector<SettingsMap>& itemsOf(int kind) const { return m_items[static_cast<std::size_t>(kind)]; }

private:
    QString itemPath(const QString& folder, const QString& name) const;

    QStringList m_folders;
    QStringList m_prefixes;
    QString m_path;
    std::array<std::vector<SettingsMap>, 3> m_items;
};

}  // namespace tessaro
