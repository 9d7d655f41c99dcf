#pragma once

#include <QString>

class QWidget;

namespace tessaro {

// What the material chooser needs of the material data-base editor, which
// sits in the dialog layer above it: the program installs the editor at
// start-up. Without a host the chooser offers no editing.
class DataBaseEditorHost
{
public:
    virtual ~DataBaseEditorHost() = default;

    // The installed host, or none.
    static DataBaseEditorHost* instance();
    // The caller keeps ownership; none uninstalls.
    static void install(DataBaseEditorHost* host);

    // Runs the editor modally, the named material shown first.
    virtual void editMaterialDataBase(QWidget* parent, const QString& material) = 0;
};

}  // namespace tessaro
