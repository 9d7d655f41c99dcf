#pragma once

#include <QString>

namespace tessaro {

// The loader of user-defined-function libraries. A library is bound by its
// path, its optional entry and exit hooks are looked up, and the concrete
// plug-in looks up its own functions. Libraries are loaded only from the
// configured plug-in folder and stay loaded while the process runs, so that
// objects and functions they made stay valid.
class Plugin
{
public:
    Plugin() = default;
    virtual ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // True when the library was bound and resolveFunctions succeeded.
    bool load(const QString& path);
    QString errorText() const { return m_errorText; }

    // Process-wide: the one folder libraries are loaded from (the
    // configuration's user-defined-function folder). Empty, relative or
    // missing folders allow no library.
    static void setPluginFolder(const QString& folder);
    static QString pluginFolder();

protected:
    // Looks up the concrete plug-in's exported functions.
    virtual bool resolveFunctions() = 0;
    void* symbol(const char* name) const;
    // For resolveFunctions: the text load reports when resolving fails.
    void appendErrorText(const QString& text) { m_errorText += text; }
    void setErrorText(const QString& text) { m_errorText = text; }

private:
    using Hook = void (*)();
    Hook m_entryHook = nullptr;
    Hook m_exitHook = nullptr;
    QString m_errorText;
    void* m_library = nullptr;
};

}  // namespace tessaro
