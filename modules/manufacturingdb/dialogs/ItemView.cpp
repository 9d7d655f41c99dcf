#include "modules/manufacturingdb/dialogs/ItemView.h"

#include "modules/manufacturingdb/dialogs/TreeModel.h"

#include <QEvent>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace tessaro {

ItemView::ItemView(QWidget* page)
    : QGroupBox(page)
{
    auto* box = new QVBoxLayout(this);
    m_description = new QTextEdit;
    m_tree = new QTreeView;
    box->addWidget(m_description, 1);
    box->addWidget(m_tree, 4);
    m_description->installEventFilter(this);
}

void ItemView::setModel(TreeModel* model, bool writeBack)
{
    if (m_model && writeBack)
        m_model->save();
    m_model = model;
    if (!model) {
        m_tree->setModel(nullptr);
        hide();
        return;
    }
    show();
    QString title = model->name();
    if (model->itemKind() == MaterialKind)
        title += QStringLiteral("  ") + model->value(QStringLiteral("MaterialTypeName")) + QStringLiteral("  ") +
                 model->value(QStringLiteral("MachineTypeName"));
    setTitle(title);
    m_description->setPlainText(model->description());
    m_tree->setModel(model);
    m_tree->expandAll();
    m_tree->resizeColumnToContents(0);
}

bool ItemView::eventFilter(QObject* object, QEvent* event)
{
    if (object != m_description || event->type() != QEvent::FocusOut)
        return false;
    if (m_model)
        m_model->setDescription(m_description->toPlainText());
    return true;
}

}  // namespace tessaro
