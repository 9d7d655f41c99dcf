/*
 * Scans the installed case studies once, during construction, and gives each usable folder a page
 * in the combo box; folders added later appear only in a newly built panel.
 */
#include "gui/mainwindow/panels/CaseStudyGUI.h"

#include "core/startup/Config.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "gui/mainwindow/panels/PredefinedBox.h"

#include <QDir>
#include <QGridLayout>

#include <algorithm>

namespace tessaro {

CaseStudyGUI::CaseStudyGUI(QWidget* parent)
    : QGroupBox(parent)
{
    setTitle(QStringLiteral("Case Studies"));
    auto* grid = new QGridLayout(this);
    comboBox = new GuiComboBox;
    const QDir root(getInstallationFolder() + QStringLiteral("/CaseStudies"));
    const QFileInfoList folders = root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (int i = 0; i < folders.size(); ++i) {
        const QFileInfoList files = QDir(folders[i].absoluteFilePath()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
        // Compares the last extension, case-sensitively.
        const bool macros = std::any_of(files.begin(), files.end(), [](const QFileInfo& f) {
            return f.suffix() == QLatin1String("tmc") || f.suffix() == QLatin1String("py");
        });
        if (!macros)
            continue;
        const QString name = folders[i].fileName();
        // The key is the position in the folder listing, so skipped folders leave gaps. A folder
        // Beam.v2 is shown as Beam, while its page keeps the full name to find the files.
        comboBox->addEntry(i, name.section(QLatin1Char('.'), 0, 0),
                           new PredefinedBox(QStringLiteral("CaseStudies/") + name));
    }
    comboBox->selectKey(0);
    grid->addWidget(comboBox, 0, 0);
}

}  // namespace tessaro
