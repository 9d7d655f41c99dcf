#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tessaro::fft {

// Deeper decks and headers are refused: nothing this system writes comes
// near it (decks nest four levels), and the limit is the settings map's.
inline constexpr int kMaxNestingDepth = 10000;

// The refusal of deeper nesting, as the settings map words it.
std::string nestingDepthMessage();

// A shared handle to one element of a parsed parameter tree: a name, ordered
// child elements and ordered texts (trimmed, blank runs between elements
// dropped). The tree lives as long as a handle refers to it. The empty handle
// refers to no node and answers every query with nothing. Releasing the last
// handle of a tree of any depth takes constant stack.
class XmlNode
{
public:
    XmlNode() = default;

    // A new tree of one node.
    static XmlNode createTopNode(const std::string& name);
    // The document: an unnamed node above the top-level elements when the
    // text starts with an XML declaration, otherwise its one top-level
    // element. Throws FatalInputError (exit code 255) with the reader's message, line
    // and column when the file cannot be read, is not well-formed XML or
    // nests elements deeper than kMaxNestingDepth.
    static XmlNode openFile(const std::string& path);
    static XmlNode parse(const std::string& text, const std::string& sourceName);
    // As parse, for a text that may be damaged (a data file's header): the
    // empty handle when it is not well-formed XML or is empty; tooDeep tells
    // when it nests deeper than kMaxNestingDepth.
    static XmlNode parseString(const std::string& text, bool& tooDeep);

    bool isEmpty() const { return !m_node; }
    std::string name() const;
    int childCount() const;
    XmlNode child(int i) const;
    int textCount() const;
    std::string text(int i) const;
    void addText(const std::string& text);

    // Children and attributes by name, compared without regard to ASCII
    // letter case; attribute values as they stand, a missing one empty.
    XmlNode childByName(const std::string& name) const;
    XmlNode childByNameAt(const std::string& name, int i) const;
    int childCountByName(const std::string& name) const;
    std::string attribute(const std::string& name) const;
    bool hasAttribute(const std::string& name) const;

    // Follows the names separated by the separator from this node, taking the
    // first child of each name, compared without regard to ASCII letter case.
    // Missing nodes are appended when create is set; otherwise a missing one
    // gives the empty handle. An empty path gives this node.
    XmlNode childByPath(const std::string& path, bool create, char separator) const;

private:
    struct Node;
    struct Parsed;
    static Parsed parseText(const std::string& text);
    explicit XmlNode(std::shared_ptr<Node> node)
        : m_node(std::move(node))
    {
    }
    XmlNode addChild(const std::string& name) const;

    std::shared_ptr<Node> m_node;
};

}  // namespace tessaro::fft
