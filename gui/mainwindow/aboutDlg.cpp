/*
 * Shows one of two HTML pages in a read-only text browser above an OK button. The constructor
 * picks the page once, and both pages are built by static methods that need no dialog. A single
 * table of components feeds them: the about page lists names and descriptions, the components page
 * adds numbers and licences. Version, revision, date and platform come from BuildInfo, so they
 * follow the build.
 */
#include "gui/mainwindow/aboutDlg.h"

#include "core/results/BuildInfo.h"
#include "core/startup/Config.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QPushButton>
#include <QTextBrowser>

namespace tessaro {

namespace {

// One row of the table below. The texts are read as Latin-1 and put into HTML unescaped, so
// characters outside Latin-1 would come out wrong and a less-than sign or ampersand must be
// written as an entity.
struct Component
{
    const char* name;
    const char* description;
    // Appears on the components page only; the list on the about page leaves it out.
    const char* licence;
};

// What this build is made with, from the platform's own packages.
const Component components[] = {
    {"Qt 6", "Cross-platform application framework: widgets, OpenGL views, networking, SVG.",
     "GNU Lesser General Public License version 3 (LGPL-3.0), linked dynamically."},
    {"FFTW 3.3", "Fast Fourier transforms, with threads.", "GNU General Public License version 2 or later."},
    {"Open MPI 4.1", "Message passing for the parallel solvers.", "3-clause BSD licence."},
    {"Eigen 3", "Linear algebra: matrices, decompositions and eigenvalue solvers.",
     "Mozilla Public License 2.0."},
    {"Boost", "Header libraries, among them rational numbers.", "Boost Software License 1.0."},
    {"zlib", "Data compression.", "zlib licence."},
    {"libtiff", "Reading and writing TIFF images.", "libtiff licence (BSD-like)."},
    {"Python 3.11", "The embedded scripting language. Python is a registered trademark of the Python Software "
                    "Foundation.",
     "Python Software Foundation License version 2."},
    {"pybind11", "The bridge between the scripting interface and Python.", "3-clause BSD licence."},
    {"NumPy", "Numerical arrays for scripts.", "3-clause BSD licence."},
    {"Mesa and GLU", "OpenGL implementation and utility library.", "MIT licence; SGI Free Software License B."},
    {"GoogleTest", "Unit tests of the build (not installed).", "3-clause BSD licence."},
};

// One list item per component, for the about page.
QString componentList()
{
    // Gives bare list items; aboutPage puts the surrounding list tags around them.
    QString items;
    for (const Component& c : components)
        items += QStringLiteral("<li>") + QString::fromLatin1(c.name) + QStringLiteral(": ")
                 + QString::fromLatin1(c.description) + QStringLiteral("</li>");
    return items;
}

}  // namespace

// The parent is both the owner and the measure for the size. The modal flag matters for a dialog
// opened with show, as exec makes it modal in any case.
aboutDlg::aboutDlg(bool componentsPageShown, QWidget* parent, bool modal)
    : QDialog(parent)
{
    setModal(modal);
    setAutoFillBackground(true);
    setWindowTitle(QStringLiteral("Tessaro ") + QString::fromLatin1(BuildInfo::releaseText()) + QLatin1Char(' ')
                   + QString::fromLatin1(BuildInfo::platform()));
    okButton = new QPushButton(QStringLiteral("&OK"), this);
    page = new QTextBrowser(this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(page, 0, 0);
    grid->addWidget(okButton, 1, 0, Qt::AlignRight);
    // The path is made absolute because a relative one in a style sheet would be looked up from
    // the working directory.
    const QString background = QFileInfo(getInstallationFolder()
                                          + QStringLiteral("/HtmlSplashScreens/images/standard_background.png"))
                                   .absoluteFilePath();
    // The QTextEdit selector also matches the browser, which is derived from that class.
    page->setStyleSheet(QStringLiteral("QTextEdit {background-image: url(") + background + QStringLiteral(")}"));
    page->setHtml(componentsPageShown ? componentsPage() : aboutPage());
    // Two thirds of the parent's width and 20 pixels less than its height: a parent of 1200 by 800
    // gives 800 by 780. Without a parent the layout's own size hint applies.
    if (parent)
        resize((2 * parent->width()) / 3, parent->height() - 20);
    connect(okButton, &QPushButton::clicked, this, &aboutDlg::doneOK);
}

// Only the component list is generated from the table. The text refers the reader to the
// acknowledgements for the licences, so a component added to the table needs its licence filled in
// too.
QString aboutDlg::aboutPage()
{
    return QStringLiteral("<b>Tessaro</b><br>Version ") + QString::fromLatin1(BuildInfo::releaseText())
           + QStringLiteral("<br>Revision: ") + QString::fromLatin1(BuildInfo::revision()) + QLatin1Char(' ')
           + QString::fromLatin1(BuildInfo::buildDate()) + QStringLiteral("<br>Product number: 52741063-804915")
           + QStringLiteral("<br><br>This program is protected by copyright law. Use, copying and distribution "
                            "follow the terms of its licence agreement.<br><br>It is built with these third-party "
                            "components, whose licences are listed under About, Acknowledgements:<ul>")
           + componentList() + QStringLiteral("</ul>");
}

QString aboutDlg::componentsPage()
{
    QString text = QStringLiteral("<b><h2>Third-Party Components</h2></b><br>");
    // Incremented before use, so counting starts at 1 and follows the table's order: Qt 6 is 1 and
    // FFTW 3.3 is 2. Moving a row renumbers the page.
    int number = 0;
    for (const Component& c : components)
        text += QStringLiteral("<b>") + QString::number(++number) + QStringLiteral(".) ") + QString::fromLatin1(c.name)
                + QStringLiteral("</b><br>") + QString::fromLatin1(c.description) + QStringLiteral("<br>")
                + QString::fromLatin1(c.licence) + QStringLiteral("<br><br>");
    return text;
}

// Closes the dialog with the result Accepted; Escape goes through QDialog's own reject instead.
void aboutDlg::doneOK()
{
    accept();
}

}  // namespace tessaro
