#include "tools/fftsolver/input/ParameterFile.h"

#include <iostream>

namespace tessaro::fft {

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
