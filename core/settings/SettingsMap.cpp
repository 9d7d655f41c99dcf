/*
 * Keeps named settings in a graph of nodes that m_nodes owns by id. A node's right entries lead
 * from names to child ids, with 0 for a plain value, and its left entries lead back to each
 * parent, so a node can be reached under several names and lives as long as one link remains. A
 * prefix stack with a cursor selects the node that relative keys start from; methods that follow a
 * key with colons move the cursor down and pop it back afterwards. Removal and aliasing first
 * change links and then sweep away nodes without any.
 */
#include "core/settings/SettingsMap.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <vector>

namespace tessaro {

namespace {

const QString& baseName()
{
    static const QString name = QStringLiteral("Base");
    return name;
}

}  // namespace

SettingsMap::Exception::Exception(const QString& text)
    : std::logic_error(text.toUtf8().toStdString())
{
}

SettingsMap::SettingsMap()
{
    m_base = m_cursor = createRoot();
}

// The root is made first so that the object is complete before the assignment replaces its nodes.
SettingsMap::SettingsMap(const SettingsMap& other)
{
    m_base = m_cursor = createRoot();
    *this = other;
}

// Nodes are copied under their ids, so the links, which are ids and not pointers, hold in the copy
// without change. The copy starts with an empty prefix and its cursor at the root, whatever prefix
// the other map has.
SettingsMap& SettingsMap::operator=(const SettingsMap& other)
{
    if (this == &other)
        return *this;
    deleteAllNodes();
    clearPrefixPath();
    m_nextId = other.m_nextId;
    precision = other.precision;
    numberFormat = other.numberFormat;
    for (const auto& [id, node] : other.m_nodes)
        m_nodes[id] = std::make_unique<Node>(*node);
    for (const auto& [id, node] : m_nodes) {
        // The parent id -1 marks the root. A child that happens to be named Base has a real parent
        // id and is not mistaken for it.
        if (node->left.count({baseName(), -1}) != 0) {
            m_base = node.get();
            break;
        }
    }
    Q_ASSERT(m_base != nullptr);  // every map keeps its root
    if (m_base == nullptr) {
        m_nodes.clear();
        m_base = createRoot();
    }
    m_cursor = m_base;
    return *this;
}

SettingsMap::SettingsMap(SettingsMap&& other)
{
    *this = std::move(other);
}

// Takes over the nodes together with prefix, cursor and versions, which describe those very nodes
// and must travel with them.
SettingsMap& SettingsMap::operator=(SettingsMap&& other)
{
    if (this == &other)
        return *this;
    // The nodes stay where they are in memory, so cursor and base stay valid.
    m_nodes = std::move(other.m_nodes);
    m_nextId = other.m_nextId;
    m_prefixPath = std::move(other.m_prefixPath);
    m_levelNodes = std::move(other.m_levelNodes);
    m_structureVersion = other.m_structureVersion;
    m_levelVersion = other.m_levelVersion;
    m_cursor = other.m_cursor;
    m_base = other.m_base;
    precision = other.precision;
    numberFormat = other.numberFormat;
    m_errorFlag = other.m_errorFlag;
    m_errorMessages = std::move(other.m_errorMessages);
    m_throwOnError = other.m_throwOnError;
    quoteValues = other.quoteValues;

    other.m_nodes.clear();
    other.clearPrefixPath();
    // The emptied source gets a new root, so it can be used again like a new map.
    other.m_base = other.m_cursor = other.createRoot();
    other.m_errorFlag = 0;
    other.m_errorMessages.clear();
    return *this;
}

SettingsMap::~SettingsMap() = default;

// The link to parent -1 keeps the root from looking unreferenced, since sweep() drops nodes
// without left links. The root has id 1, and the next node gets 2; 0 stays reserved for value
// entries. Callers have to store the returned pointer as base and cursor.
SettingsMap::Node* SettingsMap::createRoot()
{
    auto root = std::make_unique<Node>();
    root->id = 1;
    root->left.insert({baseName(), -1});
    Node* raw = root.get();
    m_nodes[1] = std::move(root);
    m_nextId = 2;
    return raw;
}

// Leaves the map without a root and with null pointers. Each caller has to supply a new root or
// base before the map is used again.
void SettingsMap::deleteAllNodes()
{
    m_nodes.clear();
    m_base = m_cursor = nullptr;
    structureChanged();
}

void SettingsMap::clear()
{
    deleteAllNodes();
    clearPrefixPath();
    m_base = m_cursor = createRoot();
    m_errorFlag = 0;
}

// An id without a node gives null, which includes the 0 of value entries.
SettingsMap::Node* SettingsMap::nodeById(std::int32_t id) const
{
    const auto it = m_nodes.find(id);
    return it == m_nodes.end() ? nullptr : it->second.get();
}

// --- prefix stack ---

void SettingsMap::push(const QString& name)
{
    if (name.isEmpty())
        return;
    QString last = name;
    int count = 0;
    descendKey(last, count, false);  // the entered levels stay on the stack
    enterLevel(last, findOrCreateChild(last));
}

// The node cache m_levelNodes grows only while it matches the stack in version and length. A stale
// cache is left alone, and a later pop() rebuilds it.
void SettingsMap::enterLevel(const QString& name, Node* node)
{
    if (m_levelVersion == m_structureVersion && m_levelNodes.size() == std::size_t(m_prefixPath.size()))
        m_levelNodes.push_back(node);
    m_prefixPath.append(name);
    m_cursor = node;
}

// An empty cache fits an empty path, so it is marked current. The cursor is not moved; callers set
// it themselves.
void SettingsMap::clearPrefixPath()
{
    m_prefixPath.clear();
    m_levelNodes.clear();
    m_levelVersion = m_structureVersion;
}

// Levels are dropped by name first. If the cache was current, the cursor comes straight from it;
// otherwise the stored nodes may be gone, and the cursor is found again by walking the names from
// the root.
void SettingsMap::pop(int count)
{
    if (count <= 0)
        return;
    const std::size_t before = std::size_t(m_prefixPath.size());
    for (int i = 0; i < count; ++i) {
        if (m_prefixPath.isEmpty()) {
            std::fputs("SettingsMap::pop() error: cannot pop empty prefix\n", stderr);
            break;
        }
        m_prefixPath.removeLast();
    }
    if (m_levelVersion == m_structureVersion && m_levelNodes.size() == before) {
        m_levelNodes.resize(std::size_t(m_prefixPath.size()));
        m_cursor = m_levelNodes.empty() ? m_base : m_levelNodes.back();
    } else {
        rederiveCursor();
    }
}

// Undoes the push of a prefix by its number of parts: "a:b:c" has two colons and takes off three
// levels.
void SettingsMap::pop(const QString& prefix)
{
    pop(static_cast<int>(prefix.count(QLatin1Char(':'))) + 1);
}

// The new name may contain colons, so the stack can be deeper afterwards.
void SettingsMap::replaceTop(const QString& name)
{
    pop(1);
    push(name);
}

// The prefix counts from the root, not from the current level, and levels that do not exist are
// created.
void SettingsMap::setPrefix(const QString& prefix)
{
    m_cursor = m_base;
    clearPrefixPath();
    push(prefix);
}

void SettingsMap::resetPrefix()
{
    m_cursor = m_base;
    clearPrefixPath();
}

QString SettingsMap::currentPrefix() const
{
    return m_prefixPath.join(QLatin1Char(':'));
}

// A name that is no longer found leaves the cursor where it is and stores that node again, so
// m_levelNodes always gets as many entries as the path has names, which pop() relies on.
void SettingsMap::rederiveCursor()
{
    m_cursor = m_base;
    m_levelNodes.clear();
    for (const QString& name : m_prefixPath) {
        const auto it = m_cursor->right.find(name);
        if (it != m_cursor->right.end() && it->second != 0)
            m_cursor = nodeById(it->second);
        m_levelNodes.push_back(m_cursor);
    }
    m_levelVersion = m_structureVersion;
}

// Enters all parts of the key but the last, which is left in key; "a:b:c" becomes "c" with count
// 2. The caller has to pop(count) unless the levels are meant to stay. With readOnly nothing is
// created: at a missing part the levels already entered are popped, key stays as it was and the
// result is false. Otherwise missing levels are created and empty parts skipped without being
// counted.
bool SettingsMap::descendKey(QString& key, int& count, bool readOnly)
{
    count = 0;
    if (!key.contains(QLatin1Char(':')))
        return true;
    const QStringList parts = key.split(QLatin1Char(':'));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString& part = parts[i];
        if (readOnly) {
            if (!enterChild(part)) {
                pop(count);
                count = 0;
                return false;
            }
        } else {
            if (part.isEmpty())
                continue;
            enterLevel(part, findOrCreateChild(part));
        }
        ++count;
    }
    key = parts.last();
    return true;
}

// Works on the children of the cursor. The new node is linked both ways, by id in the parent and
// by name and parent id in the child, because unlink() and sweep() judge a node by its back links.
SettingsMap::Node* SettingsMap::findOrCreateChild(const QString& name)
{
    const auto it = m_cursor->right.find(name);
    if (it != m_cursor->right.end() && it->second != 0)
        return nodeById(it->second);
    auto node = std::make_unique<Node>();
    node->id = m_nextId++;
    node->left.insert({name, m_cursor->id});
    m_cursor->right[name] = node->id;  // replaces a value entry of the same name
    Node* raw = node.get();
    m_nodes[raw->id] = std::move(node);
    return raw;
}

// An entry with id 0 is a value without a node and cannot be entered.
bool SettingsMap::enterChild(const QString& name)
{
    const auto it = m_cursor->right.find(name);
    if (it == m_cursor->right.end() || it->second == 0)
        return false;
    enterLevel(name, nodeById(it->second));
    return true;
}

// Does the walk of descendKey() without touching the cursor, so const methods can use it. It
// returns the node that should hold lastName, without checking that such an entry exists, and path
// receives the full prefix. On null, lastName is not set and path covers only the parts found.
const SettingsMap::Node* SettingsMap::resolvePrefix(const QString& key, QString& lastName,
                                                    QStringList& path) const
{
    path = m_prefixPath;
    const Node* node = m_cursor;
    if (!key.contains(QLatin1Char(':'))) {
        lastName = key;
        return node;
    }
    const QStringList parts = key.split(QLatin1Char(':'));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const auto it = node->right.find(parts[i]);
        if (it == node->right.end() || it->second == 0)
            return nullptr;
        node = nodeById(it->second);
        path.append(parts[i]);
    }
    lastName = parts.last();
    return node;
}

// Null stands both for a missing key and for a plain value, which has no node.
const SettingsMap::Node* SettingsMap::findKeyNode(const QString& key) const
{
    QString last;
    QStringList path;
    const Node* parent = resolvePrefix(key, last, path);
    if (parent == nullptr)
        return nullptr;
    const auto it = parent->right.find(last);
    if (it == parent->right.end() || it->second == 0)
        return nullptr;
    return nodeById(it->second);
}

// --- structure ---

void SettingsMap::unlink(const QString& name, std::int32_t parentId, std::int32_t nodeId)
{
    structureChanged();
    // A work list, not recursion: a sub-tree may be thousands of levels deep.
    struct Link
    {
        QString name;
        std::int32_t parentId;
        std::int32_t nodeId;
    };
    std::vector<Link> todo{{name, parentId, nodeId}};
    while (!todo.empty()) {
        // The link is taken out before new ones are pushed, as push_back() may move the vector's
        // contents.
        const Link link = std::move(todo.back());
        todo.pop_back();
        Node* node = nodeById(link.nodeId);
        if (node == nullptr)
            continue;
        // The left entry is the pair of name and parent, so a node linked twice from one parent
        // under two names loses only the one given here.
        node->left.erase({link.name, link.parentId});
        if (!node->left.empty())
            continue;  // still reached through another link: keeps its sub-tree
        for (const auto& [entryName, entryId] : node->right) {
            if (entryId != 0)
                todo.push_back({entryName, node->id, entryId});
        }
    }
}

// Removes the nodes that unlink() left without back links. Raw pointers to them end here, so the
// links of a whole sub-tree have to be settled before the call.
void SettingsMap::sweep()
{
    for (auto it = m_nodes.begin(); it != m_nodes.end();) {
        if (it->second->left.empty()) {
            it = m_nodes.erase(it);
            structureChanged();
        } else {
            ++it;
        }
    }
}

// The key is followed read-only, so removing something unknown does not create the levels on the
// way to it.
void SettingsMap::remove(const QString& key)
{
    QString name = key;
    int count = 0;
    if (!descendKey(name, count, true))
        return;
    const auto it = m_cursor->right.find(name);
    if (it != m_cursor->right.end()) {
        const std::int32_t id = it->second;
        // The entry goes before unlink() runs, which cleans up only the child's side of the link.
        m_cursor->right.erase(it);
        // A value entry (id 0) has no node to reclaim: dropping it is all.
        if (id != 0) {
            unlink(name, m_cursor->id, id);
            sweep();
        }
    }
    pop(count);
}

// The root counts as part of its own sub-tree. Nodes already seen are skipped, because aliases let
// one node be reached along several paths.
bool SettingsMap::isInSubTree(const Node* root, const Node* node) const
{
    std::set<std::int32_t> seen;
    std::vector<const Node*> todo{root};
    while (!todo.empty()) {
        const Node* current = todo.back();
        todo.pop_back();
        if (current == node)
            return true;
        if (!seen.insert(current->id).second)
            continue;
        for (const auto& entry : current->right) {
            if (entry.second != 0) {
                if (const Node* child = nodeById(entry.second))
                    todo.push_back(child);
            }
        }
    }
    return false;
}

// Makes alias a second name for the target's node, creating the target and the levels above the
// alias where needed. Both keys start from the same prefix, so the levels entered for the target
// are popped before the alias is followed. Assigning "A:B" to "A" is refused, since the parent of
// B would be the target itself. Assigning "A" to "A:B" works: B gets the link from the top, then
// the old A goes.
bool SettingsMap::assignChecked(const QString& alias, const QString& target, QString& message)
{
    QString targetName = target;
    int targetCount = 0;
    descendKey(targetName, targetCount, false);
    Node* targetNode = findOrCreateChild(targetName);
    pop(targetCount);

    QString aliasName = alias;
    int aliasCount = 0;
    descendKey(aliasName, aliasCount, false);
    Node* parent = m_cursor;

    // A parent inside the target's sub-tree would make the target its own
    // descendant, and every walk over the map would never end.
    if (isInSubTree(targetNode, parent)) {
        pop(aliasCount);
        message = QStringLiteral("Assignment of '") + alias + QStringLiteral("' to '") + target
                  + QStringLiteral("' refused: the node would be reachable from its own sub-tree.");
        return false;
    }

    const auto it = parent->right.find(aliasName);
    // The alias already leads there. Going on would unlink the very link that was just confirmed.
    if (it != parent->right.end() && it->second == targetNode->id) {
        pop(aliasCount);
        return true;
    }
    const std::int32_t oldId = it == parent->right.end() ? 0 : it->second;
    if (oldId == 0)
        ++m_nextId;  // the node that find-or-create would have made and dropped again

    // Link the target before the old alias node goes, so that a target inside
    // that node's sub-tree keeps a link and survives the sweep.
    parent->right[aliasName] = targetNode->id;
    targetNode->left.insert({aliasName, parent->id});
    if (oldId != 0) {
        unlink(aliasName, parent->id, oldId);
        sweep();
    }
    pop(aliasCount);
    return true;
}

// Turns a refusal into a recorded error. With throwing switched on, addError() throws and the
// false is not returned.
bool SettingsMap::assign(const QString& alias, const QString& target)
{
    QString message;
    if (assignChecked(alias, target, message))
        return true;
    addError(message);
    return false;
}

// Copies the nodes reachable from the cursor into a new map in which the cursor's node is the
// root. This map stays as it is.
std::unique_ptr<SettingsMap> SettingsMap::makeSubMap() const
{
    std::set<std::int32_t> ids;
    std::vector<const Node*> todo{m_cursor};
    while (!todo.empty()) {
        const Node* node = todo.back();
        todo.pop_back();
        if (!ids.insert(node->id).second)
            continue;
        for (const auto& entry : node->right) {
            if (entry.second != 0) {
                if (const Node* child = nodeById(entry.second))
                    todo.push_back(child);
            }
        }
    }

    auto sub = std::make_unique<SettingsMap>();
    sub->deleteAllNodes();
    // Copied nodes keep their ids, so the new map has to continue counting from the same number to
    // avoid giving one out twice.
    sub->m_nextId = m_nextId;
    for (const std::int32_t id : ids) {
        auto copy = std::make_unique<Node>(*nodeById(id));
        for (auto link = copy->left.begin(); link != copy->left.end();) {
            // Parents outside the copied set do not exist in the new map. The -1 of the old root
            // is not in the set either, so that mark goes too and is set again below.
            if (ids.count(link->second) == 0)
                link = copy->left.erase(link);
            else
                ++link;
        }
        sub->m_nodes[id] = std::move(copy);
    }
    for (const auto& [id, node] : sub->m_nodes) {
        // assign() refuses cycles, so the start node has no parent among the copied ones, whereas
        // the others were reached through one. The node left without links is therefore the new
        // root.
        if (node->left.empty()) {
            node->left.insert({baseName(), -1});
            sub->m_base = sub->m_cursor = node.get();
            break;
        }
    }
    if (sub->m_base == nullptr) {
        std::fputs("SettingsMap::makeSubMap() error: no base node for new map found\n", stderr);
        dumpNodes();
        return nullptr;
    }
    return sub;
}

// Goes through the text form: the other map is written out completely before this one starts to
// read. Null changes nothing.
void SettingsMap::merge(const SettingsMap* other)
{
    if (other == nullptr)
        return;
    QString text;
    other->toText(text, false, false);
    readString(text, true);  // a failure leaves its message in the error text
}

// --- errors ---

void SettingsMap::addError(const QString& message)
{
    if (!m_errorMessages.isEmpty())
        m_errorMessages += QLatin1Char('\n');
    m_errorMessages += message;
    m_errorFlag = 1;
    // The exception carries all messages collected so far, not just the new one, and the message
    // is stored before it is thrown.
    if (m_throwOnError)
        throw Exception(m_errorMessages);
}

QString SettingsMap::errorText() const
{
    return m_errorMessages.isEmpty() ? QString() : m_errorMessages + QLatin1Char('\n');
}

bool SettingsMap::hasError() const
{
    return m_errorFlag != 0;
}

void SettingsMap::clearError()
{
    m_errorFlag = 0;
    m_errorMessages.clear();
}

// Switching this on with an error pending throws at once, so earlier failures are not passed over.
// The setting is already in force by then.
void SettingsMap::setThrowOnError(bool on)
{
    m_throwOnError = on;
    if (on && m_errorFlag != 0)
        throw Exception(m_errorMessages);
}

// --- diagnostics ---

void SettingsMap::dumpNode(const Node& node) const
{
    std::printf("node id = %d\n", node.id);
    std::printf("  left:\n");
    for (const auto& [name, parentId] : node.left)
        std::printf("   %s %d\n", name.toUtf8().constData(), parentId);
    std::printf("  right:\n");
    for (const auto& [name, id] : node.right)
        std::printf("    %s %d\n", name.toUtf8().constData(), id);
    std::printf("  unit: %s\n", node.unit.toUtf8().constData());
    // Flushed so that the dump appears promptly even if stdout is buffered, for instance before
    // the message of a later failure.
    std::fflush(stdout);
}

void SettingsMap::dumpNodes() const
{
    for (const auto& [id, node] : m_nodes) {
        std::printf("node %d:\n", id);
        dumpNode(*node);
    }
}

}  // namespace tessaro
