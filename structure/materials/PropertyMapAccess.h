#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tessaro {

class SettingsMap;

// Key composition and guarded reads shared by the property and material
// blocks. A missing key reads as an empty text, 0 or an empty list without
// leaving an error in the map; a value that does not convert still does.
class PropertyMapAccess {
public:
    // prefix + ":" + name, or name alone for an empty prefix.
    static QString key(const QString& prefix, const QString& name);
    // The prefix without its last component (empty for a single component).
    static QString parentPrefix(const QString& prefix);

    static QString text(SettingsMap& map, const QString& key);
    static double number(SettingsMap& map, const QString& key);
    static int integer(SettingsMap& map, const QString& key);
    static bool flag(SettingsMap& map, const QString& key);
    static QStringList textList(SettingsMap& map, const QString& key);
    static std::vector<double> numberList(SettingsMap& map, const QString& key);

    // Pushes a prefix for its lifetime and then restores the prefix the map
    // had before, whatever the code in between pushed or popped.
    class PrefixScope {
    public:
        PrefixScope(SettingsMap& map, const QString& prefix);
        ~PrefixScope();
        PrefixScope(const PrefixScope&) = delete;
        PrefixScope& operator=(const PrefixScope&) = delete;

    private:
        SettingsMap& m_map;
        QString m_saved;
    };
};

}  // namespace tessaro
