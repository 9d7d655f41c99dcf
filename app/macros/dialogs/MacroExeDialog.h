#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tessaro {

class CmdQueue;
class MacroFile;

// The interactive macro runner: shows the commands of a macro file as a list
// and runs them all, one at a time, skips one, copies the next command's
// parameters into the current settings, or starts over. A script is only run
// as a whole, through the main window's script runner. The highlighted row is
// the queue's cursor; the last row "." stands for the end of the queue.
class MacroExeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MacroExeDialog(QWidget* parent);
    ~MacroExeDialog() override;

    // A macro file, or a script when the suffix is exactly "py".
    void loadMacro(const QString& path);
    void updateControls(bool refill);

    // The loaded queue; null when none is loaded.
    CmdQueue* queue() const { return m_queue.get(); }
    bool isScript() const { return m_isScript; }

    QLineEdit* pathField = nullptr;
    QListWidget* commandList = nullptr;
    QLabel* parametersLabel = nullptr;
    QPushButton* browseButton = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* runButton = nullptr;
    QPushButton* stepButton = nullptr;
    QPushButton* skipButton = nullptr;
    QPushButton* extractButton = nullptr;
    QPushButton* resetButton = nullptr;
    QPushButton* closeButton = nullptr;

public slots:
    void browse();
    void edit();
    void step();
    void run();
    void reset();
    void extract();
    void skip();
    void show();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void loadScript(const QString& path);
    void loadMacroFile(const QString& path);
    // A new queue from the macro with the values of the current settings.
    void rebuildQueue(MacroFile& macro);
    void setParametersEnabled(bool enabled);

    std::unique_ptr<CmdQueue> m_queue;
    QString m_macroPath;
    bool m_isScript = false;
    QString m_scriptPath;
};

}  // namespace tessaro
