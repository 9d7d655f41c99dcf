#pragma once

#include <QString>
#include <QSvgWidget>

namespace tessaro {

// The picture of an object type in the object list: the SVG picture of the
// resource archive named by its path (":/Sphere", ":/ShortCircular", ...).
class TadImageWidget : public QSvgWidget
{
    Q_OBJECT

public:
    TadImageWidget(int typeIndex, const QString& file, int width, int height);

    // Expanded: square; minimised: no height.
    void setViewMode(bool expanded);

    int typeIndex() const { return m_typeIndex; }
    QString file() const { return m_file; }

private:
    const int m_typeIndex;
    const QString m_file;
};

}  // namespace tessaro
