#pragma once

#include <QFileInfo>
#include <QGroupBox>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tessaro {

class ConstituentMaterial;
class EditRangeSlider;
class Histogram;

// The file kinds the volume import panel tells apart.
enum class VolFileType
{
    Other,
    Dat,
    Vol,
    Raw,
    Rek,
    Iass,
    Am,
    Vox,
    Vgi,
    Lbs,
    Clbs,
    Image,
    Tst,
    Les,
    T32,
    Trw,
    Txm
};

// What a .vgi description file gives: extents, voxel length (metres), an
// optional region of interest (one-based after adjustment) and thresholds.
struct VgiInfo
{
    std::array<std::uint32_t, 3> extents{0, 0, 0};
    double voxelLength = 1e-6;
    bool hasRoi = false;
    std::vector<std::uint32_t> roiStart;
    std::vector<std::uint32_t> roiEnd;
    bool hasThresholds = false;
    std::vector<double> thresholds;
    QString dataType = QStringLiteral("float");
};

// The module panel "Ingrevo-Vol": picks a volume file, probes its header for
// extents and voxel length, lets the user crop it, and fills the parameter
// blocks of the import commands. It keeps only the chosen file; extents,
// voxel length and unit live in the start-up settings under "Ingrevo:Vol",
// so a macro or a script runs the same commands as the panel.
class IngrevoVolGUI : public QGroupBox
{
    Q_OBJECT

public:
    IngrevoVolGUI();
    ~IngrevoVolGUI() override;

    // The combo's filter texts; image formats as the image library reports them.
    static QStringList fileFilters();
    // The kind of a suffix (compared lower-cased; "*" and unknown give Other).
    static VolFileType fileTypeOf(const QString& suffix);
    static VolFileType fileTypeOfPath(const QString& path);

    void storeState();
    void resetPanel();
    void setFileName(const QString& path);
    void showParametersFor(VolFileType kind);
    // browse() after its file dialog: checks the path, probes the file and
    // fills the widgets. False when the path does not exist.
    bool chooseFile(const QString& path);

    // Generic header reading through the volume-file readers.
    bool readHeaderInfo(VolFileType kind, std::array<std::uint32_t, 3>& extents, double& voxelLength);
    // Reads the .vgi file of fileInfo; on success fileInfo names its data file.
    bool readVgiFile(VgiInfo& info);

    // The import (grey false) or grey-value (grey true) block of the kind.
    void writeCommandParameters(VolFileType kind, std::vector<double>& thresholds,
                                std::vector<ConstituentMaterial>& materials, bool grey);
    // The grey-value histogram of the cut-out; none when the read failed.
    std::shared_ptr<const Histogram> computeHistogram();

    VolFileType kind() const { return m_kind; }
    QComboBox* fileTypeBox() const { return m_fileType; }
    QComboBox* unitBox() const { return m_unit; }
    QComboBox* formatBox() const { return m_format; }
    QLineEdit* voxelLengthEdit() const { return m_voxelLengthEdit; }
    QLineEdit* imageNameEdit() const { return m_imageName; }
    QLabel* fileLabel() const { return m_fileLabel; }
    QGroupBox* parameterGroup() const { return m_group; }
    QSpinBox* extentBox(int axis) const { return m_extent[std::size_t(axis)]; }
    EditRangeSlider* cropRange(int axis) const { return m_crop[std::size_t(axis)]; }
    QSpinBox* headerSizeBox() const { return m_headerSize; }
    QSpinBox* firstImageBox() const { return m_first; }
    QSpinBox* lastImageBox() const { return m_last; }
    QCheckBox* allFilesBox() const { return m_allFiles; }
    QPushButton* loadButton() const { return m_load; }
    QPushButton* importButton() const { return m_import; }
    const QString& dialogFilter() const { return m_dialogFilter; }

private slots:
    void n0Changed();
    void n1Changed();
    void n2Changed();
    void sliderRangeChanged();
    void unitsChanged();
    void allFilesChanged(bool on);
    void browse();
    bool load();
    bool import();
    void exportHistogram();
    void fileTypeChanged();

private:
    void buildWidgets();
    void restoreState();
    void extentChanged(int axis);
    void showVoxelLength();
    double factorOf(int unitIndex) const;
    void applyVgi(VgiInfo& info, std::array<std::uint32_t, 3>& extents, double& voxelLength, bool& sizeKnown);
    void readRekHeader();
    void readVoxHeader();
    void readTrwHeader(const QString& path);
    // Converts the chosen .txm file to "<base>_Converted.trw" beside it with
    // the installation's script "Python/tsmodules/ImportTXM.py", run as
    // "Tessaro:ExecutePython", and reads the converted file's header.
    void readTxmFile();
    QString chosenPath() const;
    bool runCommand(class Cmd& cmd);

    double m_voxelLength = 0.0;
    double m_unitFactor = 1.0;
    QString m_dialogFilter;
    QFileInfo m_fileInfo;
    QString m_convertedFileName;
    QStringList m_axisNames{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
    VolFileType m_kind = VolFileType::Other;

    QComboBox* m_fileType = nullptr;
    QPushButton* m_browse = nullptr;
    QLabel* m_fileLabel = nullptr;
    QGroupBox* m_group = nullptr;
    QLineEdit* m_voxelLengthEdit = nullptr;
    QComboBox* m_unit = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_import = nullptr;
    std::array<QLabel*, 3> m_extentLabel{};
    std::array<QSpinBox*, 3> m_extent{};
    std::array<EditRangeSlider*, 3> m_crop{};
    QLabel* m_headerLabel = nullptr;
    QSpinBox* m_headerSize = nullptr;
    QLabel* m_formatLabel = nullptr;
    QComboBox* m_format = nullptr;
    QCheckBox* m_allFiles = nullptr;
    QLabel* m_imageNameLabel = nullptr;
    QLineEdit* m_imageName = nullptr;
    QLabel* m_firstLastLabel = nullptr;
    QSpinBox* m_first = nullptr;
    QSpinBox* m_last = nullptr;
};

}  // namespace tessaro
