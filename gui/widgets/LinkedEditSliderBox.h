#pragma once

#include <QObject>

#include <memory>

class QGridLayout;

namespace tessaro {

class EditSliderBox;

// Two integer boxes that keep an order: when one reaches or passes the
// other, the other moves to lie the gap beyond it. One change of either box
// gives exactly one signalValueChanged with the final pair.
class LinkedEditSliderBox : public QObject
{
    Q_OBJECT

public:
    // The first box at row and the second below it when firstOnTop, else
    // the other way round.
    LinkedEditSliderBox(const QString& firstLabel, const QString& secondLabel, QGridLayout* layout, int row,
                        int column, bool withSlider, QWidget* parent = nullptr, int gap = 1, bool firstOnTop = true);
    ~LinkedEditSliderBox() override;

    EditSliderBox* first() const { return m_first.get(); }
    EditSliderBox* second() const { return m_second.get(); }
    void setLabels(const QString& first, const QString& second);
    void setToolTips(const QString& first, const QString& second);

signals:
    void signalValueChanged(int first, int second);

public slots:
    void setVisible(bool visible);

private slots:
    void slotValueChanged1(int value);
    void slotValueChanged2(int value);

private:
    std::unique_ptr<EditSliderBox> m_first;
    std::unique_ptr<EditSliderBox> m_second;
    int m_gap;
    bool m_report = true;
};

}  // namespace tessaro
