#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <vector>

class QGridLayout;
class QLabel;
class QProgressBar;
class QTextBrowser;

namespace tessaro {

class GraphWidget;

// The progress window of window mode: one row per open progress level (an
// optional chart, a bar, the level's text and the time left) and, while a
// console solver runs, its description page. Every update processes the
// pending events, which keeps the windows painted and Cancel usable while a
// command runs on the main thread.
class ProgressDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProgressDialog(QWidget* parent);
    ~ProgressDialog() override;

    struct Row
    {
        QProgressBar* bar;
        QLabel* description;
        QLabel* time;
    };

    // Raises the window now when the progress window is hidden, otherwise
    // once it hides.
    void raiseAfterProgress(QWidget* window);

    int rowCount() const { return m_rowCount; }
    const std::vector<Row>& rows() const { return m_rows; }
    const std::vector<GraphWidget*>& charts() const { return m_charts; }
    QTextBrowser* page() const { return m_page; }
    int baseWidth() const { return m_baseWidth; }

public slots:
    void showProgress();
    QString splashScreen(const QString& modStr);
    void cancelClicked();
    void showDialog();
    void hideDialog();
    void widgetDestroyed(QObject* o);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void addRow();
    void removeLastRow();

    int m_rowCount = 0;
    bool m_pageShown = false;
    QGridLayout* m_grid = nullptr;
    std::vector<Row> m_rows;
    std::vector<GraphWidget*> m_charts;
    QTextBrowser* m_page = nullptr;
    int m_baseWidth = 500;
    int m_rowHeight = 0;
    int m_chartHeight = 0;
    int m_pageHeight = 0;
    bool m_firstShow = true;
    QList<QPointer<QWidget>> m_raiseList;
};

}  // namespace tessaro
