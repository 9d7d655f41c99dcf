#pragma once

#include <QGroupBox>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace tessaro {

class ComputationBox;

// True at program start: the panel fills its macro list when it is first
// shown, and afterwards only on "Refresh" and "Browse...".
extern bool macroListPending;

// The module panel "Execute Parameter Macro": lists the parameter macros and
// scripts of the project folder, of the user-macro folder and those chosen
// with "Browse...", shows the chosen one's description, edits its variables
// as single values or as value lists and runs it through the macro execution
// or variation command, a script through the window's script runner. It
// keeps no values of its own: they live in the settings blocks the commands
// read.
class SpontaGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit SpontaGUI(QWidget* parent = nullptr);
    ~SpontaGUI() override;

    void fillMacroList();
    // Puts a macro's built-in defaults into the settings store; a script or
    // an unreadable macro is skipped silently.
    static void initMacroSettings(const QString& path);

    const QStringList& macroPaths() const { return m_macroPaths; }
    const QStringList& browsedPaths() const { return m_browsedPaths; }

    QComboBox* macroBox = nullptr;
    QTextEdit* description = nullptr;
    QPushButton* refreshButton = nullptr;
    QPushButton* browseButton = nullptr;
    QPushButton* editFileButton = nullptr;
    QRadioButton* fixed = nullptr;
    QRadioButton* varying = nullptr;
    QPushButton* editFixed = nullptr;
    QPushButton* editVarying = nullptr;
    QButtonGroup* modeGroup = nullptr;
    QCheckBox* continueOnError = nullptr;
    ComputationBox* computationBox = nullptr;

public slots:
    void setVisible(bool visible) override;
    void run(bool runNow);
    void editPredefOpt();
    void browse();
    void refresh();
    void edit();
    void macroChanged();

private:
    // The current entry's path; empty when the list is empty.
    QString currentPath() const;
    static bool isScript(const QString& path);

    QStringList m_macroPaths;
    QStringList m_browsedPaths;
};

}  // namespace tessaro
