#pragma once

#include <QGroupBox>

class QComboBox;
class QLabel;
class QPushButton;

namespace tessaro {

class ComputationBox;
class HelpButton;

// The analytic-geometry module's panel: nine operations on the objects in
// memory in a combo box, one option row and run box, and the quick scale,
// shift, rotate and delete operations while "Edit Tad-Objects" is chosen.
// The selected operation lives in the start-up settings.
class SolidraGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit SolidraGUI(QWidget* parent = nullptr);

    QComboBox* operations = nullptr;
    QLabel* optionsLabel = nullptr;
    QPushButton* editButton = nullptr;
    ComputationBox* runBox = nullptr;
    QPushButton* quickButtons[4] = {};
    QPushButton* quickEditButtons[4] = {};
    QPushButton* modifyButton = nullptr;
    HelpButton* helpButton = nullptr;

public slots:
    void solidraBoxChanged(int index);
    void compute(bool computeNow);
    void edit();
    void scale();
    void shift();
    void rotate();
    void deleteTad();
    void modifyTad();
    void scaleEdit();
    void shiftEdit();
    void rotateEdit();
    void deleteEdit();

private:
    // Runs at once and marks the title modified, whatever the result.
    void runQuick(const QString& commandName);
};

}  // namespace tessaro
