#pragma once

#include <QObject>

#include <memory>

class QGridLayout;

namespace tessaro {

class EditDoubleSliderBox;

// Two floating-point boxes that keep first <= second: a box that passes the
// other takes the other along. One change gives one signalValueChanged.
class LinkedEditDoubleSliderBox : public QObject
{
    Q_OBJECT

public:
    // The second box at row, the first below it.
    LinkedEditDoubleSliderBox(const QString& firstLabel, const QString& secondLabel, QGridLayout* layout, int row,
                              int column, bool withSlider, QWidget* parent = nullptr);
    ~LinkedEditDoubleSliderBox() override;

    EditDoubleSliderBox* first() const { return m_first.get(); }
    EditDoubleSliderBox* second() const { return m_second.get(); }

signals:
    void signalValueChanged(double first, double second);

public slots:
    void setVisible(bool visible);

private slots:
    void slotValueChanged1(double value);
    void slotValueChanged2(double value);

private:
    std::unique_ptr<EditDoubleSliderBox> m_first;
    std::unique_ptr<EditDoubleSliderBox> m_second;
    bool m_report = true;
};

}  // namespace tessaro
