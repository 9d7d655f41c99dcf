/*
 * Builds a modal dialog from a script's calls. A call that adds an input creates it under one root
 * group, puts it in the next free row of the open layout and records a function that reads its
 * value later. Then run saves the initial values as defaults, fills gaps in the current settings,
 * loads those into the inputs and shows the dialog. On acceptance the recorded functions deliver
 * the answer in the order of adding, so inputs must be added before run.
 */
#include "app/scripting/dialogs/PyDialog.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/SettingsMapVisitor.h"
#include "core/startup/SettingsStore.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/FolderInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/IntInput.h"
#include "gui/inputs/TextInput.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include <algorithm>
#include <stdexcept>

namespace tessaro {

namespace {

// Every value below the walk's start as a full ":"-joined key, so that a
// script key with a colon is found where the dialog wrote it.
class LeafKeys : public SettingsMapVisitor
{
public:
    void visitValue(const QString& name, const QString& value, const QString&) override
    {
        // Works on a copy, so the path of open blocks stays as it is for the next value: inside
        // block "a", value "b" becomes "a:b".
        QStringList path = m_path;
        path << name;
        entries.emplace_back(path.join(QLatin1Char(':')), value);
    }
    void enterNode(const QString& name) override { m_path << name; }
    void leaveNode() override { m_path.removeLast(); }

    std::vector<std::pair<QString, QString>> entries;

private:
    QStringList m_path;
};

// Takes off one pair of enclosing quotes and leaves quotes inside the text alone. The length is
// tested because a single quote character is both start and end, yet no pair.
QString unquoted(QString text)
{
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2);
    return text;
}

}  // namespace

PyDialog::PyDialog(QWidget* parent, const QString& key, const QString& title)
    : TDialog(parent, Qt::WindowFlags(), true, false)
    , m_root(new InputGroup(this))
    , m_key(key)
{
    createButtons();
    setWindowTitle(title);
}

PyDialog::~PyDialog() = default;

// Must have run before the first group, text or input is added, since those calls use the layouts
// set here.
QLayout* PyDialog::buildWidgets()
{
    m_mainLayout = new QGridLayout;
    // While both pointers are equal no group is open; beginGroup and endGroup rely on this
    // comparison.
    m_currentLayout = m_mainLayout;
    return m_mainLayout;
}

// Names the settings block of the dialog: key "Mesh" gives "Py:Dialogs:Mesh". Dialogs with the
// same key share the block and so see each other's accepted values.
QString PyDialog::commandName()
{
    return QStringLiteral("Py:Dialogs:") + m_key;
}

bool PyDialog::readFromMap(SettingsMap& map)
{
    m_root->read(map);
    return true;
}

bool PyDialog::writeToMap(SettingsMap& map)
{
    m_root->write(map);
    return true;
}

bool PyDialog::checkInputs()
{
    message.clear();
    QString messages;
    const bool ok = m_root->check(messages);
    // One line per failing input, without a trailing line feed.
    message = messages.endsWith(QLatin1Char('\n')) ? messages.chopped(1) : messages;
    return ok;
}

// Gives the row below the lowest occupied one: an item in row 2 with a span of 1 leads to 3, and
// an empty grid to 0.
int PyDialog::nextFreeRow(QGridLayout* grid)
{
    int next = 0;
    for (int i = 0; i < grid->count(); ++i) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        next = std::max(next, row + rowSpan);
    }
    return next;
}

void PyDialog::beginGroup(const QString& title)
{
    if (m_currentLayout != m_mainLayout)
        throw std::runtime_error("beginGroup(): Already inside a group. Nested groups are not supported (yet)!");
    auto* box = new QGroupBox(title, this);
    m_mainLayout->addWidget(box, nextFreeRow(m_mainLayout), 0, 1, 2);
    // Constructed with the box, the layout belongs to it, and what is added from now on lands
    // inside the group until endGroup.
    m_currentLayout = new QGridLayout(box);
}

void PyDialog::endGroup()
{
    if (m_currentLayout == m_mainLayout)
        throw std::runtime_error("endGroup(): Not inside a group!");
    m_currentLayout = m_mainLayout;
}

void PyDialog::addText(const QString& text, int size, bool bold)
{
    auto* label = new QLabel(text, this);
    QFont font = label->font();
    // Zero, the default of the script call, and negative sizes keep the label's own font size; a
    // QFont point size must be positive.
    if (size > 0)
        font.setPointSize(size);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    label->setFont(font);
    m_currentLayout->addWidget(label, nextFreeRow(m_currentLayout), 0, 1, 2);
}

void PyDialog::addTextInput(const QByteArray& key, const QString& description, const QString& init,
                            const QString& toolTip)
{
    auto* input = new TextInput(m_root, description, QString::fromUtf8(key), toolTip);
    input->setText(init);
    input->addToLayout(m_currentLayout, nextFreeRow(m_currentLayout), 0);
    // Reads the input when called, not now, so the answer holds what the user left in the field.
    m_results.push_back({key, [input] { return ScriptDialogValue(input->text()); }});
}

void PyDialog::addIntegerInput(const QByteArray& key, const QString& description, int min, int max, int init,
                               const QString& toolTip, const QString& varChecks)
{
    // The limits come first and the script's own checks follow: 0, 10 and a check "c" give
    // "min0;max10;c".
    QString check = QStringLiteral("min%1;max%2").arg(min).arg(max);
    if (!varChecks.isEmpty())
        check += QLatin1Char(';') + varChecks;
    auto* input = new IntInput(m_root, description, QString::fromUtf8(key), QString(), toolTip, check);
    input->setText(QString::number(init));
    input->addToLayout(m_currentLayout, nextFreeRow(m_currentLayout), 0);
    m_results.push_back({key, [input] {
                             bool ok = false;
                             // Text that is not a whole decimal number, such as "12a", is answered
                             // as 0.
                             const int value = input->text().toInt(&ok, 10);
                             return ScriptDialogValue(ok ? value : 0);
                         }});
}

void PyDialog::addFloatInput(const QByteArray& key, const QString& description, double min, double max, double init,
                             const QString& toolTip, const QString& varChecks)
{
    // Six significant digits are kept, so a limit of 0.1234567 is checked as 0.123457. The default
    // maximum becomes 1.79769e+308, just below the largest double, and stays finite.
    QString check = QStringLiteral("min%1;max%2").arg(QString::number(min, 'g', 6), QString::number(max, 'g', 6));
    if (!varChecks.isEmpty())
        check += QLatin1Char(';') + varChecks;
    auto* input = new DoubleInput(m_root, description, QString::fromUtf8(key), QString(), toolTip, check);
    input->setValue(init);
    input->addToLayout(m_currentLayout, nextFreeRow(m_currentLayout), 0);
    m_results.push_back({key, [input] {
                             bool ok = false;
                             // QString reads numbers in the C locale: "1.5" is understood, while
                             // "1,5" fails and is answered as 0.0.
                             const double value = input->text().toDouble(&ok);
                             return ScriptDialogValue(ok ? value : 0.0);
                         }});
}

void PyDialog::addBoolInput(const QByteArray& key, const QString& description, bool init, const QString& toolTip)
{
    auto* input = new BoolInput(m_root, description, QString::fromUtf8(key), toolTip);
    input->setChecked(init);
    input->addToLayout(m_currentLayout, nextFreeRow(m_currentLayout), 0);
    m_results.push_back({key, [input] { return ScriptDialogValue(input->isChecked()); }});
}

void PyDialog::addFileInput(const QByteArray& key, const QString& description, const QString& fileTypes,
                            const QString& init, const QString& toolTip)
{
    auto* input = new FileInput(m_root, description, QString::fromUtf8(key), fileTypes, toolTip, QString());
    input->setText(init);
    input->addToLayout(m_currentLayout, nextFreeRow(m_currentLayout), 0);
    m_results.push_back({key, [input] { return ScriptDialogValue(input->text()); }});
}

void PyDialog::addFolderInput(const QByteArray& key, const QString& description, const QString& init,
                              const QString& toolTip)
{
    auto* input = new FolderInput(m_root, description, QString::fromUtf8(key), toolTip, QString());
    input->setText(init);
    input->addToLayout(m_currentLayout, nextFreeRow(m_currentLayout), 0);
    m_results.push_back({key, [input] { return ScriptDialogValue(input->text()); }});
}

void PyDialog::addComboInput(const QByteArray& key, const QString& description, const QStringList& choices, int init,
                             const QString& toolTip)
{
    auto* input = new ComboInput(m_root, description, QString::fromUtf8(key), choices.join(QLatin1Char(';')),
                                 QString(), toolTip);
    input->setCurrentIndex(init);
    input->setToolTip(toolTip);
    input->addToLayout(m_currentLayout, nextFreeRow(m_currentLayout), 0);
    // The script receives the index, not the text: picking the second choice gives 1.
    m_results.push_back({key, [input] { return ScriptDialogValue(input->currentIndex()); }});
}

std::optional<std::vector<ScriptDialogEntry>> PyDialog::run()
{
    const QString name = commandName();
    SettingsStore& store = SettingsStore::instance();
    // The script's initial values are the dialog's built-in defaults.
    store.builtinDefaults.setPrefix(name);
    writeToMap(store.builtinDefaults);
    store.builtinDefaults.resetPrefix();

    SettingsMap initial;
    // Writing into an empty map yields just the keys of this dialog's inputs. It has to happen
    // before the settings are loaded, while the inputs still hold the script's initial values.
    writeToMap(initial);
    LeafKeys keys;
    initial.accept(keys);
    SettingsMap& current = store.current;
    // The prefix covers both the lookup and the insertion below, so keys are compared within this
    // dialog's block only.
    current.setPrefix(name);
    // Values accepted in an earlier run stay; only missing keys are added.
    for (const auto& [key, value] : keys.entries)
        if (!current.contains(key))
            current.put(key, unquoted(value), QString());
    current.resetPrefix();
    // An input starts with the value accepted earlier, if there is one: with an init of 5 and an
    // accepted 8, the user sees 8.
    loadCurrentSettings();

    // After a cancel the keys added above remain in the current settings, with the script's
    // initial values.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<ScriptDialogEntry> entries;
    entries.reserve(m_results.size());
    // Two inputs with the same key give two entries; joining them is left to the caller.
    for (const ResultEntry& result : m_results)
        entries.push_back({result.key, result.value()});
    return entries;
}

}  // namespace tessaro
