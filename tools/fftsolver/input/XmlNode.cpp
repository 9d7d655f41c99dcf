/*
 * Builds and searches a tree of named nodes held by shared handles. parseText feeds the text to
 * QXmlStreamReader and keeps a stack of open elements, attaching each new element to the top one.
 * parse turns its refusal into a fatal input error, while parseString returns an empty handle.
 * Lookups ignore ASCII letter case and answer an empty handle with an empty result. Copying a
 * handle shares the node, so a change through one copy is seen through the others.
 */
#include "tools/fftsolver/input/XmlNode.h"

#include "tools/fftsolver/input/FatalInputError.h"

#include <QFile>
#include <QXmlStreamReader>

namespace tessaro::fft {

// The shared content behind the handles. Children enter through addChild, which stores a handle to
// a new node, so the lookups below use a child's m_node without testing it.
struct XmlNode::Node
{
    std::string name;
    std::vector<XmlNode> children;
    std::vector<std::string> texts;
    std::vector<std::pair<std::string, std::string>> attributes;

    ~Node();
};

// The descendants are released from a list rather than by nested destructor
// calls, whose depth would be the tree's. A node that another handle still
// holds keeps its children; its own destructor releases them later.
XmlNode::Node::~Node()
{
    std::vector<std::shared_ptr<Node>> pending;
    const auto release = [&pending](std::vector<XmlNode>& nodes) {
        for (XmlNode& n : nodes)
            if (n.m_node)
                pending.push_back(std::move(n.m_node));
        // The handles have been moved from and are null by now, so clearing them destroys no node
        // and starts no nested destructor.
        nodes.clear();
    };
    release(children);
    while (!pending.empty()) {
        std::shared_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        // A count of 1 means this list holds the last handle. The children move to the list first,
        // so when node goes out of scope its own destructor finds none and ends at once. With a
        // higher count the children must stay for the other holder.
        if (node.use_count() == 1)
            release(node->children);
    }
}

std::string nestingDepthMessage()
{
    return "nesting deeper than " + std::to_string(kMaxNestingDepth) + " levels";
}

namespace {

// The exit code of a deck the XML reader cannot parse.
constexpr int kXmlParseExitCode = 255;

// Folds only A to Z, independent of the locale. Other bytes, such as those of UTF-8 letters, must
// match exactly.
bool sameNameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

XmlNode XmlNode::createTopNode(const std::string& name)
{
    auto node = std::make_shared<Node>();
    node->name = name;
    return XmlNode(std::move(node));
}

XmlNode XmlNode::openFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        fatalInputError("XML Parsing error inside file '" + path + "'.\n"
                        + file.errorString().toStdString() + "\nAt line 0, column 0.",
                        kXmlParseExitCode);
    return parse(file.readAll().toStdString(), path);
}

// The document of the text, or a refusal: why (the reader's message), line
// and column; tooDeep when it nests deeper than kMaxNestingDepth.
struct XmlNode::Parsed
{
    // Stays the empty handle on a refusal, because parseText sets it only after the whole text has
    // been read.
    XmlNode document;
    bool failed = false;
    bool tooDeep = false;
    std::string why;
    qint64 line = 0, column = 0;
};

XmlNode::Parsed XmlNode::parseText(const std::string& text)
{
    Parsed out;
    XmlNode document = createTopNode(std::string());
    // The path from the document node down to the element being read. Its last entry receives new
    // children and texts.
    std::vector<XmlNode> open{document};
    QXmlStreamReader reader(QByteArray::fromStdString(text));
    // documentVersion is empty when the text has no XML declaration; this decides at the end which
    // node is returned.
    bool declared = false;
    // Takes the line and column from the reader as it stands, so it has to be called where the
    // trouble is met, before reading on.
    const auto refuse = [&](const std::string& why) {
        out.failed = true;
        out.why = why;
        out.line = reader.lineNumber();
        out.column = reader.columnNumber();
        return out;
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            declared = !reader.documentVersion().isEmpty();
            break;
        case QXmlStreamReader::StartElement: {
            // open holds the document node above the elements.
            if (open.size() > std::size_t(kMaxNestingDepth)) {
                // With 10000 elements open the stack holds 10001 handles, and the element just
                // read would be level 10001. Level 10000 itself is still accepted.
                out.tooDeep = true;
                return refuse(nestingDepthMessage());
            }
            // The element joins the tree at once, and the handle pushed below shares its node, so
            // later children and texts land in the tree. name() is the local name, without a
            // namespace prefix.
            XmlNode element = open.back().addChild(reader.name().toString().toStdString());
            for (const QXmlStreamAttribute& a : reader.attributes())
                element.m_node->attributes.emplace_back(a.name().toString().toStdString(),
                                                        a.value().toString().toStdString());
            open.push_back(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            // The reader reports an end only for an element it has started and treats a mismatched
            // tag as an error, so the document node is never popped.
            open.pop_back();
            break;
        case QXmlStreamReader::Characters: {
            const QString trimmed = reader.text().toString().trimmed();
            // Each run of characters becomes a text of its own: an element holding a, a child
            // element and c gets the texts "a" and "c". Outside the top-level element nothing is
            // stored.
            if (!trimmed.isEmpty() && open.size() > 1)
                open.back().addText(trimmed.toStdString());
            break;
        }
        default:
            break;
        }
    }
    // atEnd also turns true on an error, so the loop may have ended early with a partial tree,
    // which is dropped here.
    if (reader.hasError() || text.empty())
        return refuse(text.empty() ? std::string("The document is empty.") : reader.errorString().toStdString());
    // Without a declaration the one top-level element stands for the document.
    out.document = !declared && document.childCount() == 1 ? document.child(0) : document;
    return out;
}

XmlNode XmlNode::parse(const std::string& text, const std::string& sourceName)
{
    const Parsed parsed = parseText(text);
    if (parsed.failed)
        fatalInputError("XML Parsing error inside file '" + sourceName + "'.\n" + parsed.why + "\nAt line "
                            + std::to_string(parsed.line) + ", column " + std::to_string(parsed.column) + ".",
                        kXmlParseExitCode);
    return parsed.document;
}

XmlNode XmlNode::parseString(const std::string& text, bool& tooDeep)
{
    const Parsed parsed = parseText(text);
    // Set on every call, so the caller can tell too deep nesting from other damage; both return
    // the empty handle.
    tooDeep = parsed.tooDeep;
    return parsed.failed ? XmlNode() : parsed.document;
}

std::string XmlNode::name() const
{
    return m_node ? m_node->name : std::string();
}

int XmlNode::childCount() const
{
    return m_node ? static_cast<int>(m_node->children.size()) : 0;
}

XmlNode XmlNode::child(int i) const
{
    if (!m_node || i < 0 || i >= childCount())
        return {};
    return m_node->children[static_cast<std::size_t>(i)];
}

int XmlNode::textCount() const
{
    return m_node ? static_cast<int>(m_node->texts.size()) : 0;
}

std::string XmlNode::text(int i) const
{
    // An index out of range gives an empty text, the same as a stored empty one; textCount tells
    // them apart.
    if (!m_node || i < 0 || i >= textCount())
        return {};
    return m_node->texts[static_cast<std::size_t>(i)];
}

void XmlNode::addText(const std::string& text)
{
    if (m_node)
        m_node->texts.push_back(text);
}

// Requires a handle that refers to a node, as both callers ensure. It is const because the handle
// stays the same and only the shared node changes.
XmlNode XmlNode::addChild(const std::string& name) const
{
    XmlNode c = createTopNode(name);
    m_node->children.push_back(c);
    return c;
}

XmlNode XmlNode::childByPath(const std::string& path, bool create, char separator) const
{
    XmlNode current = *this;
    std::size_t begin = 0;
    while (!current.isEmpty() && begin < path.size()) {
        std::size_t end = path.find(separator, begin);
        if (end == std::string::npos)
            end = path.size();
        const std::string name = path.substr(begin, end - begin);
        // Steps past the separator. At the end of the path this exceeds its length and ends the
        // loop, so a trailing separator adds no level.
        begin = end + 1;
        XmlNode next;
        for (const XmlNode& c : current.m_node->children) {
            if (sameNameIgnoringCase(c.m_node->name, name)) {
                next = c;
                break;
            }
        }
        // Only missing names are created: with a present and b not, the path a:b appends b below
        // the existing a. Without create, next stays empty and ends the loop.
        if (next.isEmpty() && create)
            next = current.addChild(name);
        current = next;
    }
    return current;
}

XmlNode XmlNode::childByNameAt(const std::string& name, int i) const
{
    if (!m_node || i < 0)
        return {};
    // i counts down on matching names only, since the second test is not reached for others. With
    // children A, B and a, the name "a" and index 1 give the third child.
    for (const XmlNode& c : m_node->children)
        if (sameNameIgnoringCase(c.m_node->name, name) && i-- == 0)
            return c;
    return {};
}

XmlNode XmlNode::childByName(const std::string& name) const
{
    return childByNameAt(name, 0);
}

int XmlNode::childCountByName(const std::string& name) const
{
    if (!m_node)
        return 0;
    int count = 0;
    for (const XmlNode& c : m_node->children)
        count += sameNameIgnoringCase(c.m_node->name, name) ? 1 : 0;
    return count;
}

// A missing attribute and one with an empty value both give an empty text; hasAttribute
// distinguishes them.
std::string XmlNode::attribute(const std::string& name) const
{
    if (m_node)
        for (const auto& [key, value] : m_node->attributes)
            if (sameNameIgnoringCase(key, name))
                return value;
    return {};
}

bool XmlNode::hasAttribute(const std::string& name) const
{
    if (m_node)
        for (const auto& a : m_node->attributes)
            if (sameNameIgnoringCase(a.first, name))
                return true;
    return false;
}

}  // namespace tessaro::fft
