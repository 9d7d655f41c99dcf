#pragma once

#include "gui/inputs/BrowserInput.h"

namespace tessaro {

// A folder path chosen with the program's folder dialog.
class FolderInput : public BrowserInput
{
    Q_OBJECT

public:
    FolderInput(InputGroup* group, const QString& label, const QString& key, const QString& toolTip,
                const QString& check);
    FolderInput(const QString& label, const QString& key, const QString& toolTip, const QString& check);

public slots:
    void browse();

private:
    void init(const QString& label, const QString& toolTip);
};

}  // namespace tessaro
