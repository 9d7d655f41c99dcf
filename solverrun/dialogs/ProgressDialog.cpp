/*
 * Keeps a modal progress window in step with ProgressData, the shared record of open progress
 * levels. showProgress does the main work: it sizes and places the window, shows or hides the
 * module's description page, adds or drops rows until there is one per level, fills in bars, times
 * and charts, and then lets pending events run. m_rowCount, m_rows and m_charts change together in
 * addRow and removeLastRow, so index k means the same level in each of them. Once no level is left
 * the window hides after a short delay, and hideEvent raises the windows that raiseAfterProgress
 * queued.
 */
#include "solverrun/dialogs/ProgressDialog.h"

#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "gui/plots/GraphWidget.h"
#include "gui/util/TextMetrics.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace tessaro {

namespace {

const QString red = QStringLiteral("#C73326");
const QString grey = QStringLiteral("#808080");

// The text goes in unescaped, so it may carry markup of its own, and a literal < or & has to be
// passed as an entity.
QString colored(const QString& color, const QString& text)
{
    return QStringLiteral("<font color=\"") + color + QStringLiteral("\">") + text + QStringLiteral("</font>");
}

QString splashFolder()
{
    return getInstallationFolder() + QStringLiteral("/HtmlSplashScreens");
}

GraphWidget::Curve toCurve(const std::vector<std::pair<double, double>>& points)
{
    GraphWidget::Curve curve;
    curve.reserve(points.size());
    for (const auto& [x, y] : points)
        curve.push_back({x, y});
    return curve;
}

}  // namespace

// Builds only the parts that stay for the life of the dialog; the rows come later from
// showProgress. With CustomizeWindowHint the title bar gets just the hints listed here, so it has
// no close button.
ProgressDialog::ProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(QStringLiteral("Tessaro"));
    // Modal whenever shown, yet the caller is not blocked: no exec().
    setAttribute(Qt::WA_ShowModal);

    auto* outer = new QVBoxLayout(this);
    m_grid = new QGridLayout;
    outer->addLayout(m_grid);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    buttons->addWidget(cancel, 1, Qt::AlignHCenter);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &ProgressDialog::cancelClicked);
    // Grid row 0 holds the page and level n, counted from 1, uses rows 3n+1 to 3n+3, so this empty
    // row takes up the spare height below them. Level 31 ends at row 96, while level 32 would
    // reach row 99 itself.
    m_grid->setRowStretch(99, 2);

    m_page = new QTextBrowser;
    m_grid->addWidget(m_page, 0, 1, 1, 2, Qt::AlignCenter);
    m_page->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_page->setLineWrapMode(QTextEdit::NoWrap);
    m_page->setMinimumWidth(500);
    // Relative names in the page's HTML are looked up in these folders; the logo written by
    // splashScreen depends on that.
    m_page->setSearchPaths({getInstallationFolder() + QStringLiteral("/HtmlSplashScreens"),
                            getInstallationFolder() + QStringLiteral("/HtmlSplashScreens/images")});

    // This text is set only to be measured: its ideal width at this font size yields m_baseWidth.
    // showProgress replaces it with a module's page before it shows the browser.
    m_page->setHtml(QStringLiteral("<font style=\"font-size:") + QString::number(16)
                    + QStringLiteral("pt;line-height:1.4;color:rgb(75,75,75);\">__The_Computed_Structure_Workbench_"
                                     "</font>"));
    m_page->setVisible(true);
    // The chart and page heights below follow from this width. An ideal width of 400 gives 640,
    // hence charts 213 high and a page 246 high; an ideal width of 300 gives 480, which is raised
    // to 500.
    m_baseWidth = std::max(500, static_cast<int>(m_page->document()->idealWidth() * 1.6));
    m_page->setVisible(false);
    m_rowHeight = 5 * getLineEditHeight();
    m_chartHeight = m_baseWidth / 3;
    m_pageHeight = static_cast<int>(m_baseWidth / 2.6);
    hide();
}

ProgressDialog::~ProgressDialog() = default;

// The order of the steps matters: the rows must match the levels before the loop that fills them,
// and events are processed last because a handler may run other slots of this dialog.
void ProgressDialog::showProgress()
{
    ProgressData& progress = ProgressData::instance();
    const int count = progress.levelCount();

    // Adds up the height the content needs. With a row height of 120 and a chart height of 213,
    // two levels of which one has a chart need 120 + 120 + 213 = 453, and a page of 246 makes it
    // 699.
    int height = 0;
    for (int i = 0; i < count; ++i) {
        height += m_rowHeight;
        if (progress.level(i).showChart)
            height += m_chartHeight;
    }
    if (progress.hasModulePage()) {
        height += m_pageHeight;
        m_pageShown = true;
    } else if (m_pageShown) {
        resize(width(), height);
        m_pageShown = false;
    }
    setMinimumHeight(height);
    setMinimumWidth(m_baseWidth);

    // Placed once, on the first update that has a level, so a position the user chooses later is
    // kept. The window is centred across the parent and starts a quarter of the way down: a parent
    // at x 100 with width 1200 and a base width of 640 gives x = 100 + 600 - 320 = 380.
    if (count >= 1 && m_firstShow) {
        m_firstShow = false;
        if (QWidget* main = parentWidget())
            move(main->x() + main->width() / 2 - m_baseWidth / 2, main->y() + main->height() / 4);
        resize(minimumSize());
    }

    if (progress.hasModulePage()) {
        // The style sheet needs the full path, since the browser's search paths serve only names
        // inside the HTML.
        const QString image = QDir(splashFolder() + QStringLiteral("/images")).absoluteFilePath(
            QStringLiteral("standard_background.png"));
        m_page->setStyleSheet(QStringLiteral("QTextEdit {background-image: url(") + image
                              + QStringLiteral("); font-size: 12px}"));
        m_page->setHtml(splashScreen(progress.getModuleName()));
        m_page->show();
        m_page->setMinimumHeight(m_pageHeight);
    } else {
        m_page->hide();
    }

    // Rows are added and dropped only at the end, so the rows that stay keep their index and go on
    // showing the level with that index.
    while (m_rowCount < count)
        addRow();
    while (m_rowCount > count)
        removeLastRow();
    // The base width is the chart's own: with the layout's margins, a long
    // level text or a time label beside it, the rows need more, and a window
    // held at the base width cuts the texts and the chart's right edge.
    if (QLayout* box = layout()) {
        // Brings the layout up to date at once; rows added just above would otherwise not be
        // counted in the minimum size read next.
        box->activate();
        const QSize needed = box->totalMinimumSize().expandedTo(minimumSize());
        if (needed != minimumSize()) {
            setMinimumSize(needed);
            // The window only grows here, so a size the user has enlarged is not taken back.
            resize(size().expandedTo(needed));
        }
    }

    for (int k = 0; k < m_rowCount; ++k) {
        const ProgressLevel level = progress.level(k);
        GraphWidget* chart = m_charts[static_cast<std::size_t>(k)];
        if (level.showChart) {
            // The number of points serves as the sign of change, so a chart is rebuilt only when
            // points were added or removed: 12 drawn against 13 in the level causes a redraw, 13
            // against 13 does not.
            const std::size_t shown = chart->curveCount() > 0 ? chart->curve(0).size() : 0;
            if (shown != level.chartPoints.size()) {
                chart->setAxisCaptions(true, level.xCaption, level.yCaption);
                chart->clearCurves();
                chart->addCurve(toCurve(level.chartPoints));
                chart->repaint();
            }
        }
        const Row& row = m_rows[static_cast<std::size_t>(k)];
        // The bar runs from 0 to 10000, which is hundredths of a percent: 3 of 8 gives 3750. Going
        // through double keeps the fraction that an integer division would drop.
        row.bar->setValue(static_cast<int>(static_cast<double>(level.current) * 10000.0
                                           / static_cast<double>(level.total)));
        // Once the run has outlasted its estimate no remaining time can be given. An estimate of
        // 90 with 30 elapsed shows 60 seconds; equal values show 0.
        if (level.estimatedSeconds < level.elapsedSeconds)
            row.time->setText(QStringLiteral("(?? seconds left)"));
        else
            row.time->setText(QStringLiteral("(%1 seconds left)").arg(level.estimatedSeconds - level.elapsedSeconds));
    }

    if (m_rowCount >= 1 && isHidden())
        show();
    // The delay bridges the gap between two levels: hideDialog looks at m_rowCount again, so a
    // level shown within these 100 ms keeps the window up.
    if (m_rowCount == 0)
        QTimer::singleShot(100, this, &ProgressDialog::hideDialog);

    // Clicks and timers are handled inside this call, so cancelClicked or hideDialog may run
    // before it returns. Code placed after it must not rely on values read earlier.
    QCoreApplication::processEvents();
    repaint();
}

// ProgressData must already have a level at index m_rowCount. The title and the chart's visibility
// are taken here; showProgress afterwards updates the bar, the time and the chart's contents.
void ProgressDialog::addRow()
{
    const ProgressLevel level = ProgressData::instance().level(m_rowCount);
    ++m_rowCount;
    // n counts from 1, so the first level lands in grid rows 4 to 6, clear of the page in row 0.
    const int n = m_rowCount;

    auto* chart = new GraphWidget(level.xCaption, level.yCaption, 8, 0, 10, QStringLiteral("adapted"),
                                  QStringLiteral("adapted"));
    // With this empty curve in place, showProgress finds 0 points drawn and fills the chart as
    // soon as the level has any.
    chart->addCurve({});
    chart->setMinimumSize(m_baseWidth, m_chartHeight);
    chart->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    auto* bar = new QProgressBar;
    bar->setRange(0, 10000);
    auto* description = new QLabel(level.title);
    auto* time = new QLabel;
    m_grid->addWidget(chart, 3 * n + 1, 1, 1, 2);
    m_grid->addWidget(bar, 3 * n + 2, 1, 1, 2);
    m_grid->addWidget(description, 3 * n + 3, 1);
    m_grid->addWidget(time, 3 * n + 3, 2, Qt::AlignRight);
    // Visibility is set after addWidget has given the chart its parent; a chart without a parent
    // would open as a window of its own.
    chart->setVisible(level.showChart);
    m_charts.push_back(chart);
    m_rows.push_back({bar, description, time});
}

// Needs at least one row, which the caller's loop condition ensures. The widgets are deleted at
// once and their pointers dropped with them, so pointers taken from rows() or charts() before the
// call must not be used after it.
void ProgressDialog::removeLastRow()
{
    const Row row = m_rows.back();
    for (QWidget* widget : {static_cast<QWidget*>(row.bar), static_cast<QWidget*>(row.description),
                            static_cast<QWidget*>(row.time)}) {
        widget->hide();
        m_grid->removeWidget(widget);
        delete widget;
    }
    m_rows.pop_back();
    m_grid->removeWidget(m_charts.back());
    delete m_charts.back();
    m_charts.pop_back();
    --m_rowCount;
}

// Returns the description page as HTML for the module named modStr. A name that is not in the
// table gets the general title with an empty version and empty credits.
QString ProgressDialog::splashScreen(const QString& modStr)
{
    const QString product = QStringLiteral("Tessaro");
    // Splits the product name into two colours: 7 letters divided by 2 gives 3, so "Tes" is red
    // and "saro" grey.
    QString title = colored(red, product.left(product.size() / 2)) + colored(grey, product.mid(product.size() / 2))
                    + QStringLiteral(" solver");
    QString version;
    QString credits;
    QString logo = QStringLiteral("Logo_Orvantis_HQ.png");

    struct Entry
    {
        const char* key;
        QString title;
        const char* version;
    };
    const QString durozo = colored(red, QStringLiteral("DurozoZUV")) + QStringLiteral(" stationary ");
    const QString ramix = colored(red, QStringLiteral("Ramix-"));
    const QString explicitJump = colored(red, QStringLiteral("E")) + QStringLiteral("xplicit")
                                 + colored(red, QStringLiteral("J"));
    const QString kestrane = colored(grey, QStringLiteral("Kest")) + QString::fromUtf8("<font color=\"#00a98a\">rane</font>")
                             + QStringLiteral(" - ");
    // The titles are HTML, not plain text. A key has to equal the module name in full, so
    // "DurozoZUVStokes" does not also catch "DurozoZUVStokesBrinkman", and the order of the
    // entries has no effect.
    const std::vector<Entry> table = {
        {"DurozoZUVStokes", durozo + colored(grey, QStringLiteral("Stokes")) + QStringLiteral(" equation solver"), "Version 1.4"},
        {"DurozoZUVStokesBrinkman", durozo + colored(grey, QStringLiteral("Stokes-Brinkman")) + QStringLiteral(" equation solver"),
         "Version 1.4"},
        {"DurozoZUVNavierStokes", durozo + colored(grey, QStringLiteral("Navier-Stokes")) + QStringLiteral(" equation solver"),
         "Version 1.4"},
        {"DurozoZUVNavierStokesBrinkman",
         durozo + colored(grey, QStringLiteral("Navier-Stokes-Brinkman")) + QStringLiteral(" equation solver"), "Version 1.4"},
        {"DORizize",
         colored(red, QStringLiteral("EJ-")) + colored(grey, QStringLiteral("Stokes")) + QStringLiteral(":<br>") + explicitJump
             + QStringLiteral("ump stationary") + colored(grey, QStringLiteral("Stokes"))
             + QStringLiteral(" equation solver <br>"),
         "Version 1.4"},
        {"EJDiffusion",
         colored(red, QStringLiteral("EJ-")) + colored(grey, QStringLiteral("Diffusion")) + QStringLiteral(":<br>")
             + explicitJump + QStringLiteral("ump") + colored(grey, QStringLiteral("Diffusion"))
             + QStringLiteral(" equation solver <br>"),
         "Version 1.4"},
        {"RURore",
         explicitJump + QStringLiteral("ump stationary ") + colored(grey, QStringLiteral("Poisson"))
             + QStringLiteral(" equation solver <br>"),
         "Version 1.4"},
        {"RamixStokes", ramix + colored(grey, QStringLiteral("Stokes")), "Version 1.0"},
        {"RamixStokesBrinkman", ramix + colored(grey, QStringLiteral("Stokes-Brinkman")), "Version 1.0"},
        {"RamixNavierStokes", ramix + colored(grey, QStringLiteral("Navier-Stokes")), "Version 0.9"},
        {"RamixNavierStokesBrinkman", ramix + colored(grey, QStringLiteral("Navier-Stokes-Brinkman")), "Version 0.9"},
        {"RozoDezovaz",
         QStringLiteral("Sphere packer and piler - ") + colored(red, QStringLiteral("Pack"))
             + colored(grey, QStringLiteral("Spheres")),
         "Version 1.3"},
        {"Abaqus",
         colored(red, QStringLiteral("SIMULIA")) + QStringLiteral(" ") + colored(grey, QStringLiteral("Abaqus"))
             + QStringLiteral("&#8482;:<br>Homogenization pre- and postprocessing"),
         "Version 1.0"},
        {"Fluent",
         colored(red, QStringLiteral("ANSYS")) + colored(grey, QStringLiteral("Fluent"))
             + QStringLiteral("&#8482;:<br>Homogenization pre- and postprocessing."),
         "Version 1.0"},
        {"KestraneAF",
         kestrane + colored(red, QStringLiteral("AF")) + QStringLiteral(":<br>")
             + QStringLiteral("Analytic effective thermoelastic properties and bounds"),
         "Version 2.0"},
        {"KestraneVOX",
         kestrane + colored(red, QStringLiteral("VOX")) + QStringLiteral(":<br>")
             + QStringLiteral("Effective thermoelastic properties and bounds"),
         "Version 2.0"},
        {"KestraneLD",
         kestrane + colored(red, QStringLiteral("LD")) + QStringLiteral(":<br>")
             + QStringLiteral("Large thermoelastic deformation"),
         "Version 2.0"},
    };
    for (const Entry& entry : table) {
        if (modStr != QLatin1String(entry.key))
            continue;
        title = entry.title;
        version = QString::fromLatin1(entry.version);
        credits = QStringLiteral("Authors: <br>The Tessaro solver team<br>tessaro.example.org");
        if (modStr.startsWith(QLatin1String("Kestrane")))
            logo = QStringLiteral("Logo_Kestrane.png");
    }

    // Table and cell widths scale with the window: a base width of 640 gives 600, split into cells
    // of 150, 300 and 150 with a logo 120 wide.
    const int w = m_baseWidth * 15 / 16;
    QString html;
    html += QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                           "\"http://www.w3.org/TR/html4/loose.dtd\">");
    html += QStringLiteral("<html><head><title>Tessaro Splash</title></head><body>");
    html += QStringLiteral("<table width=\"%1\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\" align=\"center\">").arg(w);
    html += QStringLiteral("<tr><td colspan=\"3\" align=\"left\"><b><font style=\"font-size:12pt;line-height:1.4;"
                           "color:rgb(75,75,75);\">")
            + title + QStringLiteral("</font></b></td></tr>");
    html += QStringLiteral("<tr><td colspan=\"3\" align=\"right\"><font style=\"font-size:8pt;line-height:1.4;\">")
            + version + QStringLiteral("</font></td></tr>");
    html += QStringLiteral("<tr><td colspan=\"3\"><font style=\"font-size:8pt;\">&nbsp;</font></td></tr>");
    // The browser draws a placeholder for an image it cannot find; a logo
    // that is not installed leaves its cell empty.
    const bool hasLogo = QFileInfo(splashFolder() + QStringLiteral("/images/") + logo).isFile();
    html += QStringLiteral("<tr><td width=\"%1\">").arg(w / 4)
            + (hasLogo ? QStringLiteral("<img src=\"images/%1\" width=\"%2\">").arg(logo).arg(w / 5) : QString())
            + QStringLiteral("</td>");
    html += QStringLiteral("<td width=\"%1\" valign=\"bottom\"><font style=\"font-size:8pt;line-height:1.4;\">").arg(w / 2)
            + credits + QStringLiteral("<br><p>Tessaro 2017, September ") + QString::number(QDate::currentDate().year())
            + QStringLiteral("</p></font></td>");
    html += QStringLiteral("<td width=\"%1\" valign=\"bottom\"></td></tr>").arg(w / 4);
    html += QStringLiteral("</table></body></html>");
    return html;
}

// Only an explicit Yes passes the request on to ProgressData; No is the default button. The window
// itself stays open until the levels are gone.
void ProgressDialog::cancelClicked()
{
    if (messageBoxQuestion(nullptr, QStringLiteral("Cancelling"), QStringLiteral("Do you really want to cancel?"),
                           MsgYes | MsgNo, MsgNo)
        == MsgYes)
        ProgressData::instance().requestCancel();
}

void ProgressDialog::showDialog()
{
    if (m_rowCount >= 1 && isHidden())
        show();
}

// Both conditions are tested when the timer fires, not when it was started. Several timers may be
// pending, and those that find the window hidden do nothing.
void ProgressDialog::hideDialog()
{
    if (m_rowCount == 0 && isVisible())
        hide();
}

// Qt clears QPointers before it emits destroyed, so the entry is normally found by its null
// pointer rather than by comparison with o.
void ProgressDialog::widgetDestroyed(QObject* o)
{
    if (o && o->isWidgetType())
        m_raiseList.removeIf([o](const QPointer<QWidget>& w) { return w.isNull() || w.data() == o; });
}

void ProgressDialog::raiseAfterProgress(QWidget* window)
{
    if (!window)
        return;
    if (isHidden()) {
        window->raise();
        window->activateWindow();
        return;
    }
    // Windows are raised in the order they were queued, so the last one ends up on top. A window
    // passed twice is entered twice.
    m_raiseList.append(window);
    connect(window, &QObject::destroyed, this, &ProgressDialog::widgetDestroyed);
}

void ProgressDialog::hideEvent(QHideEvent* event)
{
    // Works on a copy and empties the member first, because activating a window can run code that
    // changes m_raiseList during the loop.
    const QList<QPointer<QWidget>> windows = m_raiseList;
    m_raiseList.clear();
    for (const QPointer<QWidget>& window : windows) {
        if (window) {
            window->raise();
            window->activateWindow();
        }
    }
    QDialog::hideEvent(event);
}

}  // namespace tessaro
