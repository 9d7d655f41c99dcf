#pragma once

#include <QGroupBox>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaro {

// The export module's panels: thin front ends whose option buttons open a
// command's options dialog and whose export buttons ask at most for the
// output file and run the command. The panels keep no state of their own.

// Analytic-object files, raw and float volumes, Avizo volumes, image stacks.
class EmitrexBaseGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit EmitrexBaseGUI(QWidget* parent = nullptr);
    ~EmitrexBaseGUI() override;

    QComboBox* formatBox() const { return m_format; }
    QLabel* optionsLabel() const { return m_optionsLabel; }
    QPushButton* editButton() const { return m_edit; }
    QLabel* resultLabel() const { return m_resultLabel; }
    QLineEdit* resultEdit() const { return m_result; }
    // 0 TAD, 1 RAW, 2 VOL, 3 PNG stack, 4 AM.
    QPushButton* exportButton(int i) const { return m_export[i]; }

public slots:
    void changeBaseFormat(int index);
    void editTAD();
    void exportTAD();
    void exportRaw();
    void exportVol();
    void exportStack();
    void exportAvizoAM();

private:
    QComboBox* m_format = nullptr;
    QLabel* m_optionsLabel = nullptr;
    QPushButton* m_edit = nullptr;
    QLabel* m_resultLabel = nullptr;
    QLineEdit* m_result = nullptr;
    QPushButton* m_export[5] = {};
};

// Surface meshes for CAD programs, with a preview.
class EmitrexCadGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit EmitrexCadGUI(QWidget* parent = nullptr);
    ~EmitrexCadGUI() override;

    QPushButton* editButton() const { return m_edit; }
    QPushButton* previewButton() const { return m_preview; }
    QPushButton* exportButton() const { return m_export; }

public slots:
    void previewCAD();
    void exportCAD();
    void editCAD();

private:
    QPushButton* m_edit = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_export = nullptr;
};

// The voxel structure as an Abaqus input file.
class EmitrexAbaqusGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit EmitrexAbaqusGUI(QWidget* parent = nullptr);
    ~EmitrexAbaqusGUI() override;

    QPushButton* exportButton() const { return m_export; }

public slots:
    void editAbqSolverParam();
    void exportToAbq();

private:
    QPushButton* m_export = nullptr;
};

// The voxel structure as a Fluent journal and mesh, for flow or heat.
class EmitrexFluentGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit EmitrexFluentGUI(QWidget* parent = nullptr);
    ~EmitrexFluentGUI() override;

    QComboBox* problemBox() const { return m_problem; }
    QPushButton* exportButton() const { return m_export; }

public slots:
    void editFluSolverParam();
    void exportToFluent();

private:
    QComboBox* m_problem = nullptr;
    QPushButton* m_export = nullptr;
};

// Fibre objects as a fibre file, an analytic-object file or beam elements.
class EmitrexQuenzelGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit EmitrexQuenzelGUI(QWidget* parent = nullptr);
    ~EmitrexQuenzelGUI() override;

    QComboBox* formatBox() const { return m_format; }
    QLabel* optionsLabel() const { return m_optionsLabel; }
    QPushButton* optionsButton() const { return m_options; }
    QLabel* abaqusLabel() const { return m_abaqusLabel; }
    QPushButton* abaqusEditButton() const { return m_abaqusEdit; }
    QPushButton* exportButton() const { return m_export; }
    QPushButton* abaqusExportButton() const { return m_abaqusExport; }

public slots:
    void optionsDialogTAD();
    void optionsDialogAbaqus();
    void saveTADToQuenzel();
    void saveTADToAbaqus();
    void changeBaseFormat(int index);

private:
    QComboBox* m_format = nullptr;
    QLabel* m_optionsLabel = nullptr;
    QPushButton* m_options = nullptr;
    QLabel* m_abaqusLabel = nullptr;
    QPushButton* m_abaqusEdit = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_abaqusExport = nullptr;
};

}  // namespace tessaro
