#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QAbstractSpinBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QSlider;
class QSpinBox;

namespace tessaro {

class EditRangeSlider;
class PreviewWidget;

// The parameter gallery of one smoothing or sharpening filter: for every
// value of one parameter it filters a small box of the current grey-value
// image around the selected plane and shows that plane as a tile, beside the
// unfiltered "original". It only looks: the store holds the full image again
// after every tile (the preview of GrayValueImage), no setting is written and
// nothing is handed back.
//
// Cost per tile: a copy of the box (the in-plane rectangle of the range
// controls, at most 2m + 1 planes along the view axis for a filter reach m)
// and the kernel on it; one box exists at a time.
class FilterPreview : public QDialog
{
    Q_OBJECT

public:
    // 0 median, 1 Gauss, 2 mean, 3 sharpen, 4 non-local means.
    FilterPreview(int filterType, QWidget* parent = nullptr);
    ~FilterPreview() override;

    int filterType() const { return m_type; }
    // The tiles now shown, "original" first.
    const std::vector<PreviewWidget*>& tiles() const { return m_tiles; }
    QStringList tileCaptions() const;

    // The controls, for the caller's tests: parameter rows in page order.
    QAbstractSpinBox* firstBox(int row) const { return m_rows.at(static_cast<std::size_t>(row)).first; }
    QAbstractSpinBox* lastBox(int row) const { return m_rows.at(static_cast<std::size_t>(row)).last; }
    QAbstractSpinBox* stepBox(int row) const { return m_rows.at(static_cast<std::size_t>(row)).step; }
    QComboBox* varyingBox() const { return m_varying; }
    QComboBox* directionBox() const { return m_direction; }
    QComboBox* zoomBox() const { return m_zoom; }
    QSpinBox* sliceBox(int axis) const { return m_sliceBox.at(static_cast<std::size_t>(axis)); }
    EditRangeSlider* rangeControl(int axis) const { return m_range.at(static_cast<std::size_t>(axis)); }

public slots:
    void update();
    void directionChanged(int index);
    void gaussComboChanged();
    void sharpenComboChanged();
    void nlmComboChanged();

private:
    // One parameter row: its label, first box and, where the parameter can
    // vary, the " last: " label, last box and step row.
    struct ParamRow
    {
        QLabel* label = nullptr;
        QAbstractSpinBox* first = nullptr;
        QLabel* lastLabel = nullptr;
        QAbstractSpinBox* last = nullptr;
        QLabel* stepLabel = nullptr;
        QAbstractSpinBox* step = nullptr;
        QString varyingText;
        QString fixedText;
    };

    void buildViewGrid();
    void buildPage();
    ParamRow& addRow(int row, const QString& varyingText, const QString& fixedText, QAbstractSpinBox* first,
                     QAbstractSpinBox* last);
    void addStep(ParamRow& param, int row, const QString& text, QAbstractSpinBox* step);
    // Shows the long texts and series boxes of the chosen row only.
    void relabel(QComboBox* chooser);
    void clearTiles();
    void runSeries();
    // Inclusive bounds; along the view axis at most m planes to each side of s.
    void computeBox(int margin);
    void addTile(const QString& direction, const QString& caption, int column);
    // Filters the box around s with the given reach and adds its tile.
    template <class Kernel>
    void filteredTile(int margin, const QString& caption, Kernel&& kernel);
    int viewAxis() const;
    int selectedPlane() const;

    int m_type;
    std::array<int, 3> m_n{};
    std::array<int, 3> m_lo{};
    std::array<int, 3> m_hi{};

    QComboBox* m_direction = nullptr;
    QComboBox* m_zoom = nullptr;
    std::array<EditRangeSlider*, 3> m_range{};
    std::array<QSpinBox*, 3> m_sliceBox{};
    std::array<QSlider*, 3> m_sliceSlider{};
    QComboBox* m_varying = nullptr;
    std::vector<ParamRow> m_rows;

    QGridLayout* m_viewGrid = nullptr;
    QGridLayout* m_paramGrid = nullptr;
    QGridLayout* m_tileGrid = nullptr;
    QWidget* m_tileHost = nullptr;
    std::vector<PreviewWidget*> m_tiles;
    int m_nextColumn = 0;
};

}  // namespace tessaro
