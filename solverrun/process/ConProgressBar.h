#pragma once

#include <QObject>
#include <QString>
#include <QVector>

namespace tessaro {

// Shows the program-wide progress state as one console line that rewrites
// itself; used in command-line mode.
class ConProgressBar : public QObject
{
    Q_OBJECT

public:
    explicit ConProgressBar(QObject* parent = nullptr);

    // The line for these percentages (outermost first) under the innermost title.
    static QString progressLine(const QString& innermostTitle, const QVector<int>& percentages);

public slots:
    void showProgress();

private:
    QVector<int> m_printed;
};

}  // namespace tessaro
