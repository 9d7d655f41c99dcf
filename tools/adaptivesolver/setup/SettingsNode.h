#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace tessaro::Ramix {

// A tree of named text values: the deck, the solver settings tree, the
// record of used settings, the log map and the key/value result files.
// Names need not be unique; every lookup takes the first child of a name.
// Children are separate heap objects, so a reference to a child or to its
// value stays valid while siblings are added.
class SettingsNode {
public:
    using Children = std::vector<std::unique_ptr<SettingsNode>>;

    SettingsNode() = default;
    // Reads a key/value or tagged file (told apart by its first 200
    // characters) into the children of an unnamed node; closes the file.
    explicit SettingsNode(std::ifstream& file);
    SettingsNode(std::string name, const std::string& content);

    SettingsNode(const SettingsNode&) = delete;
    SettingsNode& operator=(const SettingsNode&) = delete;

    const std::string& name() const { return name_; }
    const std::string& nodeValue() const { return value_; }
    const Children& children() const { return children_; }

    // The first child of the name, else the shared empty node.
    const SettingsNode& child(const std::string& name) const;
    SettingsNode& ensureChild(const std::string& name);
    std::string& valueRef(const std::string& name) { return ensureChild(name).value_; }
    // A child that exists with an empty value gives the empty text.
    std::string value(const std::string& name, const std::string& defaultValue) const;
    bool hasChild(const std::string& name) const { return findChild(name) != children_.end(); }
    Children::const_iterator findChild(const std::string& name) const;

    SettingsNode& addChild(const std::string& name, const std::string& content);

    // Without "<" the content becomes the value; otherwise its elements
    // become the children (the value stays as it was).
    void setContent(const std::string& content);
    void parseTagged(std::string text);

    void writeTagged(std::ostream& out, const std::string& indent) const;
    void writeKeyValue(std::ostream& out) const;

    // The node's value of the key; the default is the value recorded for
    // the key in the record of used settings.
    static std::string valueOf(const SettingsNode& node, const std::string& key);

    static const SettingsNode& emptyNode();

    // Hands the entries of the numbered list `list` under the node to read,
    // in number order: the count is the value of list + "s" (default "0";
    // text that is not a number counts 0), the entries are the children
    // list + "1" to list + count, and a missing one arrives as the empty
    // node. read may take the entry's name as well, to name it in messages.
    template <typename Read>
    static void forEachListEntry(const SettingsNode& node, const std::string& list, Read&& read)
    {
        const std::uint64_t count = listCount(node, list);
        for (std::uint64_t i = 1; i <= count; ++i) {
            const std::string name = list + std::to_string(i);
            if constexpr (std::is_invocable_v<Read&, const SettingsNode&, const std::string&>) {
                read(node.child(name), name);
            } else {
                read(node.child(name));
            }
        }
    }
    static std::uint64_t listCount(const SettingsNode& node, const std::string& list);

private:
    void readKeyValue(const std::string& text);

    std::string name_;
    std::string value_;
    Children children_;
};

std::string toString(const SettingsNode& node);

// True when the first blank-delimited word is exactly "true" or "1".
bool parseBool(const std::string& text);
std::string boolText(bool value);

// Sets one key of a key/value file and rewrites the file in the 40-column
// layout. The new text goes to a temporary file renamed over the old one:
// a failed write keeps the old file and warns, since the values it would
// have carried are results the desktop application reads back.
void updateKeyValueFile(const std::string& path, const std::string& key, const std::string& value);

// The process-wide record of the settings the set-up used; later readers
// of the same key take their defaults from it.
SettingsNode& usedSettings();
void recordSetting(const std::string& key, const std::string& value);
std::string recordedSetting(const std::string& key);
std::string readSetting(const SettingsNode& node, const std::string& key, const std::string& defaultValue);

}  // namespace tessaro::Ramix
