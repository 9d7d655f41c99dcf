#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;
class QLayout;
class QPushButton;
class QToolButton;

namespace tessaro {

// The frame of every dialog: an optional logo in the top-left corner, the
// content of buildWidgets, a separator and one row of buttons (OK, Cancel,
// Apply, Close and five settings tool buttons). Reactions to the buttons are
// virtual and do nothing here, except Cancel (reject) and Close (accept).
class TSDialog : public QDialog
{
    Q_OBJECT

public:
    TSDialog(QWidget* parent, Qt::WindowFlags flags, bool showLogo, bool closeOnly);
    ~TSDialog() override;

    // Builds the frame and the buttons and places the content; a subclass
    // calls it once in its constructor, after its own members exist.
    void createButtons();

    void setSaveButtonVisible(bool visible);
    void setLoadButtonVisible(bool visible);
    void setRestoreButtonVisible(bool visible);
    void setRestoreStartupButtonVisible(bool visible);
    void setSetStartupButtonVisible(bool visible);
    void setCancelButtonVisible(bool visible);

    // All exist only after createButtons.
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QToolButton* saveButton = nullptr;
    QToolButton* loadButton = nullptr;
    QToolButton* restoreButton = nullptr;
    QToolButton* restoreStartupButton = nullptr;
    QToolButton* setStartupButton = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* closeButton = nullptr;
    // The logo picture of the resource archive; null until createButtons.
    QPixmap logo;
    // Where the logo is painted: in the strip above the content, at most
    // 140 x 28 pixels; empty without a logo.
    QRect logoRect() const;
    const bool showLogo;
    const bool closeOnly;

public slots:
    virtual void clickedOk() = 0;
    virtual void clickedCancel();
    virtual void clickedSave();
    virtual void clickedLoad();
    virtual void clickedRestore();
    virtual void clickedRestoreStartup();
    virtual void clickedSetStartup();
    virtual void clickedApply();
    virtual void clickedClose();
    void enableOk(bool enabled);
    // Modal: Apply and Close are hidden; 0 when cancelled or when the dialog
    // ended by an exception.
    int exec() override;
    // Modeless: Close alone in close-only mode, else OK, Cancel and Apply.
    virtual void show();

protected:
    // The content placed above the button row; null for none.
    virtual QLayout* buildWidgets() = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_separator = nullptr;
};

}  // namespace tessaro
