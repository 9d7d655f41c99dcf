#pragma once

#include "modules/acoustics/dialogs/SonivarBaseDlg.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace tessaro::Sonivar {

// The editor of the acoustic absorption database: pick, create and delete
// materials, edit their grammage, fibre density and measurement entries,
// and preview the absorption of the material compressed to a thickness
// between its minimum and its thickest sample. A material is saved only when
// the user confirms it (switching materials, OK, adding a material, loading
// the example); new and deleted materials reach the folder at once.
class SonivarInputDlg : public SonivarBaseDlg
{
    Q_OBJECT

public:
    SonivarInputDlg();
    ~SonivarInputDlg() override;

    virtual QString dialogName() const { return QStringLiteral("SonivarInputDlg"); }
    // The entry of the thickness item at index; none for -1.
    VliessDataPtr thicknessEntry(int index) const;
    VliessDataList thicknessEntries() const;
    QString materialFile(const QString& name) const;

    bool modified = false;
    QComboBox* materialBox = nullptr;
    QString currentMaterial;
    QLineEdit* grammageEdit = nullptr;
    QLineEdit* densityEdit = nullptr;
    QComboBox* thicknessBox = nullptr;
    VliessDataPtr predicted;
    QSlider* compressionSlider = nullptr;
    QLabel* minimumLabel = nullptr;
    QLabel* maximumLabel = nullptr;
    QGroupBox* constantsGroup = nullptr;
    QGroupBox* valuesGroup = nullptr;
    QGroupBox* compressionGroup = nullptr;
    QPushButton* deleteMaterialButton = nullptr;
    QPushButton* editEntryButton = nullptr;
    QPushButton* deleteEntryButton = nullptr;

signals:
    void comboBoxNonEmpty(bool nonEmpty);
    void enableGUI(bool enabled);

public slots:
    void materialConstantsChanged();
    void clickedOk() override;
    void fiberThicknessChanged(int index);
    void newThicknessButtonClicked();
    void editThicknessButtonClicked();
    void deleteThicknessButtonClicked();
    void loadExampleData();
    void compressionThicknessChanged(int position);
    void mediaChanged();
    void addMediaClicked();
    void deleteMediaClicked();

protected:
    QLayout* buildWidgets() override;

private:
    void saveIfModified();
    void setupCompressionPreview();
    void refreshTableAndGraph();
    void clearThicknessList();
    void appendEntry(const VliessDataPtr& entry);
};

}  // namespace tessaro::Sonivar
