#pragma once

#include "structure/materials/ConstituentMaterial.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tessaro {

class EditRangeSlider;

// The module panel "Ingrevo-Base": imports the system's own structure files
// (.tst, .leS, .t32), optionally a box of their slices, or voxelizes an
// analytic-object file (.tad) into a domain the user may edit, rotate and make
// periodic. Load writes the block of "Ingrevo:Import" or "Ingrevo:ImportTad"
// into the current settings and runs that command, so a macro repeats it.
// Lengths are kept in metres; the edits show them in the chosen unit.
class IngrevoBaseGUI : public QGroupBox
{
    Q_OBJECT

public:
    // Type codes of the file type box.
    enum FileType { Tst = 0, Les = 1, T32 = 2, Tad = 3 };

    IngrevoBaseGUI();
    ~IngrevoBaseGUI() override;

    static QStringList fileTypeFilters();
    // Compared lower-cased; anything unknown is a .tst file.
    static int fileTypeOfSuffix(const QString& suffix);

    // browse() after its file dialog: false (and a warning) when the file
    // does not exist, the panel then unchanged.
    bool chooseFile(const QString& path);
    void writeImportParameters(int typeCode, std::vector<double>& thresholds,
                               std::vector<ConstituentMaterial>& materials);

    QComboBox* fileTypeBox() const { return m_fileType; }
    QComboBox* unitsBox() const { return m_units; }
    QLineEdit* voxelLengthEdit() const { return m_voxelLengthEdit; }
    QPushButton* browseButton() const { return m_browse; }
    QPushButton* loadButton() const { return m_load; }
    QGroupBox* fileGroup() const { return m_fileGroup; }
    QGroupBox* domainGroup() const { return m_domainGroup; }
    EditRangeSlider* rangeSlider(int axis) const { return m_range[std::size_t(axis)]; }
    QLabel* rangeLabel(int axis) const { return m_rangeLabel[std::size_t(axis)]; }
    QLineEdit* lengthEdit(int axis) const { return m_lengthEdit[std::size_t(axis)]; }
    QLabel* lengthLabel(int axis) const { return m_lengthLabel[std::size_t(axis)]; }
    QSpinBox* countBox(int axis) const { return m_countBox[std::size_t(axis)]; }
    QLineEdit* originEdit(int axis) const { return m_originEdit[std::size_t(axis)]; }
    QLabel* originLabel(int axis) const { return m_originLabel[std::size_t(axis)]; }
    QCheckBox* periodicBox(int axis) const { return m_periodicBox[std::size_t(axis)]; }
    QCheckBox* deleteInvisibleBox() const { return m_deleteInvisible; }
    const QString& fileFilter() const { return m_fileFilter; }
    // The domain in metres as the panel holds it.
    double voxelLength() const { return m_voxelLength; }
    double length(int axis) const { return m_lengths[std::size_t(axis)]; }

private slots:
    void NXChanged(const QString& text);
    void NYChanged(const QString& text);
    void NZChanged(const QString& text);
    void lengthXChanged(const QString& text);
    void lengthYChanged(const QString& text);
    void lengthZChanged(const QString& text);
    void voxelLengthChanged(const QString& text);
    void unitsChanged();
    void NXChanged(int lower, int upper);
    void NYChanged(int lower, int upper);
    void NZChanged(int lower, int upper);
    void rotTad();
    void browse();
    bool load();
    void fileTypeChanged();

private:
    void buildLayout();
    void resetForFileType();
    void resetDomain();
    void showParameterGroup(int typeCode);
    void readTadDomain();
    bool readStructureHeader(int typeCode, std::array<int, 3>& counts, double& voxelLength);
    void countChanged(int axis, const QString& text);
    void lengthChanged(int axis, const QString& text);
    void rangeChanged(int axis, int lower, int upper);
    void showCount(int axis, double count);
    QString unitText() const;

    QStringList m_axisNames{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
    QString m_fileFilter;
    QFileInfo m_fileInfo;
    std::array<double, 3> m_lengths{};
    std::array<double, 3> m_origin{};
    std::array<double, 3> m_counts{};
    double m_voxelLength = 1e-6;
    bool m_lengthGuard = false;
    bool m_voxelLengthGuard = false;
    int m_domainMode = 0;
    int m_overlapMode = 0;
    std::int32_t m_overlapMaterialId = 1;
    std::int32_t m_hollowMaterialId = 0;
    ConstituentMaterial m_matrixMaterial;
    int m_unitIndex = 0;
    double m_unitFactor = 1.0;

    QComboBox* m_fileType = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_load = nullptr;
    QLineEdit* m_voxelLengthEdit = nullptr;
    QComboBox* m_units = nullptr;
    QGroupBox* m_fileGroup = nullptr;
    QGroupBox* m_domainGroup = nullptr;
    std::array<QLabel*, 3> m_rangeLabel{};
    std::array<EditRangeSlider*, 3> m_range{};
    std::array<QLabel*, 3> m_lengthLabel{};
    std::array<QLineEdit*, 3> m_lengthEdit{};
    std::array<QLabel*, 3> m_countLabel{};
    std::array<QSpinBox*, 3> m_countBox{};
    std::array<QLabel*, 3> m_originLabel{};
    std::array<QLineEdit*, 3> m_originEdit{};
    std::array<QLabel*, 3> m_periodicLabel{};
    std::array<QCheckBox*, 3> m_periodicBox{};
    QCheckBox* m_deleteInvisible = nullptr;
    QPushButton* m_rotation = nullptr;
};

}  // namespace tessaro
