/*
 * Turns a solver deck into a tree of XmlNode handles and reads single parameters from it.
 * openParameterFile picks the reader by the file's extension: XML goes through XmlNode::openFile,
 * key/value text through parseKeyValueDeck, so readParameter works on one kind of tree whichever
 * form the deck had. Handles share their nodes, so what parseKeyValueDeck adds through a block's
 * handle appears in the tree it returns. Refusals go through fatalInputError, while a missing
 * required parameter is only reported on standard error.
 */
#include "tools/fftsolver/input/ParameterFile.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/TextConversions.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>

namespace tessaro::fft {

ParameterFile parseKeyValueDeck(const std::string& text, const std::string& sourceName)
{
    XmlNode top = XmlNode::createTopNode("kestrane");
    std::istringstream in(text);
    int lineNumber = 0;
    // The open "<name>" blocks of the block form, outermost first, each with
    // its node, so that a key line costs no more than its own length.
    struct Block
    {
        std::string name;
        XmlNode node;
        std::size_t levels;  // its own and those of the blocks around it
    };
    std::vector<Block> blocks;
    const auto sameName = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    const auto refuseDepth = [&](const std::string& key, std::size_t levels) {
        // The key itself may run to megabytes: its start is enough to find it.
        const std::string shown = key.size() > 40 ? key.substr(0, 40) + "..." : key;
        fatalInputError("The deck " + sourceName + " cannot be read: line " + std::to_string(lineNumber)
                        + ": the key " + shown + " has " + std::to_string(levels) + " levels, "
                        + nestingDepthMessage());
    };
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        // getline cuts at '\n' alone. A '\r' left from a Windows line end would stick to a key
        // without a value, and a block line would then no longer end in '>'.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A '#' anywhere drops the whole line, including a key and value in front of it.
        if (line.find('#') != std::string::npos)
            continue;
        const std::vector<std::string> keyValue = splitKeyValue(line, " \t");
        if (keyValue.size() != 2)
            continue;
        const std::string& key = keyValue[0];
        // A settings map written in block form: "<name>" opens a block whose
        // keys read as "name:key", "</name>" closes it.
        if (keyValue[1].empty() && key.size() > 2 && key.front() == '<' && key.back() == '>') {
            if (key[1] != '/') {
                const std::string name = key.substr(1, key.size() - 2);
                const XmlNode parent = blocks.empty() ? top : blocks.back().node;
                // Inside a block of one level, a block named a:b counts 1 + 1 + 1 = 3 levels.
                const std::size_t levels = (blocks.empty() ? 0 : blocks.back().levels)
                                           + std::size_t(std::count(name.begin(), name.end(), ':')) + 1;
                // No key inside could be read.
                if (levels >= std::size_t(kMaxNestingDepth))
                    refuseDepth(name, levels + 1);
                // childByPath returns an existing node of that name, so a block opened a second
                // time adds to the first one.
                blocks.push_back({name, parent.childByPath(name, true, ':'), levels});
            } else if (!blocks.empty() && sameName(blocks.back().name, key.substr(2, key.size() - 3))) {
                // Only the innermost block can be closed; a closing line with another name changes
                // nothing. Letter case is ignored, as in childByPath.
                blocks.pop_back();
            }
            continue;
        }
        const std::size_t inner = std::size_t(std::count(key.begin(), key.end(), ':')) + 1;
        const std::size_t outer = blocks.empty() ? 0 : blocks.back().levels;
        // Tested before childByPath, so a refused key adds no nodes. The key a:b in a block of two
        // levels counts 2 + 2 = 4.
        if (outer + inner > std::size_t(kMaxNestingDepth))
            refuseDepth(key, outer + inner);
        const XmlNode parent = blocks.empty() ? top : blocks.back().node;
        // A repeated key reaches the same node and appends another text, so text(0) stays the
        // first value. A key without a value stores an empty text, which counts as that first one.
        parent.childByPath(key, true, ':').addText(keyValue[1]);
    }
    return top;
}

ParameterFile openParameterFile(const std::string& path, const std::string& rootTag)
{
    const std::string extension = extensionOf(path);
    if (extension == "xml") {
        const XmlNode document = XmlNode::openFile(path);
        // With an XML declaration the document is an unnamed node and rootTag is looked up below
        // it. Without one the document usually is the top-level element itself, the lookup among
        // its children finds nothing, and the document is returned.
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
    // The loop runs to the end, so the last match wins. An element without text does not replace
    // an earlier value. Names must match exactly here, unlike the path lookup above, which ignores
    // letter case.
    for (int i = 0; i < node.childCount(); ++i) {
        const XmlNode c = node.child(i);
        if ((c.name() == valueName || c.name() == valuesName) && c.textCount() > 0)
            text = c.text(0);
    }
    return text;
}

}  // namespace tessaro::fft
