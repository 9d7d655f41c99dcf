/*
 * Shows one result in a window: a header, tabs with its report, maps, plots and metadata, and a
 * row of buttons that act on it. The constructor creates the fixed frame once; buildPages then
 * stores the page in m_page and derives the tabs, header and button states from it, and can run
 * again with a new page. The slots work from m_page, and those that start a command first put its
 * parameters into the shared settings. Packing, unpacking and changing parameters end with a
 * reload of the result.
 */
#include "gui/results/viewer/ResultViewer.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdError.h"
#include "app/commands/CmdQueue.h"
#include "app/core/TS.h"
#include "core/startup/FileDialogs.h"
#include "app/core/ProjectPath.h"
#include "app/generalcommands/ChangeTSRParameters.h"
#include "app/generalcommands/CloseTsrCmd.h"
#include "app/generalcommands/LoadExcelCmd.h"
#include "app/generalcommands/LoadFileCmd.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/commands/LoadTadCmd.h"
#include "core/settings/vocabulary/KeyPath.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/processing/commands/PackResultsCmd.h"
#include "generators/processing/widgets/PackResultsDialog.h"
#include "gui/results/commands/Matlab.h"
#include "gui/results/viewer/DescriptionWidget.h"
#include "gui/results/viewer/EditMapDialog.h"
#include "gui/results/viewer/ReportHtml.h"
#include "gui/results/viewer/ResultPageBuilders.h"
#include "gui/results/plots/MasterTsrVisTab.h"
#include "gui/results/tabs/TabDispatch.h"
#include "gui/results/tabs/VisualisationTab.h"
#include "gui/results/viewer/ShowResultViewer.h"
#include "core/text/TextFormat.h"
#include "gui/widgets/StringMapTable.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextStream>

#include <algorithm>

namespace tessaro {

namespace {

constexpr qsizetype maxWholeTitlePath = 54;

// A path of up to 54 characters is shown whole. A longer one keeps its first 3 and last 49
// characters around "...", so a path of 80 characters takes 55 in the title and the file name at
// its end stays readable.
QString titleOf(const QString& path)
{
    if (path.size() <= maxWholeTitlePath)
        return QStringLiteral("tsr: ") + path;
    return QStringLiteral("tsr: ") + path.left(3) + QStringLiteral("...") + path.right(49);
}

// Without the setting the size is 9. A given size is held between 6 and 20, so 30 gives 20 and 2
// gives 6.
int resultFontSize()
{
    const QString key = QStringLiteral("Tessaro:OutputOptions:ResultFontSize");
    SettingsMap& settings = SettingsStore::instance().current;
    if (!settings.contains(key))
        return 9;
    return std::clamp(settings.getInt(key), 6, 20);
}

bool hasKeys(const SettingsMap& map)
{
    return !map.keys(false).isEmpty();
}

StringMapTable* mapTable(SettingsMap& map)
{
    auto* table = new StringMapTable;
    table->setMap(map);
    return table;
}

// Draws a filled circle of s pixels on a square of s + 2. With s = 12 the pixmap is 14 pixels
// wide, and 2 pixels of background remain at the right and the bottom.
QPixmap fitLight(int s, const QColor& background, const QColor& light)
{
    QPixmap pixmap(s + 2, s + 2);
    pixmap.fill(background);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(light);
    painter.drawEllipse(QRect(QPoint(0, 0), QPoint(s - 1, s - 1)));
    return pixmap;
}

// The spreadsheet add-in has a specific layout only for these results.
bool hasSpecificExcelMode(const ResultPage& page)
{
    const QString& module = page.moduleName;
    const QString& command = page.commandName;
    if (module == QLatin1String("Colamer-Element") || module == QLatin1String("Colamer"))
        return true;
    if (command == QLatin1String("Lacuvar:GeometricPSD") || command == QLatin1String("Lacuvar:PorosimetryPSD")
        || command == QLatin1String("Lacuvar:ChordLengthDistribution")
        || command == QLatin1String("Substrel:SaveStatistics"))
        return true;
    // Imbuvar and Hydrelo are matched by exclusion, so each of their commands but the named one
    // qualifies, while Lacuvar and Substrel commands have to be listed one by one.
    if (module == QLatin1String("Imbuvar") && command != QLatin1String("Imbuvar:DynamicSaturation"))
        return true;
    return module == QLatin1String("Hydrelo") && command != QLatin1String("Hydrelo:SolveForchheimer");
}

// The program-wide settings, not a copy. Commands are started here without arguments; their
// parameters are put into this map just before the run.
SettingsMap& settings()
{
    return SettingsStore::instance().current;
}

}  // namespace

ResultViewer::ResultViewer(const ResultPage& page)
    : QDialog(nullptr)
{
    setWindowTitle(titleOf(page.resultFilePath));
    // The frame comes first, because buildPages writes into the labels, buttons and page area that
    // createLayout creates.
    createLayout();
    setModal(false);
    buildPages(page);
    // The fit light depends on the loaded structure as well as on the page, so it is redrawn
    // whenever the structure changes.
    connect(&TS::instance(), &TS::GeometryChanged, this, &ResultViewer::updateGeometry);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    // The size hint is taken after the pages are built and so reflects their content. The height
    // is two thirds of the width: a hint of 900 gives 900 x 600. A hint of 600 would give a height
    // of 400, which the minimum below raises to 500.
    const int w = sizeHint().width();
    resize(w, 2 * w / 3);
    setMinimumWidth(520);
    setMinimumHeight(500);
}

ResultViewer::~ResultViewer()
{
    logDebug("ResultViewer deleted\n");
}

// Runs once, from the constructor. Header, page area and buttons outlive a change of page; only
// the tabs placed in m_pageArea are exchanged.
void ResultViewer::createLayout()
{
    auto* grid = new QGridLayout(this);
    m_moduleLabel = new QLabel;
    m_commandLabel = new QLabel;
    m_dateLabel = new QLabel;
    m_domainLabel = new QLabel;
    m_fitIndicator = new QLabel;
    grid->addWidget(m_moduleLabel, 0, 0, 1, 2);
    grid->addWidget(m_commandLabel, 1, 0, 1, 2);
    grid->addWidget(m_dateLabel, 2, 0, 1, 2);
    grid->addWidget(m_domainLabel, 3, 0, 1, 2);
    grid->addWidget(m_fitIndicator, 0, 3, 1, 1, Qt::AlignRight);

    m_loadStructureButton = new QPushButton(QStringLiteral("Load Structure"));
    m_loadStructureButton->setToolTip(QStringLiteral("Loads the structure this result belongs to."));
    connect(m_loadStructureButton, &QPushButton::clicked, this, &ResultViewer::loadStructure);
    grid->addWidget(m_loadStructureButton, 3, 2, 1, 1, Qt::AlignLeft);

    auto* logo = new QLabel;
    const QPixmap logoPixmap(QStringLiteral(":/TSLogo"));
    if (!logoPixmap.isNull())
        logo->setPixmap(logoPixmap.scaled(140, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    grid->addWidget(logo, 1, 3, 2, 1, Qt::AlignRight);

    m_pageArea = new QGridLayout;
    grid->addLayout(m_pageArea, 4, 0, 1, 4);
    auto* buttonRow = new QGridLayout;
    grid->addLayout(buttonRow, 5, 0, 1, 4);
    // Column 2 takes the spare width, which keeps the labels at the left edge and the light and
    // logo at the right.
    grid->setColumnStretch(2, 1);

    // Adds a button to the row and returns it. The texts are read as UTF-8, and a null toolTip
    // leaves the button without one.
    const auto button = [buttonRow](int column, const char* text, const char* toolTip) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        if (toolTip)
            b->setToolTip(QString::fromUtf8(toolTip));
        buttonRow->addWidget(b, 0, column);
        return b;
    };
    m_packButton = button(0, "Clean-Up / Pack",
                          "Allow to clean-up the files in the result folder and to pack the result folder as *.zip "
                          "archive.");
    m_unpackButton = button(1, "Unpack", "Allow to un-pack result data which is pacjed as *.zip archive.");
    m_excelSpecificButton = button(2, "Excel (specific)", "Opens the result file with Tabellix (specific mode).");
    m_excelGenericButton = button(3, "Excel (generic)", "Opens the result file with Tabellix (generic mode).");
    m_matlabButton = button(4, "Matlab", "Opens the result file with Quantrel in Matlab");
    m_loadInputButton = button(5, "Load Input Map", "Loads the data from the Input Map into the GUI.");
    m_storeHtmlButton = button(6, "Store As Html", "Stores the Report as html file.");
    m_closeButton = button(7, "Close", nullptr);

    connect(m_packButton, &QPushButton::clicked, this, &ResultViewer::packResult);
    connect(m_unpackButton, &QPushButton::clicked, this, &ResultViewer::unPackResult);

    connect(m_excelSpecificButton, &QPushButton::clicked, this, &ResultViewer::loadExcelSpecific);
    connect(m_excelGenericButton, &QPushButton::clicked, this, &ResultViewer::loadExcelGeneric);
    connect(m_matlabButton, &QPushButton::clicked, this, &ResultViewer::loadQuantrel);
    connect(m_loadInputButton, &QPushButton::clicked, this, &ResultViewer::loadInput);
    connect(m_storeHtmlButton, &QPushButton::clicked, this, &ResultViewer::saveAsHtml);
    connect(m_closeButton, &QPushButton::clicked, this, &ResultViewer::clickedClose);
    // The generic button gets its state only here, whereas the specific one is decided again for
    // each valid page in updateButtons.
    if (!isExcelInstalled()) {
        m_excelSpecificButton->setEnabled(false);
        m_excelGenericButton->setEnabled(false);
    }
}

void ResultViewer::dropPages()
{
    // Deferred: a reload may be started from a widget on one of these pages.
    // Detached at once, so the new pages are the only ones in the window.
    if (m_outerTabs) {
        // The inner tabs sit inside the outer ones, directly or through the splitter, and are
        // deleted along with them. They need handling of their own only when there are no outer
        // tabs.
        m_outerTabs->hide();
        m_outerTabs->setParent(nullptr);
        m_outerTabs->deleteLater();
    } else if (m_innerTabs) {
        m_innerTabs->setParent(nullptr);
        m_innerTabs->deleteLater();
    }
    // The old widgets live on until the event loop deletes them, so the pointers are cleared now.
    // saveAsHtml relies on a null m_reportView to know that no report is shown.
    m_outerTabs = nullptr;
    m_innerTabs = nullptr;
    m_reportView = nullptr;
    m_editParametersButton = nullptr;
}

// Blanks the header for a page that is not valid, so that nothing of the previous result stays on
// view.
void ResultViewer::clearHeader()
{
    for (QLabel* label : {m_moduleLabel, m_commandLabel, m_dateLabel, m_domainLabel})
        label->clear();
    m_domainLabel->setVisible(false);
    m_fitIndicator->clear();
    m_fitIndicator->setToolTip(QString());
}

void ResultViewer::fillHeader()
{
    // commandName has the form module:command. "Lacuvar:GeometricPSD" gives the command
    // GeometricPSD here and the module Lacuvar below.
    const QString command = m_page.commandName.section(QLatin1Char(':'), 1, 1);
    const QString variant = m_page.subtitle.isEmpty()
                                ? QString()
                                : QStringLiteral("( ") + m_page.subtitle + QStringLiteral(" )");
    m_commandLabel->setText(QStringLiteral("Command:  ") + command + QStringLiteral(" ") + variant);
    // The three texts are passed to one arg call, which replaces the markers in a single step; a
    // percent sign inside one of them is not taken for a marker.
    m_moduleLabel->setText(QStringLiteral("Module:  %1   (%2 Build %3)")
                               .arg(m_page.commandName.section(QLatin1Char(':'), 0, 0),
                                    m_page.header.getReleaseText(), QString::number(m_page.header.getRevision())));
    m_dateLabel->setText(m_page.header.getCreationDate().toString(QStringLiteral("ddd MMM d yyyy")));
    // Boxels have three edge lengths, voxels a single one.
    if (m_page.useBoxels)
        m_domainLabel->setText(QStringLiteral("Domain: %1 x %2 x %3    Boxel: %4 x %5 x %6")
                                   .arg(QString::number(m_page.nx), QString::number(m_page.ny),
                                        QString::number(m_page.nz), lengthToText(m_page.boxelLengthX),
                                        lengthToText(m_page.boxelLengthY), lengthToText(m_page.boxelLengthZ)));
    else
        m_domainLabel->setText(QStringLiteral("Domain: %1 x %2 x %3    Voxel: %4")
                                   .arg(QString::number(m_page.nx), QString::number(m_page.ny),
                                        QString::number(m_page.nz), lengthToText(m_page.voxelLength)));
    // The text is set in either case but shown only when the geometry is known. This also brings
    // the label back after clearHeader has hidden it.
    m_domainLabel->setVisible(m_page.geometryKnown);
    updateGeometry();
}

// Replaces the shown result. The page is taken by value and moved into m_page, which the slots
// read from then on. Returns false for a page that is not valid; the window then has a blank
// header and no tabs.
bool ResultViewer::buildPages(ResultPage page)
{
    m_page = std::move(page);
    // Read before dropPages clears the pointer, so that a reload can return to the inner tab the
    // user was on.
    const int innerIndex = m_innerTabs ? m_innerTabs->currentIndex() : 0;
    dropPages();
    if (!m_page.valid) {
        clearHeader();
        return false;
    }

    m_reportView = new QTextEdit;
    m_reportView->setReadOnly(true);
    const int fontSize = resultFontSize();
    logDebug("The result font size is %d.\n", fontSize);
    QFont font = m_reportView->font();
    font.setPointSize(fontSize);
    m_reportView->setFont(font);
    // The page is filtered before setHtml, which would otherwise lay out lengths and cell texts of
    // any size.
    m_reportView->setHtml(safeReportHtml(m_page.resultInfoPage));

    fillHeader();

    m_outerTabs = new QTabWidget;
    m_pageArea->addWidget(m_outerTabs, 0, 0);
    m_outerTabs->addTab(mapTable(m_page.inputMap), QStringLiteral("Input Map"));
    if (hasKeys(m_page.logMap))
        m_outerTabs->addTab(mapTable(m_page.logMap), QStringLiteral("Log Map"));
    const ResultPageBuilders& builders = ResultPageBuilders::instance();
    QWidget* panel = nullptr;
    if (hasKeys(m_page.postProcessingMap)) {
        m_outerTabs->addTab(mapTable(m_page.postProcessingMap), QStringLiteral("Post Map"));
        // The builders are optional, and calling an empty std::function throws, so each is tested
        // first. A builder may also return null, which leaves its page out.
        if (builders.postProcessingPanel)
            panel = builders.postProcessingPanel(m_page);
    }

    m_innerTabs = new QTabWidget;
    m_innerTabs->addTab(m_reportView, QStringLiteral("Report"));
    QWidget* plots = nullptr;
    // Results from before Release2017 depend on the legacy builder alone. Later ones need a
    // "Plots" entry in the post-processing map as well as the builder.
    if (m_page.header.getReleaseNumber() < Release2017) {
        if (builders.legacyPlots)
            plots = builders.legacyPlots(this, m_page);
    } else if (m_page.postProcessingMap.contains(QStringLiteral("Plots")) && builders.plots) {
        plots = builders.plots(m_page.postProcessingMap);
    }
    if (plots)
        m_innerTabs->addTab(plots, QStringLiteral("Plots"));
    m_innerTabs->addTab(mapTable(m_page.resultMap), QStringLiteral("Map"));

    QWidget* resultsPage = m_innerTabs;
    // With a panel, the results page becomes a splitter with the panel on the left and the inner
    // tabs on the right; the tabs get the stretch and so take the extra width.
    if (panel) {
        auto* splitter = new QSplitter(Qt::Horizontal);
        splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        splitter->addWidget(panel);
        splitter->addWidget(m_innerTabs);
        splitter->setStretchFactor(1, 1);
        resultsPage = splitter;
    }
    const int results = m_outerTabs->addTab(resultsPage, QStringLiteral("Results"));
    m_outerTabs->setCurrentIndex(results);
    // The position is restored, not the title. QTabWidget ignores an index beyond its last tab, so
    // the report stays in front if the new page has fewer tabs.
    m_innerTabs->setCurrentIndex(innerIndex);
    // A result without result entries keeps its Results tab but cannot open it; the Visualization
    // tab, if there is one, is brought to the front instead.
    m_outerTabs->setTabEnabled(results, hasKeys(m_page.resultMap));
    updateButtons();

    // The master tab lives above the dispatch and joins it once.
    static const bool masterRegistered = (registerMasterTsrVisTab(), true);
    Q_UNUSED(masterRegistered);
    // Comes after the registration above, so that the dispatch already knows the master tab. A
    // null return means there is no visualisation for this result.
    if (VisualisationTab* tab = createVisualisationTab(m_page)) {
        const int visualisation = m_outerTabs->addTab(tab, QStringLiteral("Visualization"));
        if (!hasKeys(m_page.resultMap))
            m_outerTabs->setCurrentIndex(visualisation);
    }

    // The description alone decides whether the Metadata tab appears. A parameter map without a
    // description does not bring it up, and m_editParametersButton then stays null.
    if (!m_page.description.isEmpty()) {
        auto* metadata = new QWidget;
        auto* grid = new QGridLayout(metadata);
        grid->addWidget(new DescriptionWidget(m_page.resultFilePath, m_page.description), 0, 0, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("Parameter Map")), 1, 0, 1, 2);
        grid->addWidget(mapTable(m_page.parameterMap), 2, 0, 1, 2);
        m_editParametersButton = new QPushButton(QStringLiteral("Edit Parameters"));
        connect(m_editParametersButton, &QPushButton::clicked, this, &ResultViewer::saveParameterMap);
        grid->addWidget(m_editParametersButton, 3, 1);
        m_outerTabs->addTab(metadata, QStringLiteral("Metadata"));
    }
    return true;
}

// Derives the button states from m_page and the files on disk. With a result folder, packing is
// offered. With only the archive, unpacking is offered. With neither, the pack button is visible
// but disabled.
void ResultViewer::updateButtons()
{
    m_loadStructureButton->setVisible(m_page.structureFileExists);
    m_excelSpecificButton->setEnabled(isExcelInstalled() && hasSpecificExcelMode(m_page));

    // An earlier page may have disabled the button, so it is enabled again before the early return
    // below.
    m_packButton->setEnabled(true);
    if (m_page.resultFolderExists) {
        m_packButton->setVisible(true);
        m_unpackButton->setVisible(false);
        return;
    }
    const QFileInfo file(m_page.resultFilePath);
    // The archive lies beside the result file and shares its name up to the last dot:
    // /data/run.v2.tsr is matched by /data/run.v2.zip.
    const QString archive = file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".zip");
    const bool packed = QFileInfo::exists(archive);
    m_packButton->setVisible(!packed);
    // Nothing to clean up or pack when folder and archive are both gone.
    m_packButton->setEnabled(packed);
    m_unpackButton->setVisible(packed);
}

// Redraws the fit light: green when the loaded structure has the hash stored in the result, red
// otherwise. It hides QWidget::updateGeometry, so an unqualified call in this class redraws the
// light and does not tell the layout about a changed size hint.
void ResultViewer::updateGeometry()
{
    // The light follows the pixel size of the label's font and so matches the text beside it.
    const int s = m_fitIndicator->fontInfo().pixelSize();
    const QColor window = palette().color(palette().currentColorGroup(), QPalette::Window);
    // The structure's hash is brought to signed 32 bits before the comparison. loadStructure
    // compares in the same way, so the light and its warning agree.
    if (static_cast<std::int32_t>(TS::instance().getStructureHash()) == m_page.hash) {
        m_fitIndicator->setPixmap(fitLight(s, window, QColor(0, 200, 0)));
        m_fitIndicator->setToolTip(QStringLiteral("Current structure fits with result \n") + m_page.resultFilePath
                                   + QStringLiteral("."));
    } else {
        m_fitIndicator->setPixmap(fitLight(s, window, QColor(200, 0, 0)));
        m_fitIndicator->setToolTip(QStringLiteral("Current structure does not fit with result \n") + m_page.resultFilePath
                                   + QStringLiteral("."));
    }
}

void ResultViewer::loadStructure()
{
    const QString& path = m_page.structureFilePath;
    // A path without a dot gives -1 and takes the second branch, as does "box.TST".
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Case-sensitive on purpose: only lower-case "tst" files are structure files.
    if (dot >= 0 && path.mid(dot + 1) == QLatin1String("tst")) {
        settings().put(QStringLiteral("Tessaro:LoadFile:FileName"), path);
        LoadFileCmd load;
        Cmd::runInGui(load, true, QString());
    } else {
        settings().put(QStringLiteral("Tessaro:LoadTadFile:TADFileName"), path);
        LoadTadCmd load;
        Cmd::runInGui(load, true, QString());
    }
    const TS& core = TS::instance();
    // getVG is tested first, so the warning appears only when a structure is present and its hash
    // differs from that of the result.
    if (core.getVG() && static_cast<std::int32_t>(core.getStructureHash()) != m_page.hash)
        messageBoxWarning(this, QStringLiteral("Warning"),
                          QStringLiteral("Hash value does not match with the predefined hash value in the Tsr file."),
                          MsgOk, MsgOk);
    showResultViewer(this);
}

void ResultViewer::saveAsHtml()
{
    if (!m_reportView)
        return;
    const QString name = selectSaveFileName(QStringLiteral("ResultHtml"), QStringLiteral("Html file (*.html)"), this);
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream out(&file);
    // Writes the document held by the report view, not m_page.resultInfoPage. Attributes dropped
    // and cells cut by safeReportHtml are therefore dropped and cut in the file too.
    out << m_reportView->document()->toHtml();
}

// The input map goes through a command queue together with the command's name and the release that
// wrote the result, and the queue transfers it to the settings. A CmdError on the way skips the
// success message and its text is shown instead.
void ResultViewer::loadInput()
{
    if (!m_page.valid)
        return;
    try {
        CmdQueue queue;
        queue.addCommand(m_page.commandName, m_page.inputMap, m_page.header.getReleaseNumber(), 1);
        queue.extractToSettings();
        messageBoxInformation(this, QStringLiteral("Extract"), QStringLiteral("Input map successfully loaded."),
                              MsgOk, MsgOk);
    } catch (const CmdError& error) {
        messageBoxCritical(this, QStringLiteral("Load Input Map"), QStringLiteral("Failure: ") + error.getMessage(),
                           MsgOk, MsgOk);
    }
}

// Cancelling the dialog runs no command, though the file name is already in the settings by then.
// After an accepted dialog the reload follows whatever the command's outcome, which brings the
// pack and unpack buttons in line with the disk.
void ResultViewer::packResult()
{
    // The path is taken before the reload rebuilds the page.
    const QString path = m_page.resultFilePath;
    settings().put(QStringLiteral("Tessaro:PackResults:TSRFileName"), path);
    PackResultsDialog dialog(false, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    PackResultsCmd pack;
    Cmd::runInGui(pack, true, QString());
    TS::instance().reloadResult(path);
}

void ResultViewer::unPackResult()
{
    const QString path = m_page.resultFilePath;
    // Only an explicit No gives up the archive; any other answer keeps it.
    const bool keep = messageBoxQuestion(this, QStringLiteral("Tessaro Un-Pack"),
                                         QStringLiteral("Do you want to keep the zip-file after un-pack?"),
                                         MsgYes | MsgNo, MsgYes)
                      != MsgNo;
    SettingsMap& map = settings();
    map.setPrefix(QStringLiteral("Tessaro:UnPackResults"));
    map.put(QStringLiteral("TSRFileName"), path);
    map.put(QStringLiteral("KeepZIP"), keep);
    // The settings are shared, and other code writes full keys such as Tessaro:LoadFile:FileName.
    // The prefix is therefore taken back before the command runs.
    map.resetPrefix();
    UnPackResultsCmd unpack;
    Cmd::runInGui(unpack, true, QString());
    TS::instance().reloadResult(path);
}

void ResultViewer::clickedClose()
{
    logDebug("One ResultViewer closed.\n");
    // Hides the window at once. The object itself still exists, so m_page can be read below.
    accept();
    QString path = m_page.resultFilePath;
    // The conversion changes its argument in place, so it works on a copy and m_page keeps its
    // path.
    toProjectRelativePath(path);
    settings().put(QStringLiteral("Tessaro:CloseTsrFile:FileNames"), path);
    // The run removes the result from the core, which deletes this viewer
    // once control is back in the event loop.
    CloseTsrCmd close;
    Cmd::runInGui(close, true, QString());
}

// QDialog calls this for the Escape key and for the window's close button. The default would only
// hide the dialog; this way the result is also removed from the core. clickedClose ends the dialog
// through accept, so the two do not call each other in a circle.
void ResultViewer::reject()
{
    clickedClose();
}

void ResultViewer::loadQuantrel()
{
    // A failed start is shown by the Matlab start itself.
    openResultInMatlab(m_page.resultFilePath);
}

void ResultViewer::loadExcelSpecific()
{
    loadExcel(QStringLiteral("Specific"));
}

void ResultViewer::loadExcelGeneric()
{
    loadExcel(QStringLiteral("Generic"));
}

// Both modes share this path and differ in the question asked. Generic asks about the input map
// and keeps ghost particles at true. Specific asks about ghost particles for some filtration
// results and keeps the input map at true.
void ResultViewer::loadExcel(const QString& mode)
{
    QString path = m_page.resultFilePath;
    toProjectRelativePath(path);
    bool loadInputMap = true;
    bool useGhostParticles = true;
    if (mode == QLatin1String("Generic")) {
        loadInputMap = messageBoxQuestion(this, QStringLiteral("Generic Excel"),
                                          QStringLiteral("Do you additionally want to load the input-map?"),
                                          MsgYes | MsgNo, MsgNo)
                       != MsgNo;
    } else if (m_page.commandName == QLatin1String("Colamer-Element:LifeTimeSinglePass")
               || (m_page.moduleName == QLatin1String("Colamer")
                   && m_page.commandName != QLatin1String("Colamer:Efficiency"))) {
        useGhostParticles =
            messageBoxQuestion(this, QStringLiteral("Specific Excel"),
                               QStringLiteral("Do you want to load filtration efficiency with ghost particles?"),
                               MsgYes | MsgNo, MsgYes)
            != MsgNo;
    }
    SettingsMap& map = settings();
    map.setPrefix(QStringLiteral("Tessaro:LoadTSRToExcel"));
    // All values are written on each call, even those the user was not asked about, so the answers
    // of an earlier load do not carry over.
    map.put(keys::ResultFileName, path);
    map.put(keys::ExcelMode, mode);
    map.put(keys::SaveExcelFile, false);
    map.put(keys::ExcelFileName, QStringLiteral("tsrFile.xlsx"));
    map.put(keys::LoadInputMap, loadInputMap);
    map.put(keys::UseGhostParticles, useGhostParticles);
    map.put(keys::CloseExcelWorkbook, false);
    map.put(keys::AddToActiveWorkbook, false);
    map.resetPrefix();
    LoadExcelCmd load;
    Cmd::runInGui(load, true, QString());
}

void ResultViewer::saveParameterMap()
{
    // The path is taken before the reload rebuilds the page.
    const QString path = m_page.resultFilePath;
    // The dialog works on a copy, so a cancelled edit leaves the shown page as it is.
    SettingsMap edited = m_page.parameterMap;
    EditMapDialog dialog(QStringLiteral("Edit Parameter-Map"), &edited);
    if (dialog.exec() != QDialog::Accepted)
        return;
    logDebug("Change parameter-map.\n");
    SettingsMap& map = settings();
    map.setPrefix(QStringLiteral("Tessaro:ChangeTSRParameters"));
    map.put(keys::ResultFileName, path);
    // A longer map of an earlier change must not leave entries behind.
    map.remove(keys::ParameterMap);
    const QStringList keys = edited.keys(true);
    // keys before the "::" still names the namespace, because the lookup of a qualifier passes
    // over the local variable of the same name.
    map.put(keys::path(keys::ParameterMap, keys::NumberOfKeys), static_cast<int>(keys.size()));
    // Entries are numbered from 1, while the list starts at 0. Two keys give a count of 2 and the
    // blocks Parameter1 and Parameter2; an emptied map gives a count of 0 and no blocks.
    for (int i = 1; i <= keys.size(); ++i) {
        const QString& key = keys[i - 1];
        const QString block = QStringLiteral("ParameterMap:Parameter%1:").arg(i);
        map.put(block + QStringLiteral("Name"), key);
        map.put(block + QStringLiteral("Value"), edited.getString(key));
        map.put(block + QStringLiteral("Unit"), edited.getUnit(key));
    }
    map.resetPrefix();
    ChangeTSRParameters change;
    Cmd::runInGui(change, true, QString());
    TS::instance().reloadResult(path);
}

}  // namespace tessaro

namespace tessaro {

// The one set of builders for the whole program, returned by reference so that start-up code can
// fill it in. It is created on the first call, which makes it usable regardless of the order in
// which other static objects are set up.
ResultPageBuilders& ResultPageBuilders::instance()
{
    static ResultPageBuilders builders;
    return builders;
}

}  // namespace tessaro
