#include "tools/fftsolver/input/XmlNode.h"

#include "tools/fftsolver/input/FatalInputError.h"

#include <QFile>
#include <QXmlStreamReader>

namespace tessaro::fft {

struct XmlNode::Node
{
    std::string name;
    std::vector<XmlNode> children;
    std::vector<std::string> texts;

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
        nodes.clear();
    };
    release(children);
    while (!pending.empty()) {
        std::shared_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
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

XmlNode XmlNode::parse(const std::string& text, const std::string& sourceName)
{
    XmlNode document = createTopNode(std::string());
    std::vector<XmlNode> open{document};
    QXmlStreamReader reader(QByteArray::fromStdString(text));
    bool declared = false;
    const auto refuse = [&](const std::string& why) {
        fatalInputError("XML Parsing error inside file '" + sourceName + "'.\n" + why + "\nAt line "
                            + std::to_string(reader.lineNumber()) + ", column "
                            + std::to_string(reader.columnNumber()) + ".",
                        kXmlParseExitCode);
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            declared = !reader.documentVersion().isEmpty();
            break;
        case QXmlStreamReader::StartElement:
            // open holds the document node above the elements.
            if (open.size() > std::size_t(kMaxNestingDepth))
                refuse(nestingDepthMessage());
            open.push_back(open.back().addChild(reader.name().toString().toStdString()));
            break;
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters: {
            const QString trimmed = reader.text().toString().trimmed();
            if (!trimmed.isEmpty() && open.size() > 1)
                open.back().addText(trimmed.toStdString());
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError() || text.empty())
        refuse(text.empty() ? std::string("The document is empty.") : reader.errorString().toStdString());
    // Without a declaration the one top-level element stands for the document.
    if (!declared && document.childCount() == 1)
        return document.child(0);
    return document;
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
    if (!m_node || i < 0 || i >= textCount())
        return {};
    return m_node->texts[static_cast<std::size_t>(i)];
}

void XmlNode::addText(const std::string& text)
{
    if (m_node)
        m_node->texts.push_back(text);
}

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
        begin = end + 1;
        XmlNode next;
        for (const XmlNode& c : current.m_node->children) {
            if (sameNameIgnoringCase(c.m_node->name, name)) {
                next = c;
                break;
            }
        }
        if (next.isEmpty() && create)
            next = current.addChild(name);
        current = next;
    }
    return current;
}

}  // namespace tessaro::fft
