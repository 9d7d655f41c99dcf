#pragma once

#include "gui/inputs/BrowserInput.h"

#include <QStringList>

namespace tessaro {

// A file path chosen with the program's file dialogs. The extensions (";"-
// separated, without the dot) name the label's patterns and the filters.
class FileInput : public BrowserInput
{
    Q_OBJECT

public:
    FileInput(InputGroup* group, const QString& label, const QString& key, const QString& extensions,
              const QString& toolTip, const QString& check);
    FileInput(const QString& label, const QString& key, const QString& extensions, const QString& toolTip,
              const QString& check);

    // "TST file (*.tst);;RAW file (*.raw)".
    QString filterText() const;

    QStringList extensions;
    // 1 chooses an existing file; any other value asks for a file to write.
    int openMode = 1;

public slots:
    void browse();

private:
    void init(const QString& label, const QString& extensions, const QString& toolTip);
};

}  // namespace tessaro
