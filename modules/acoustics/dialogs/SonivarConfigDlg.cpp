/*
 * Edits two settings, the database folder and the list of default frequencies, and keeps their
 * working state in the widgets alone: readFromMap fills a label and a list, and writeToMap turns
 * their texts back into strings. In between, the button slots change just these widgets, so an
 * edit reaches a settings map only when writeToMap runs. buildWidgets has to run before either map
 * method, because both use the widget pointers without a check.
 */
#include "modules/acoustics/dialogs/SonivarConfigDlg.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace tessaro::Sonivar {

SonivarConfigDlg::SonivarConfigDlg(QWidget* parent)
    : TDialog(parent ? parent : programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Sonivar Configuration"));
    createButtons();
    loadCurrentSettings();
}

SonivarConfigDlg::~SonivarConfigDlg() = default;

const QString& SonivarConfigDlg::builtinFrequencies()
{
    // A function-local static, so the returned reference stays valid after the call. The text uses
    // the same comma-separated form that readFromMap splits and writeToMap joins.
    static const QString list = QStringLiteral(
        "100,125,160,200,250,315,400,500,630,800,1000,1250,1600,2000,2500,3150,4000,5000");
    return list;
}

QLayout* SonivarConfigDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    auto* database = new QGroupBox(QStringLiteral("Material Database"));
    auto* dg = new QGridLayout(database);
    databaseLabel = new QLabel;
    dg->addWidget(databaseLabel, 0, 0, 1, 2);
    auto* choose = new QPushButton(QStringLiteral("Choose..."));
    choose->setToolTip(QStringLiteral("Select a material database (a directory containing SNV files)."));
    dg->addWidget(choose, 1, 0);
    connect(choose, &QPushButton::clicked, this, &SonivarConfigDlg::pickDatabaseClicked);

    auto* frequencies = new QGroupBox(QStringLiteral("Default Frequencies"));
    auto* fg = new QGridLayout(frequencies);
    frequencyEdit = new QLineEdit;
    frequencyEdit->setToolTip(QStringLiteral("Enter a frequency to add to table."));
    // Unfinished input, such as an empty field, can still stand in the edit while a validator is
    // set, so addFrequencyClicked checks the number again.
    frequencyEdit->setValidator(new QIntValidator(1, 99999, frequencyEdit));
    auto* add = new QPushButton(QStringLiteral("Add"));
    auto* remove = new QPushButton(QStringLiteral("Delete"));
    fg->addWidget(frequencyEdit, 0, 0);
    fg->addWidget(add, 0, 1);
    fg->addWidget(remove, 0, 2);
    frequencyList = new QListWidget;
    frequencyList->setToolTip(QStringLiteral("List of default frequencies. Absorption is predicted for these "
                                             "frequencies and manual input uses these as preset x-values."));
    fg->addWidget(frequencyList, 1, 0, 1, 3);
    connect(add, &QPushButton::clicked, this, &SonivarConfigDlg::addFrequencyClicked);
    connect(remove, &QPushButton::clicked, this, &SonivarConfigDlg::delFrequencyClicked);

    grid->addWidget(database, 0, 0);
    grid->addWidget(frequencies, 1, 0);
    return grid;
}

bool SonivarConfigDlg::readFromMap(SettingsMap& map)
{
    QString path = map.getString(QStringLiteral("DatabasePath"), QString());
    // An empty stored path is treated like a missing one. Once the dialog writes its settings, the
    // fallback is stored as an explicit path, since writeToMap takes whatever the label shows.
    if (path.isEmpty())
        path = Config::instance().settingsFolder() + QStringLiteral("/SonivarDataBase");
    databaseLabel->setText(path);
    frequencyList->clear();
    const QString text = map.getString(QStringLiteral("DefaultFrequencies"), builtinFrequencies());
    // "100, 125,,160" gives the three items 100, 125 and 160. Trimming matters beyond looks:
    // addFrequencyClicked finds duplicates by comparing item texts, and " 125" would not match
    // "125".
    for (const QString& f : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        frequencyList->addItem(f.trimmed());
    return true;
}

bool SonivarConfigDlg::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("DatabasePath"), databaseLabel->text());
    QStringList texts;
    for (int i = 0; i < frequencyList->count(); ++i)
        texts << frequencyList->item(i)->text();
    map.put(QStringLiteral("DefaultFrequencies"), texts.join(QLatin1Char(',')));
    return true;
}

void SonivarConfigDlg::addFrequencyClicked()
{
    bool ok = false;
    const int value = frequencyEdit->text().toInt(&ok, 10);
    if (!ok || value <= 0) {
        messageBoxCritical(this, QStringLiteral("Error"), QStringLiteral("Please enter a positive integer value for frequency."));
        return;
    }
    // Formatting the parsed number again removes leading zeros, so the text comparison below works
    // on one spelling per value.
    const QString text = QString::number(value);
    // The list count doubles as the mark for "no larger entry found yet" and as the append
    // position. With 100, 125, 160 in the list, 130 stops at index 2 and goes before 160, while
    // 200 keeps 3 and is appended. The loop runs on after the place is found, because a list that
    // was read unsorted may hold the duplicate further down.
    int before = frequencyList->count();
    for (int i = 0; i < frequencyList->count(); ++i) {
        if (frequencyList->item(i)->text() == text) {
            messageBoxCritical(this, QStringLiteral("Error"), QStringLiteral("Frequency already in list."));
            return;
        }
        if (before == frequencyList->count() && frequencyList->item(i)->text().toInt() > value)
            before = i;
    }
    frequencyList->insertItem(before, text);
}

void SonivarConfigDlg::delFrequencyClicked()
{
    const int row = frequencyList->currentRow();
    if (row < 0) {
        messageBoxCritical(this, QStringLiteral("Error"), QStringLiteral("Please select a frequency to delete."));
        return;
    }
    // takeItem only detaches the item and hands its ownership to the caller, so it has to be
    // deleted here.
    delete frequencyList->takeItem(row);
}

void SonivarConfigDlg::pickDatabaseClicked()
{
    QFileDialog chooser(this, QStringLiteral("Select a material database directory"));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly, true);
    // Cancelling leaves the label, and with it the folder that writeToMap stores, as it was.
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
        databaseLabel->setText(chooser.selectedFiles().first());
}

}  // namespace tessaro::Sonivar
