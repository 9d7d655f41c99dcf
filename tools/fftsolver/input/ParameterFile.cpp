#include "tools/fftsolver/input/ParameterFile.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/TextConversions.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

namespace tessaro::fft {

ParameterFile parseKeyValueDeck(const std::string& text, const std::string& sourceName)
{
    XmlNode top = XmlNode::createTopNode("kestrane");
    std::istringstream in(text);
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find('#') != std::string::npos)
            continue;
        const std::vector<std::string> keyValue = splitKeyValue(line, " \t");
        if (keyValue.size() != 2)
            continue;
        const std::string& key = keyValue[0];
        const std::size_t levels = std::size_t(std::count(key.begin(), key.end(), ':')) + 1;
        if (levels > std::size_t(kMaxNestingDepth)) {
            // The key itself may run to megabytes: its start is enough to find it.
            const std::string shown = key.size() > 40 ? key.substr(0, 40) + "..." : key;
            fatalInputError("The deck " + sourceName + " cannot be read: line " + std::to_string(lineNumber)
                            + ": the key " + shown + " has " + std::to_string(levels) + " levels, "
                            + nestingDepthMessage());
        }
        top.childByPath(keyValue[0], true, ':').addText(keyValue[1]);
    }
    return top;
}

ParameterFile openParameterFile(const std::string& path, const std::string& rootTag)
{
    const std::string extension = extensionOf(path);
    if (extension == "xml") {
        const XmlNode document = XmlNode::openFile(path);
        const XmlNode root = document.childByPath(rootTag, false, '/');
        return root.isEmpty() ? document : root;
    }
    if (extension == "pde") {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            fatalInputError(path + " can not be opened");
        std::ostringstream text;
        text << in.rdbuf();
        return parseKeyValueDeck(text.str(), path);
    }
    fatalInputError("The deck " + path + " is neither a \".pde\" nor an \".xml\" file");
}

std::string readParameter(const ParameterFile& root, const std::string& path, bool optional,
                          const std::string& defaultText, const std::string& valueName,
                          const std::string& valuesName)
{
    const XmlNode node = root.childByPath(path, false, '/');
    if (node.isEmpty()) {
        if (optional)
            return defaultText;
        std::cerr << "Problem reading the parameter " << path << std::endl;
        return {};
    }
    if (node.childCount() == 0)
        return node.text(0);
    std::string text;
    for (int i = 0; i < node.childCount(); ++i) {
        const XmlNode c = node.child(i);
        if ((c.name() == valueName || c.name() == valuesName) && c.textCount() > 0)
            text = c.text(0);
    }
    return text;
}

}  // namespace tessaro::fft
