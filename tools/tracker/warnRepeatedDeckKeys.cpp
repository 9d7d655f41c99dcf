#include "tools/tracker/warnRepeatedDeckKeys.h"

#include "core/TSUtilityLib/Logger.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::tracker {

namespace {

// The line without its comments; inComment carries an open "/*" over lines.
std::string withoutComments(std::string line, bool& inComment)
{
    for (;;) {
        const std::size_t open = line.find("/*");
        const std::size_t close = line.find("*/", open == std::string::npos ? 0 : open + 2);
        if (open == std::string::npos || close == std::string::npos)
            break;
        line.erase(open, close + 2 - open);
    }
    if (const std::size_t close = line.rfind("*/"); close != std::string::npos) {
        line.erase(0, close + 2);
        inComment = false;
    } else if (inComment) {
        return {};
    }
    if (const std::size_t open = line.find("/*"); open != std::string::npos) {
        line.erase(open);
        inComment = true;
    }
    // "//" starts a comment unless it stands between the line's quotes.
    const std::size_t first = line.find('"');
    const std::size_t second = first == std::string::npos ? std::string::npos : line.find('"', first + 1);
    std::size_t from = 0;
    for (;;) {
        const std::size_t slash = line.find("//", from);
        if (slash == std::string::npos)
            break;
        if (first != std::string::npos && second != std::string::npos && slash > first && slash < second) {
            from = second + 1;
            continue;
        }
        line.erase(slash);
        break;
    }
    return line;
}

std::vector<std::string> components(const std::string& name)
{
    std::vector<std::string> parts;
    std::stringstream stream(name);
    std::string part;
    while (std::getline(stream, part, ':'))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

}  // namespace

void warnRepeatedDeckKeys(const std::string& deckPath)
{
    std::ifstream deck(deckPath);
    if (!deck)
        return;
    std::vector<std::vector<std::string>> blocks;  // open blocks, each with its components
    std::map<std::string, int> firstLine;
    bool inComment = false;
    std::string line;
    for (int number = 1; std::getline(deck, line); ++number) {
        line = withoutComments(line, inComment);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
            continue;
        if (key.front() == '<') {
            const std::size_t end = key.find('>');
            std::string name = key.substr(1, end == std::string::npos ? std::string::npos : end - 1);
            if (!name.empty() && name.front() == '/') {
                if (!blocks.empty())
                    blocks.pop_back();
            } else {
                blocks.push_back(components(name));
            }
            continue;
        }
        if (line.find("=assignment=") != std::string::npos)
            continue;
        std::string path;
        for (const auto& block : blocks)
            for (const std::string& part : block)
                path += part + ':';
        for (const std::string& part : components(key))
            path += part + ':';
        if (path.empty())
            continue;
        path.pop_back();
        const auto [at, added] = firstLine.emplace(path, number);
        if (!added) {
            logMessage("Warning: key %s is set again in line %d of deck %s (first in line %d); the value of line %d "
                       "is used.\n",
                       path.c_str(), number, deckPath.c_str(), at->second, number);
            at->second = number;
        }
    }
}

}  // namespace tessaro::tracker
