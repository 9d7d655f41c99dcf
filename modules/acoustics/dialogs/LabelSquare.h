#pragma once

#include <QBrush>
#include <QWidget>

namespace tessaro::Sonivar {

// The small pattern square in front of a layer row, filled like the row's
// layer in the tube drawing.
class LabelSquare : public QWidget
{
    Q_OBJECT

public:
    explicit LabelSquare(QWidget* parent = nullptr);

    void setBrush(const QBrush& brush);
    const QBrush& brush() const { return m_brush; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBrush m_brush;
};

}  // namespace tessaro::Sonivar
