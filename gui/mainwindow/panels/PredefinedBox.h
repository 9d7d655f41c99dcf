#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;

namespace tessaro {

class ComputationBox;

// The ready-made macros of one module folder of the installation: a
// parameter macro (.tmc) or a script (.py) per entry, with its description,
// its variables to edit and the run box. Macro values live in the settings
// under "Tessaro:ExecuteMacro:" and the macro's identifier.
class PredefinedBox : public QWidget
{
    Q_OBJECT

public:
    explicit PredefinedBox(const QString& moduleFolder, QWidget* parent = nullptr);

    QString macroFolder() const;
    void fillMacroList(QComboBox* box);
    // Puts the macro's variables into the built-in defaults and, when the
    // start-up or the current settings lack any of them, every default into
    // both; the descriptions are those of the settings dialog. False when the
    // file is missing or unreadable (a box says why).
    static bool registerMacroVariables(const QString& file, const QString& prefix, QStringList& descriptions);
    static QString macroPrefix(const QString& file);

    QString moduleFolder;
    QComboBox* macroBox = nullptr;
    QLabel* optionsLabel = nullptr;
    QPushButton* editButton = nullptr;
    QTextEdit* description = nullptr;
    QPushButton* editCaseStudy = nullptr;
    ComputationBox* computationBox = nullptr;

public slots:
    void macroChanged();
    void compute(bool computeNow);
    void edit();
    void editMacro();

private:
    QString candidate(const char* suffix) const;
};

}  // namespace tessaro
