#pragma once

#include "core/results/ResultPage.h"
#include "core/settings/SettingsMap.h"

#include <QWidget>

class QLayout;
class QPushButton;

namespace tessaro {

// The panel of a result viewer that re-evaluates a stored result: options
// filled from the result file's "Parameters" block and an "Apply ..." button
// that runs the command's post-processing twin on the file. The panel keeps
// no state between clicks but its widgets; the twin's run rebuilds the
// viewer and with it the panel, so nothing after the run touches a member.
class PostProcessingWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PostProcessingWidget(ResultPage page);

    virtual QLayout* createOptionsLayout() = 0;
    virtual void writeInputs(SettingsMap& map) = 0;
    virtual void readInputs(SettingsMap& map) = 0;
    virtual void runPostProcessing(SettingsMap& options) = 0;

    // The options last used: the block "Parameters" of the map.
    void loadParameters(SettingsMap& postProcessingMap);
    void saveParameters(SettingsMap& map);

    const ResultPage& page() const { return m_page; }
    QPushButton* applyButton() const { return m_applyButton; }

public slots:
    virtual void _doPostProcessing();

protected:
    // The last step of every concrete constructor.
    void buildLayout();
    // Runs the twin of the command registered under the result's command
    // name with the options and the result file; an unknown name gives a
    // critical box and runs nothing.
    void runTwin(SettingsMap& options, const QString& moduleWord);

    ResultPage m_page;

private:
    QPushButton* m_applyButton = nullptr;
};

// The panel that fits the result's command, or null; the caller owns it.
PostProcessingWidget* createPostProcessingWidget(ResultPage page);

}  // namespace tessaro
