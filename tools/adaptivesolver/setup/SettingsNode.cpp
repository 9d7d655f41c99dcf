#include "tools/adaptivesolver/setup/SettingsNode.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tessaro::Ramix {

namespace {

constexpr const char* kSpaceOrLineEnd = " \n\r";

}  // namespace

SettingsNode::SettingsNode(std::ifstream& file)
{
    file.seekg(0, std::ios::end);
    const std::streamoff length = file.tellg();
    file.seekg(0, std::ios::beg);
    std::string probe(static_cast<std::size_t>(std::max<std::streamoff>(0, std::min<std::streamoff>(length, 200))), '\0');
    file.read(probe.data(), static_cast<std::streamsize>(probe.size()));
    probe.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, file.gcount())));

    const bool tagged = probe.find('<') != std::string::npos && probe.find('>') != std::string::npos
        && probe.find('/') != std::string::npos;
    file.clear();
    std::size_t start = 0;
    if (tagged && probe.find("<?") != std::string::npos) {
        const std::size_t end = probe.find("?>");
        if (end != std::string::npos) {
            start = end + 2;
        }
    }
    file.seekg(static_cast<std::streamoff>(tagged ? start : 0), std::ios::beg);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (tagged) {
        parseTagged(std::move(text));
    } else {
        const std::size_t nul = text.find('\0');
        if (nul != std::string::npos) {
            text.resize(nul);
        }
        readKeyValue(text);
    }
    file.close();
}

SettingsNode::SettingsNode(std::string name, const std::string& content)
    : name_(std::move(name))
{
    setContent(content);
}

void SettingsNode::readKeyValue(const std::string& t)
{
    const std::size_t n = t.size();
    // Leading blanks and empty lines before the first key are skipped as
    // they are between lines.
    std::size_t h = t.find_first_not_of(kSpaceOrLineEnd);
    while (h < n) {
        std::size_t s = t.find_first_of(kSpaceOrLineEnd, h);
        if (s == std::string::npos) {
            s = n;
        }
        const std::size_t q = t.find_first_not_of(kSpaceOrLineEnd, s);
        if (q == std::string::npos) {
            // A last line that holds only a key.
            addChild(t.substr(h, s - h), "");
            return;
        }
        const std::size_t e = t.find_first_of("\n\r", q);
        const std::size_t r = e != std::string::npos ? t.find_last_not_of(' ', e - 1) : t.find_last_not_of(' ');
        auto node = std::make_unique<SettingsNode>();
        node->name_ = t.substr(h, s - h);
        node->value_ = t.substr(q, r - q + 1);
        children_.push_back(std::move(node));
        h = t.find_first_not_of(kSpaceOrLineEnd, r + 1);
        if (h == std::string::npos) {
            return;
        }
    }
}

const SettingsNode& SettingsNode::emptyNode()
{
    static const SettingsNode empty;
    return empty;
}

SettingsNode::Children::const_iterator SettingsNode::findChild(const std::string& name) const
{
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if ((*it)->name_ == name) {
            return it;
        }
    }
    return children_.end();
}

const SettingsNode& SettingsNode::child(const std::string& name) const
{
    const auto it = findChild(name);
    return it == children_.end() ? emptyNode() : **it;
}

SettingsNode& SettingsNode::ensureChild(const std::string& name)
{
    const auto it = findChild(name);
    if (it != children_.end()) {
        return **it;
    }
    auto node = std::make_unique<SettingsNode>();
    node->name_ = name;
    children_.push_back(std::move(node));
    return *children_.back();
}

std::string SettingsNode::value(const std::string& name, const std::string& defaultValue) const
{
    const auto it = findChild(name);
    return it == children_.end() ? defaultValue : (*it)->value_;
}

SettingsNode& SettingsNode::addChild(const std::string& name, const std::string& content)
{
    children_.push_back(std::make_unique<SettingsNode>(name, content));
    return *children_.back();
}

void SettingsNode::setContent(const std::string& content)
{
    children_.clear();
    if (content.find('<') == std::string::npos) {
        value_ = content;
    } else {
        parseTagged(content);
    }
}

void SettingsNode::parseTagged(std::string text)
{
    // A carriage return counts as a line end, so that a file saved with
    // CR LF line ends gives the same tree.
    while (text.find('<') != std::string::npos) {
        const std::size_t g = text.find('>');
        const std::size_t a = text.find_first_not_of("< \r\n\t");
        if (g == std::string::npos || a == std::string::npos) {
            return;
        }
        std::size_t b = text.find_first_of("/\r\n\t >", a);
        if (b == std::string::npos) {
            b = text.size();
        }
        const std::string name = text.substr(a, b - a);
        if (g > 0 && text[g - 1] == '/') {
            addChild(name, "");
            text.erase(0, g + 1);
            continue;
        }
        if (name.empty()) {
            return;
        }
        // The end tag is found by a plain substring search that counts
        // start tags ("<" before the name) up and end tags ("</") down.
        int depth = 1;
        std::size_t d = g;
        bool closed = false;
        while ((d = text.find(name, d)) != std::string::npos) {
            if (d >= 1 && text[d - 1] == '<') {
                ++depth;
            } else if (d >= 2 && text[d - 2] == '<' && text[d - 1] == '/') {
                --depth;
            }
            if (depth == 0) {
                closed = true;
                break;
            }
            ++d;
        }
        if (!closed || d < g + 3) {
            // No end tag: the parse of this text ends here.
            return;
        }
        std::string content = text.substr(g + 1, d - 2 - (g + 1));
        const std::size_t first = content.find_first_not_of("\r\n\t ");
        if (first == std::string::npos) {
            content.clear();
        } else {
            content = content.substr(first, content.find_last_not_of(" \r\n\t") - first + 1);
        }
        addChild(name, content);
        const std::size_t next = text.find_first_not_of("\r\n\t >", d + name.size());
        if (next == std::string::npos) {
            return;
        }
        text.erase(0, next);
    }
}

void SettingsNode::writeTagged(std::ostream& out, const std::string& indent) const
{
    if (children_.empty()) {
        out << indent << "<" << name_;
        if (value_.empty()) {
            out << "/>";
        } else {
            out << ">" << value_ << "</" << name_ << ">";
        }
        out << std::endl;
        return;
    }
    if (name_.empty()) {
        for (const auto& c : children_) {
            c->writeTagged(out, indent);
        }
        return;
    }
    out << indent << "<" << name_ << ">" << std::endl;
    for (const auto& c : children_) {
        c->writeTagged(out, indent + "  ");
    }
    out << indent << "</" << name_ << ">" << std::endl;
}

void SettingsNode::writeKeyValue(std::ostream& out) const
{
    for (const auto& c : children_) {
        // Names of 40 characters or more still get one blank, so that the
        // line reads back.
        const std::size_t blanks = c->name_.size() < 40 ? 40 - c->name_.size() : 1;
        out << c->name_ << std::string(blanks, ' ') << c->value_ << "\n";
    }
}

std::uint64_t SettingsNode::listCount(const SettingsNode& node, const std::string& list)
{
    return fromString<std::uint64_t>(node.value(list + "s", "0"));
}

std::string SettingsNode::valueOf(const SettingsNode& node, const std::string& key)
{
    return node.value(key, recordedSetting(key));
}

std::string toString(const SettingsNode& node)
{
    std::ostringstream out;
    node.writeTagged(out, "");
    return out.str();
}

bool parseBool(const std::string& text)
{
    std::istringstream in(text);
    std::string word;
    in >> word;
    return word == "true" || word == "1";
}

std::string boolText(bool value) { return value ? "true" : "false"; }

void updateKeyValueFile(const std::string& path, const std::string& key, const std::string& value)
{
    std::unique_ptr<SettingsNode> node;
    {
        std::ifstream in(path);
        node = in ? std::make_unique<SettingsNode>(in) : std::make_unique<SettingsNode>();
    }
    node->valueRef(key) = value;

    const std::string temporary = path + ".tmp";
    bool opened = false;
    bool written = false;
    {
        std::ofstream out(temporary, std::ios::out | std::ios::trunc);
        opened = static_cast<bool>(out);
        if (opened) {
            node->writeKeyValue(out);
            out.close();
            written = !out.fail();
        }
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0) {
        return;
    }
    if (opened) {
        std::remove(temporary.c_str());
    }
    reportWarning(true, "Could not update " + path);
}

SettingsNode& usedSettings()
{
    static SettingsNode record;
    return record;
}

void recordSetting(const std::string& key, const std::string& value) { usedSettings().valueRef(key) = value; }

std::string recordedSetting(const std::string& key) { return usedSettings().value(key, ""); }

std::string readSetting(const SettingsNode& node, const std::string& key, const std::string& defaultValue)
{
    recordSetting(key, node.value(key, defaultValue));
    return recordedSetting(key);
}

}  // namespace tessaro::Ramix
