/*
 * Turns a settings map into a Python dict by way of source text. The walk's callbacks build a tree
 * whose keys and values are already Python literals, render prints it as a nested dict literal,
 * and toDict evaluates that. The stack holds the path from the root to the open block, and new
 * entries go to its last node.
 */
#include "app/scripting/SettingsMapToPythonDictVisitor.h"

#include "app/scripting/PythonValues.h"

namespace py = pybind11;

namespace tessaro {

SettingsMapToPythonDictVisitor::SettingsMapToPythonDictVisitor()
{
    auto root = std::make_shared<Node>();
    root->key = QStringLiteral("<root node>");
    m_stack.push_back(root);
}

SettingsMapToPythonDictVisitor::~SettingsMapToPythonDictVisitor() = default;

QString SettingsMapToPythonDictVisitor::keyLiteral(const QString& name)
{
    // Keys must be plain ASCII: encoding rejects anything else.
    const py::object key = toPythonText(name).attr("encode")("ascii").attr("decode")("ascii");
    return pythonLiteralText(key);
}

void SettingsMapToPythonDictVisitor::visitValue(const QString& name, const QString& value, const QString&)
{
    auto node = std::make_shared<Node>();
    node->key = keyLiteral(name);
    node->kind = 1;
    node->value = pythonLiteralText(settingsValueToPython(value));
    m_stack.back()->children.push_back(node);
}

void SettingsMapToPythonDictVisitor::enterNode(const QString& name)
{
    const QString key = keyLiteral(name);
    // The walk reports a block again around every entry inside it: reuse the
    // block made for its first entry so that all its entries gather there.
    Node& top = *m_stack.back();
    std::shared_ptr<Node> entered;
    for (auto it = top.children.rbegin(); it != top.children.rend(); ++it) {
        if ((*it)->key == key) {
            entered = *it;
            break;
        }
    }
    if (!entered) {
        entered = std::make_shared<Node>();
        entered->key = key;
        top.children.push_back(entered);
    }
    m_stack.push_back(entered);
}

void SettingsMapToPythonDictVisitor::leaveNode()
{
    // The root must stay: visitValue and enterNode use the last node, toText the first.
    if (m_stack.size() > 1)
        m_stack.pop_back();
}

QString SettingsMapToPythonDictVisitor::render(const Node& node, int level)
{
    if (node.kind == 1)
        return node.value;
    // A block without entries becomes an opening and a closing brace, which evaluates to an empty
    // dict.
    QString text = QStringLiteral("{\n");
    // At level 0 entries are indented by 2 spaces and the closing brace by 0, at level 1 by 4 and
    // 2.
    const QString indent(2 * level + 2, QLatin1Char(' '));
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        const Node& child = *node.children[i];
        text += indent + child.key + QStringLiteral(" : ") + render(child, level + 1);
        text += i + 1 < node.children.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
    }
    text += QString(2 * level, QLatin1Char(' ')) + QLatin1Char('}');
    return text;
}

QString SettingsMapToPythonDictVisitor::toText(int level) const
{
    return render(*m_stack.front(), level);
}

py::dict SettingsMapToPythonDictVisitor::toDict() const
{
    // PyEval_GetGlobals lends its reference, so the object takes one of its own.
    py::object globals;
    if (PyEval_GetFrame())
        globals = py::reinterpret_borrow<py::object>(PyEval_GetGlobals());
    else
        globals = py::dict();
    // If a key occurs twice in a block, the later value wins, as in any dict literal.
    return py::eval(toText(0).toStdString(), globals).cast<py::dict>();
}

}  // namespace tessaro
