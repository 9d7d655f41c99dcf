#pragma once

#include <QColor>
#include <QObject>

#include <array>
#include <cstddef>

namespace tessaro::Textavo::NewWeave {

// The display colours of the four materials of one thread direction, black
// until the thread-type editors report theirs. Every set emits changed().
class MaterialColors : public QObject
{
    Q_OBJECT
public:
    explicit MaterialColors(QObject* parent = nullptr);

    // Materials 0..3; beyond, std::out_of_range.
    QColor color(std::size_t i) const;
    void setColor(std::size_t i, const QColor& color);

signals:
    void changed();

public slots:
    void setColor0(QColor color);
    void setColor1(QColor color);
    void setColor2(QColor color);
    void setColor3(QColor color);

private:
    std::array<QColor, 4> colors{QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0)};
};

}  // namespace tessaro::Textavo::NewWeave
