#pragma once

#include "core/results/ResultPage.h"

#include <QDialog>
#include <QString>

class QGridLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;

namespace tessaro {

// The window of one open result file: its header, a light telling whether the
// structure in memory is the one the result was computed on, the maps, the
// report and the description, and buttons that act through the result
// commands, so that every action is checked, logged and recorded. Made,
// rebuilt and deleted only by the core's result list.
class ResultViewer : public QDialog
{
    Q_OBJECT

public:
    explicit ResultViewer(const ResultPage& page);
    ~ResultViewer() override;

    // Takes the record and rebuilds header and pages; the selected inner tab
    // stays. False, with no pages, for a record that could not be read.
    bool buildPages(ResultPage page);
    // mode "Specific" or "Generic".
    void loadExcel(const QString& mode);

    const ResultPage& page() const { return m_page; }
    QLabel* moduleLabel() const { return m_moduleLabel; }
    QLabel* commandLabel() const { return m_commandLabel; }
    QLabel* dateLabel() const { return m_dateLabel; }
    QLabel* domainLabel() const { return m_domainLabel; }
    QLabel* fitIndicator() const { return m_fitIndicator; }
    // Null while no pages are built.
    QTextEdit* reportView() const { return m_reportView; }
    QTabWidget* outerTabs() const { return m_outerTabs; }
    QTabWidget* innerTabs() const { return m_innerTabs; }
    QPushButton* loadStructureButton() const { return m_loadStructureButton; }
    QPushButton* packButton() const { return m_packButton; }
    QPushButton* unpackButton() const { return m_unpackButton; }
    QPushButton* excelSpecificButton() const { return m_excelSpecificButton; }
    QPushButton* excelGenericButton() const { return m_excelGenericButton; }
    QPushButton* matlabButton() const { return m_matlabButton; }
    // Null without a "Metadata" page.
    QPushButton* editParametersButton() const { return m_editParametersButton; }

public slots:
    // Hides QWidget::updateGeometry on purpose: the viewer's own name for
    // refreshing the structure-fit light.
    void updateGeometry();
    void loadStructure();
    void saveAsHtml();
    void loadInput();
    void packResult();
    void unPackResult();
    void clickedClose();
    void reject() override;
    void loadExcelSpecific();
    void loadExcelGeneric();
    // Opens the result file with the toolbox in a Matlab desktop.
    void loadQuantrel();
    void saveParameterMap();

private:
    void createLayout();
    void fillHeader();
    void clearHeader();
    void dropPages();
    void updateButtons();

    QLabel* m_moduleLabel = nullptr;
    QLabel* m_commandLabel = nullptr;
    QLabel* m_dateLabel = nullptr;
    QLabel* m_domainLabel = nullptr;
    QLabel* m_fitIndicator = nullptr;
    QTextEdit* m_reportView = nullptr;
    QTabWidget* m_outerTabs = nullptr;
    QTabWidget* m_innerTabs = nullptr;
    QGridLayout* m_pageArea = nullptr;
    ResultPage m_page;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_storeHtmlButton = nullptr;
    QPushButton* m_loadInputButton = nullptr;
    QPushButton* m_loadStructureButton = nullptr;
    QPushButton* m_packButton = nullptr;
    QPushButton* m_unpackButton = nullptr;
    QPushButton* m_excelSpecificButton = nullptr;
    QPushButton* m_excelGenericButton = nullptr;
    QPushButton* m_matlabButton = nullptr;
    QPushButton* m_editParametersButton = nullptr;
};

}  // namespace tessaro
