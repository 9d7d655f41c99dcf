#pragma once

#include <QString>
#include <QWidget>

class QTextEdit;

namespace tessaro {

// The editable description of a result, saved straight into its result file;
// the viewer is not rebuilt.
class DescriptionWidget : public QWidget
{
    Q_OBJECT

public:
    DescriptionWidget(const QString& resultFilePath, const QString& description);

    QTextEdit* editor() const { return m_editor; }

public slots:
    void saveDesciption();

private:
    QString m_resultFilePath;
    QTextEdit* m_editor = nullptr;
};

}  // namespace tessaro
