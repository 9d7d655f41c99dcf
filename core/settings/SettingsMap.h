#pragma once

#include "core/settings/LengthValue.h"
#include "core/settings/Vec3.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

class QIODevice;
class QTextStream;

namespace tessaro {

class SettingsMapVisitor;

// The hierarchical parameter map: a graph of named nodes below a root called
// "Base". Keys are names joined by ':' and resolved below the prefix stack; a
// key node holds one value text and a unit text; one node can be reachable
// under several names (assignments). Used by one thread at a time.
//
// Getters collect their errors (hasError, errorText) and throw
// SettingsMap::Exception only after setThrowOnError(true). Readers and writers
// report failure by their result and replace the error text with their message.
class SettingsMap
{
public:
    // Carries the map's whole collected error text at the time of the throw.
    class Exception : public std::logic_error
    {
    public:
        explicit Exception(const QString& text);
    };

    struct Node
    {
        std::int32_t id = 0;
        QString unit;
        // Entries by name: 0 marks a value (the name is the value text), an id
        // greater than 0 a sub-node.
        std::map<QString, std::int32_t> right;
        // Links (name, parent id) through which the node is reached; the root
        // has exactly ("Base", -1).
        std::set<std::pair<QString, std::int32_t>> left;
    };

    SettingsMap();
    // The copy starts at its root; error state and switches start fresh.
    SettingsMap(const SettingsMap& other);
    // Copies nodes, nextId and number format; the prefix is not copied and the
    // error state and switches stay those of this map.
    SettingsMap& operator=(const SettingsMap& other);
    // A move takes everything, prefix and error state included; the source is
    // left as a fresh map.
    SettingsMap(SettingsMap&& other);
    SettingsMap& operator=(SettingsMap&& other);
    ~SettingsMap();

    // A fresh root; the error flag is reset but the collected text stays.
    void clear();

    // --- prefix stack ---
    // 'A:B' pushes two levels; missing levels are created.
    void push(const QString& name);
    void pop(int count);
    // Undoes push of the same text: pops one level more than it has ':'.
    void pop(const QString& prefix);
    void replaceTop(const QString& name);
    void setPrefix(const QString& prefix);
    void resetPrefix();
    QString currentPrefix() const;

    // Enters the key's prefix components (creating them unless readOnly),
    // leaves the last component in key and the number of entered levels in
    // count; the caller pops count afterwards. Read-only descent that misses a
    // component undoes its steps and returns false.
    bool descendKey(QString& key, int& count, bool readOnly);
    Node* findOrCreateChild(const QString& name);
    bool enterChild(const QString& name);

    // --- structure ---
    // Removes the key or block and reclaims every node no longer reachable.
    void remove(const QString& key);
    // Makes alias another name of target's node. Refused (false, map error)
    // when the node would become reachable from its own sub-tree.
    bool assign(const QString& alias, const QString& target);
    // A copy of the sub-tree at the cursor with that node as root; null on failure.
    std::unique_ptr<SettingsMap> makeSubMap() const;
    // Adds the sub-tree at other's cursor below this map's cursor.
    void merge(const SettingsMap* other);

    // --- errors ---
    void addError(const QString& message);
    // The collected messages followed by a line feed; empty when none.
    QString errorText() const;
    bool hasError() const;
    void clearError();
    // Throws at once when switched on while an error is pending.
    void setThrowOnError(bool on);

    // --- diagnostics on standard output ---
    void dumpNode(const Node& node) const;
    void dumpNodes() const;

    // --- text form ---
    // readFile, read and readBlock of a whole input clear the map first
    // (readBlock does not); readString adds below the current prefix.
    bool readFile(const QString& fileName, bool assignmentsAllowed = true);
    // Reads from the stream's current position to its end (UTF-8).
    bool read(std::FILE* stream, bool assignmentsAllowed = true);
    // Reads an already opened device to its end (UTF-8).
    bool read(QIODevice& device, bool assignmentsAllowed = true);
    bool readString(const QString& text, bool assignmentsAllowed = true);
    // Reads lines until the stream ends or, after at least minLineCount lines,
    // until no block and no comment is open.
    bool readBlock(QTextStream& stream, int minLineCount, bool assignmentsAllowed = true);
    // One line; inComment carries an open "/*" from line to line. On failure
    // the error text is "Syntax error in map: " and the line's message.
    bool parseLine(const QString& line, bool assignmentsAllowed, bool& inComment);

    // The sub-tree at the cursor: assignment section, then the body flat
    // ('A:B value') or nested ('<A>' blocks), in name or creation order.
    void toText(QString& text, bool nested, bool sorted) const;
    QString toText(bool nested, bool sorted) const;
    // The whole map, whatever the prefix.
    bool write(std::FILE* stream, bool nested, bool sorted);
    // The whole map, aligned, replacing the file only when all of it was written.
    bool writeFile(const QString& fileName, bool nested, bool sorted);
    QString collectAssignments() const;
    // Lets the values of all key lines start in one column.
    static void alignMapText(QString& text);
    void printFlat() const;
    // Counts only lines ended by a line feed.
    static int maxLeadingSpaces(const QString& text);

    // --- typed values ---
    QString valueText(const QString& key, bool& found);
    bool contains(const QString& key) const;
    QString getUnit(const QString& key);

    QString getString(const QString& key);
    bool getBool(const QString& key);
    std::int32_t getInt(const QString& key);
    std::uint32_t getUInt(const QString& key);
    std::uint32_t getULong(const QString& key);
    std::uint64_t getULongLong(const QString& key);
    double getDouble(const QString& key);

    // Echo getters: a missing key gives the default without an error; the key
    // and the result go to the debug output.
    QString getString(const QString& key, const QString& defaultValue);
    bool getBool(const QString& key, bool defaultValue);
    std::int32_t getInt(const QString& key, std::int32_t defaultValue);
    double getDouble(const QString& key, double defaultValue);

    QStringList getStringList(const QString& key);
    std::vector<QString> getStringVector(const QString& key);
    std::vector<bool> getBoolVector(const QString& key);
    std::vector<std::int32_t> getIntVector(const QString& key);
    QVector<int> getIntQVector(const QString& key);
    std::vector<std::uint32_t> getUIntVector(const QString& key);
    std::vector<std::uint64_t> getULongLongVector(const QString& key);
    std::vector<double> getDoubleVector(const QString& key);
    Vec3<double> getVec3(const QString& key);
    LengthValue getLength(const QString& key, double voxelLength);

    bool convertBool(const QString& text, const QString& key);
    std::int32_t convertInt(const QString& text, const QString& key);
    std::uint32_t convertUInt(const QString& text, const QString& key);
    std::uint32_t convertULong(const QString& text, const QString& key);
    std::uint64_t convertULongLong(const QString& text, const QString& key);
    double convertDouble(const QString& text, const QString& key);

    void put(const QString& key, const QString& value, const QString& unit = QString());
    void put(const QString& key, const char* value, const QString& unit = QString());
    void put(const QString& key, bool value, const QString& unit = QString());
    void put(const QString& key, int value, const QString& unit = QString());
    void put(const QString& key, unsigned int value, const QString& unit = QString());
    void put(const QString& key, long value, const QString& unit = QString());
    void put(const QString& key, unsigned long value, const QString& unit = QString());
    void put(const QString& key, long long value, const QString& unit = QString());
    void put(const QString& key, unsigned long long value, const QString& unit = QString());
    void put(const QString& key, double value, const QString& unit = QString());
    void put(const QString& key, const Vec3<double>& value, const QString& unit = QString());
    void put(const QString& key, const QStringList& value, const QString& unit = QString());
    void put(const QString& key, const std::vector<std::int32_t>& value, const QString& unit = QString());
    void put(const QString& key, const QVector<int>& value, const QString& unit = QString());
    void put(const QString& key, const std::vector<std::uint32_t>& value, const QString& unit = QString());
    void put(const QString& key, const std::vector<std::uint64_t>& value, const QString& unit = QString());
    void put(const QString& key, const std::vector<bool>& value, const QString& unit = QString());
    void put(const QString& key, const std::vector<double>& value, const QString& unit = QString());
    // The elements first to end - 1.
    void put(const QString& key, const std::uint32_t* values, std::uint32_t first, std::uint32_t end,
             const QString& unit = QString());
    // The elements first to end - 1, always with 6 significant digits.
    void put(const QString& key, const double* values, std::uint32_t first, std::uint32_t end,
             const QString& unit = QString());

    // --- traversal ---
    // Paths of all values below the cursor, relative to it.
    QStringList keys(bool sorted) const;
    // Names of the cursor's direct entries (a value by its text).
    QStringList childNames(bool sorted) const;
    void accept(SettingsMapVisitor& visitor) const;
    // The whole map as lines of code calling put on builtinMap.
    bool writeBuiltinCode(const QString& fileName);

    // Significant digits and format letter of double output.
    std::int32_t precision = 10;
    char numberFormat = 'g';
    // put stores values containing "//" in double quotes.
    bool quoteValues = true;

private:
    struct TextWriter;

    Node* nodeById(std::int32_t id) const;
    Node* createRoot();
    void deleteAllNodes();
    void rederiveCursor();

    // Key lookup without touching the prefix stack: the node reached by the
    // key's prefix components (null when one is missing) and the last name.
    const Node* resolvePrefix(const QString& key, QString& lastName, QStringList& path) const;
    const Node* findKeyNode(const QString& key) const;

    void unlink(const QString& name, std::int32_t parentId, std::int32_t nodeId);
    void sweep();
    bool isInSubTree(const Node* root, const Node* node) const;
    bool assignChecked(const QString& alias, const QString& target, QString& message);

    bool parseLineAt(QString line, bool assignmentsAllowed, bool& inComment, int baseDepth,
                     QString& message);
    template <typename NextLine>
    bool readLines(NextLine nextLine, bool assignmentsAllowed, int baseDepth, int minLineCount);
    bool readText(const QString& text, bool assignmentsAllowed);

    QString renderText(const Node* start, int startDepth, bool nested, bool sorted) const;

    // Appends one prefix level entered at node.
    void enterLevel(const QString& name, Node* node);
    void clearPrefixPath();
    // Any removed or replaced link may leave the recorded cursors of the
    // prefix levels stale.
    void structureChanged() { ++m_structureVersion; }

    std::map<std::int32_t, std::unique_ptr<Node>> m_nodes;
    std::int32_t m_nextId = 2;
    QStringList m_prefixPath;
    // The cursor after each prefix level, so that leaving a level costs no
    // walk from the root; trusted only while no link was removed since.
    std::vector<Node*> m_levelNodes;
    std::uint64_t m_structureVersion = 0;
    std::uint64_t m_levelVersion = 0;
    Node* m_cursor = nullptr;
    Node* m_base = nullptr;
    std::int32_t m_errorFlag = 0;
    QString m_errorMessages;
    bool m_throwOnError = false;
};

}  // namespace tessaro
