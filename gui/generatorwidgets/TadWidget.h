#pragma once

#include <QString>
#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaro {

class Domain;
class SettingsMap;

// Names an analytic-object file as input and shows its domain. The three
// descriptions of the grid size stay consistent while the user edits them:
// a length or the voxel length gives the counts, a count gives the voxel
// length. Values are kept in metres; the edits show them times unitFactor.
class TadWidget : public QWidget
{
    Q_OBJECT

public:
    TadWidget();
    ~TadWidget() override;

    // The file name under key, the domain from the "Domain" block.
    bool mapToDialog(SettingsMap& map, const QString& key);
    bool dialogToMap(SettingsMap& map, const QString& key);
    // Appends the first failure's text to message.
    bool check(QString& message);

    void getDomain(Domain& domain) const;
    void showDomain(const Domain& domain);

    // The periodicity the host's command always uses: the boxes take these
    // states and can no longer be changed.
    void setPeriodicity(bool x, bool y, bool z);
    void fixPeriodicity(bool x, bool y, bool z) { setPeriodicity(x, y, z); }

    void disableLengths();
    void disableVoxelCounts();
    void disableVoxelLength();
    void setOriginDisabled(bool disabled);
    void setPeriodicDisabled(bool disabled);

    // The steps of browse() after the file was chosen.
    void chooseFile(const QString& fileName);

    QString fileName() const;
    double unitFactor() const { return m_unitFactor; }

    QLineEdit* fileNameEdit = nullptr;
    QPushButton* browseButton = nullptr;
    std::array<QLineEdit*, 3> lengthEdits{};
    std::array<QLineEdit*, 3> countEdits{};
    std::array<QLineEdit*, 3> originEdits{};
    QLineEdit* voxelLengthEdit = nullptr;
    std::array<QCheckBox*, 3> periodicBoxes{};
    // Behind the lengths, the origins and the voxel length, in that order.
    std::array<QLabel*, 7> unitLabels{};

public slots:
    void changeUnit(const QString& unit);

private slots:
    void lengthXChanged(const QString& text);
    void lengthYChanged(const QString& text);
    void lengthZChanged(const QString& text);
    void NXChanged(const QString& text);
    void NYChanged(const QString& text);
    void NZChanged(const QString& text);
    void voxelLengthChanged(const QString& text);
    void browse();

private:
    void lengthChanged(int axis, const QString& text);
    void countChanged(int axis, const QString& text);
    void showCount(int axis, int count);
    QString lengthText(double metres) const;
    double editValue(const QLineEdit* edit) const;

    double m_unitFactor = 1.0;
    bool m_lengthEditing = false;
    bool m_voxelLengthEditing = false;
    bool m_periodicityFree = true;
    std::array<double, 3> m_lengths{};
    std::array<double, 3> m_origin{};
    std::array<int, 3> m_counts{};
    double m_voxelLength = 0.0;

    std::array<QLabel*, 3> m_lengthLabels{};
    std::array<QLabel*, 3> m_countLabels{};
    std::array<QLabel*, 3> m_originLabels{};
    std::array<QLabel*, 3> m_periodicLabels{};
    QLabel* m_voxelLengthLabel = nullptr;
};

}  // namespace tessaro
