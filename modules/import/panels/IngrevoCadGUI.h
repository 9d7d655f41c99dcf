#pragma once

#include <QFileInfo>
#include <QGroupBox>
#include <QString>
#include <QStringList>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tessaro {

// The module panel "Ingrevo-CAD": imports an STL surface through
// "Ingrevo:ImportSTL". The domain (lengths, voxel counts, origin) and the
// voxel length are typed or suggested from the surface's bounding box; the
// display unit and the unit of the file are chosen apart. Fields show metres
// times the display factor; the command gets file units and the file's
// metres per unit as its scaling factor.
class IngrevoCadGUI : public QGroupBox
{
    Q_OBJECT

public:
    IngrevoCadGUI();
    ~IngrevoCadGUI() override;

    // value rounded to the given number of significant digits, half away
    // from zero; 0 stays 0.
    static double roundToSignificantDigits(double value, int digits);

    void fillImportModes();
    // browse() after its file dialog: false (and a warning) when the file
    // does not exist.
    bool chooseFile(const QString& path);
    // Reads the chosen file as a triangle soup and fills units and domain.
    bool analyseSurface();

    QLabel* fileLabel() const { return m_fileLabel; }
    QComboBox* importModeBox() const { return m_mode; }
    QCheckBox* overwriteBox() const { return m_overwrite; }
    QLineEdit* lengthEdit(int axis) const { return m_lengthEdit[std::size_t(axis)]; }
    QLabel* lengthLabel(int axis) const { return m_lengthLabel[std::size_t(axis)]; }
    QSpinBox* countBox(int axis) const { return m_countBox[std::size_t(axis)]; }
    QLineEdit* originEdit(int axis) const { return m_originEdit[std::size_t(axis)]; }
    QLabel* originLabel(int axis) const { return m_originLabel[std::size_t(axis)]; }
    QComboBox* fileUnitBox() const { return m_fileUnit; }
    QCheckBox* perComponentBox() const { return m_perComponent; }
    QLineEdit* voxelLengthEdit() const { return m_voxelLengthEdit; }
    QComboBox* unitsBox() const { return m_units; }
    QPushButton* suggestButton() const { return m_suggest; }
    QPushButton* loadButton() const { return m_load; }

private slots:
    void lengthXChanged(const QString& text);
    void lengthYChanged(const QString& text);
    void lengthZChanged(const QString& text);
    void NXChanged(const QString& text);
    void NYChanged(const QString& text);
    void NZChanged(const QString& text);
    void voxelLengthChanged(const QString& text);
    void stlTypeChanged(int index);
    void stlUnitChanged(int index);
    void overwriteToggled(bool on);
    void unitsChanged();
    void browse();
    void suggest();
    bool import();

private:
    void buildWidgets();
    void lengthChanged(int axis, const QString& text);
    void countChanged(int axis, const QString& text);
    void setCountSilently(int axis, double count);
    void showValue(QLineEdit* edit, double value, int digits);

    QFileInfo m_fileInfo;
    int m_unitIndex = 0;
    double m_unitFactor = 1.0;
    double m_fileFactor = 1.0;
    double m_voxelLength = 0.0;
    std::array<double, 3> m_lengths{};
    std::array<double, 3> m_origins{};
    std::array<int, 3> m_counts{1, 1, 1};
    bool m_fromLength = false;
    bool m_fromVoxelLength = false;
    QStringList m_axisNames{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};

    QLabel* m_fileLabel = nullptr;
    QPushButton* m_browse = nullptr;
    QGroupBox* m_group = nullptr;
    QComboBox* m_mode = nullptr;
    QCheckBox* m_overwrite = nullptr;
    std::array<QLabel*, 3> m_lengthLabel{};
    std::array<QLineEdit*, 3> m_lengthEdit{};
    std::array<QLabel*, 3> m_countLabel{};
    std::array<QSpinBox*, 3> m_countBox{};
    std::array<QLabel*, 3> m_originLabel{};
    std::array<QLineEdit*, 3> m_originEdit{};
    QComboBox* m_fileUnit = nullptr;
    QCheckBox* m_perComponent = nullptr;
    QLineEdit* m_voxelLengthEdit = nullptr;
    QComboBox* m_units = nullptr;
    QPushButton* m_suggest = nullptr;
    QPushButton* m_load = nullptr;
};

}  // namespace tessaro
