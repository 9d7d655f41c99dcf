/*
 * Keeps a ParallelData and shows its description as read-only text. Settings enter through read
 * and leave through write, while startDialog edits a copy and takes it over on acceptance. The
 * text is rebuilt after each of these changes, and its wording depends on which local modes are
 * allowed.
 */
#include "solverrun/solvers/widgets/ParallelDataInput.h"

#include "gui/inputs/InputGroup.h"
#include "gui/inputs/Palettes.h"
#include "gui/util/TextMetrics.h"
#include "solverrun/solvers/widgets/ParallelDataDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

namespace tessaro {

ParallelDataInput::ParallelDataInput(InputGroup* group, const QString& caption)
    : ParallelDataInput(caption)
{
    group->add(this);
}

ParallelDataInput::ParallelDataInput(const QString& caption)
    : m_label(new QLabel(caption)), m_button(new QToolButton)
{
    setReadOnly(true);
    m_button->setText(QStringLiteral("Edit ..."));
    connect(m_button, &QToolButton::clicked, this, &ParallelDataInput::startDialog);
    // Summaries such as "<remote threads - 1x>" are longer than a line
    // edit's default width: the line grows to its text.
    connect(this, &QLineEdit::textChanged, this, [this] { setMinimumWidth(lineEditWidthForText(this)); });
    // Set after the connection above, so the first summary also sizes the line.
    setText(m_data.getDescription(localParallel()));
}

ParallelDataInput::~ParallelDataInput()
{
    // Label and button start without a parent and may be deleted by the widget they are placed in;
    // the QPointers then read null.
    deleteUnplacedPart(m_label);
    deleteUnplacedPart(m_button);
}

// Call this before read, because the summary is not rebuilt here. Modes outside 0 to 6 are
// ignored.
void ParallelDataInput::setModeAllowed(int mode, bool allowed)
{
    if (mode >= 0 && mode < 7)
        m_allowed[static_cast<std::size_t>(mode)] = allowed;
}

bool ParallelDataInput::localParallel() const
{
    return m_allowed[LOCAL_THREADS] != m_allowed[LOCAL_MPI];
}

void ParallelDataInput::write(SettingsMap& map)
{
    m_data.write(map);
}

void ParallelDataInput::read(SettingsMap& map)
{
    m_data.read(map);
    setText(m_data.getDescription(localParallel()));
}

bool ParallelDataInput::check(QString& message)
{
    return m_data.checkMode(m_allowed, message);
}

void ParallelDataInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(m_label, row, column);
    grid->addWidget(this, row, column + 1);
    grid->addWidget(m_button, row, column + 2);
}

void ParallelDataInput::setGUIMode(Mode mode)
{
    m_label->setPalette(makeInactivePalette(mode));
    setPalette(makeFixedPalette(mode));
    m_button->setEnabled(mode == Active);
}

void ParallelDataInput::startDialog()
{
    // The dialog writes into this copy, so cancelling changes neither m_data nor the text and
    // emits no Edited.
    ParallelData copy = m_data;
    ParallelDataDialog dialog(copy, m_allowed, localParallel());
    if (dialog.exec() == 0)
        return;
    m_data = copy;
    setText(m_data.getDescription(localParallel()));
    emit Edited();
}

}  // namespace tessaro
