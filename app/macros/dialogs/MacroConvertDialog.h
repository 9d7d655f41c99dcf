#pragma once

#include "gui/dialogs/TSDialog.h"

#include <QString>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace tessaro {

// Converts a macro of an older release into the current form: OK hands the
// old macro's commands to the recorder without running them, so that each is
// written again with its current parameter set. Stores no settings.
class MacroConvertDialog : public TSDialog
{
    Q_OBJECT

public:
    explicit MacroConvertDialog(QWidget* parent);
    ~MacroConvertDialog() override;

    const QString& sourcePath() const { return m_source; }

    QLineEdit* sourceField = nullptr;
    QListWidget* infoList = nullptr;
    QLineEdit* targetField = nullptr;
    QPushButton* browseOldButton = nullptr;
    QPushButton* browseNewButton = nullptr;

public slots:
    void browseOld();
    void browseNew();
    void clickedOk() override;

protected:
    QLayout* buildWidgets() override;

private:
    QString m_source;
};

}  // namespace tessaro
