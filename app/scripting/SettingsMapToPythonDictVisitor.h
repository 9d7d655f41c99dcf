#pragma once

#include "app/scripting/PythonEmbed.h"
#include "core/settings/SettingsMapVisitor.h"

#include <QString>

#include <memory>
#include <vector>

namespace tessaro {

// Builds the dictionary literal of a settings map: let the map call it
// (SettingsMap::accept), then take the text or the evaluated dictionary. One
// visitor serves one conversion.
class SettingsMapToPythonDictVisitor : public SettingsMapVisitor
{
public:
    struct Node
    {
        QString key;
        // 0 a block, 1 a value.
        unsigned char kind = 0;
        QString value;
        std::vector<std::shared_ptr<Node>> children;
    };

    SettingsMapToPythonDictVisitor();
    ~SettingsMapToPythonDictVisitor() override;

    // Both throw std::runtime_error when a value cannot be typed; a key that
    // is not plain ASCII raises the interpreter's UnicodeEncodeError.
    void visitValue(const QString& name, const QString& value, const QString& unit) override;
    void enterNode(const QString& name) override;
    void leaveNode() override;

    QString toText(int level) const;
    // The text evaluated in the calling script's globals (a fresh namespace
    // outside a script).
    pybind11::dict toDict() const;

private:
    static QString keyLiteral(const QString& name);
    static QString render(const Node& node, int level);

    std::vector<std::shared_ptr<Node>> m_stack;
};

}  // namespace tessaro
