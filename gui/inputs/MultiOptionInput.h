#pragma once

#include "gui/inputs/AllEventsFilter.h"
#include "gui/inputs/DialogInput.h"

#include <QObject>
#include <QString>

#include <vector>

namespace tessaro {

class InputGroup;

// A choice among options of which each may carry a dependent input (a single
// input or an InputGroup, null for none) that is shown only while its option
// is picked. The pick is stored under key as the option's key word; an empty
// key switches reading and writing off. The option inputs write themselves
// as members of the dialog's group and are not owned here.
class MultiOptionInput : public QObject, public DialogInput
{
    Q_OBJECT

public:
    // Key words from a ";"-separated text.
    MultiOptionInput(InputGroup* group, const QString& key, const QString& keyWords,
                     std::vector<DialogInput*> options);
    // The key words are the option numbers "0", "1", ...
    MultiOptionInput(InputGroup* group, const QString& key, std::vector<DialogInput*> options);
    ~MultiOptionInput() override;

    virtual int currentIndex() = 0;
    virtual void setCurrentIndex(int index) = 0;
    virtual void setOptionEnabled(int index, bool enabled) = 0;
    virtual void setOptionVisible(int index, bool visible) = 0;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    void setGUIMode(Mode mode) override;

    // Makes the current option's input Active and hides all others.
    void updateOptions();

    std::vector<DialogInput*> options;
    std::vector<QString> keyWords;
    QString key;
    Mode mode = Active;
    // For owners that want to block a widget's events; not installed here.
    AllEventsFilter filter;

signals:
    void itemSelected(int index);
};

}  // namespace tessaro
