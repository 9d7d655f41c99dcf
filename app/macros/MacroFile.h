#pragma once

#include <QString>
#include <QStringList>

namespace tessaro {

// A parsed macro file: header release and revision, description, the
// variables with their attributes, and the command text of the Macro block.
// A plain value; it holds no open file. The seven variable lists always have
// the same length.
class MacroFile
{
public:
    // Stands in for the path of a macro read from text.
    static const QString nonFileName;

    MacroFile();

    void clear();
    // Throws FileOpenError when the file cannot be opened and FileReadError
    // when its text is no valid macro.
    void load(const QString& path);
    // The same for a macro given as text; no file is named.
    void fromString(const QString& text);
    // Normalises text and fills the record. Throws FileReadError naming
    // fileName(); the record is then partly filled.
    void parse(const QString& text);

    // Comments, empty lines and redundant white space removed; the
    // description body keeps its comments and quotes. Throws CmdError for a
    // line with other than two double quotes.
    static QString preprocess(const QString& text);

    // Variables and placeholders of the command text replaced by values (one
    // per variable, in variable order). Throws CmdError when the number of
    // values differs from the number of variables.
    QString substitute(const QString& text, const QStringList& values) const;
    // Evaluates every rule function "%%Name(arguments)", innermost first.
    // Throws CmdError.
    static QString applyRules(const QString& text);
    // macroText() with the values substituted and the rules evaluated.
    QString expand(const QStringList& values) const;
    // expand() with the built-in defaults; throws CmdError when a variable
    // has none.
    QString expandWithDefaults() const;
    // Replaces built-in defaults by the values the macro execution and
    // variation commands used last for this macro (current settings).
    void loadLastValues();

    int numberOfVariables() const { return static_cast<int>(m_names.size()); }
    QString name(int i) const { return m_names.value(i); }
    QString key(int i) const { return m_keys.value(i); }
    QString type(int i) const { return m_types.value(i); }
    QString check(int i) const { return m_checks.value(i); }
    QString unit(int i) const { return m_units.value(i); }
    QString toolTip(int i) const { return m_toolTips.value(i); }
    QString builtinDefault(int i) const { return m_builtinDefaults.value(i); }
    QStringList builtinDefaults() const { return m_builtinDefaults; }

    QString macroText() const { return m_macroText; }
    QString description() const { return m_description; }
    int release() const { return m_release; }
    int revision() const { return m_revision; }
    QString absolutePath() const { return m_absolutePath; }
    QString fileName() const { return m_fileName; }
    bool allVariablesHaveDefaults() const { return m_allVariablesHaveDefaults; }

private:
    QStringList m_names;
    QStringList m_keys;
    QStringList m_types;
    QStringList m_checks;
    QStringList m_units;
    QStringList m_builtinDefaults;
    QStringList m_toolTips;
    QString m_macroText;
    QString m_description;
    int m_release = -1;
    QString m_absolutePath;
    QString m_fileName;
    int m_revision = -1;
    bool m_allVariablesHaveDefaults = true;
};

// The absolute path of the file with every character but letters, digits,
// combining marks and "_" removed: the name of a macro's block of remembered
// values.
QString makeIdentifierFromFileName(const QString& path);
// The same for a path that is already absolute (or a stand-in name).
QString identifierFromPath(const QString& absolutePath);

}  // namespace tessaro
