#pragma once

#include "modules/manufacturingdb/dialogs/SearchMaterialDialogPage.h"

namespace tessaro {

class CreateWebUsingMachines;

// The "Create web" tab: a web type's structural values, or a machine type's
// settings whose closest web gives them, handed to the web type's
// generation script.
class WebGenerDialogPage : public SearchMaterialDialogPage
{
    Q_OBJECT

public:
    WebGenerDialogPage(QV_DBdialog* owner, const QString& title, Qt::WindowFlags flags = {});

    void createWidgets() override;

    CreateWebUsingMachines* machineDialog = nullptr;

public slots:
    void _onChooseType() override;
};

// The generation dialog of one web type: a value per structural parameter,
// the voxel length and the image size.
class CreateWeb : public SearchMaterials
{
    Q_OBJECT

public:
    CreateWeb(SearchMaterialDialogPage* parentPage, const QString& typeName, Qt::WindowFlags flags = {});

    QGroupBox* createPage(const TypeValues& first, const TypeValues* second) override;
    // Runs "<data base>/MaterialTypes/<type>/generate.py" with the voxel
    // length, the image size and the structural values, as typed.
    void execute() override;

    // "<data base>/MaterialTypes/<type>/generate.py"; empty unless the type
    // is a stored web type of a valid item name.
    QString scriptPath() const;
    // Voxel length, nx, ny, nz, then one text per structural row.
    QStringList scriptArguments() const;

    QLineEdit* voxelLengthEdit = nullptr;
    QLineEdit* nxEdit = nullptr;
    QLineEdit* nyEdit = nullptr;
    QLineEdit* nzEdit = nullptr;
};

// The machine settings of one machine type and the web made closest to them.
class CreateWebUsingMachines : public SearchMachines
{
    Q_OBJECT

public:
    CreateWebUsingMachines(SearchMaterialDialogPage* parentPage, const QString& typeName,
                           Qt::WindowFlags flags = {});

    QLayout* createRangeRows(const QString& title, const TypeValues& type, std::vector<ParameterRow>& rows,
                             std::vector<QCheckBox*>& boxes) override;
    void setUp() override;
    // Finds the closest web and opens its web type's generation dialog.
    void execute() override;

    // The web whose machine of this type lies closest to the entered values
    // (of equal distances the first listed); empty (after a note) when no web
    // has such a machine.
    QString findClosestNeighbor();
    // Euclidean distance of the entered values to a machine's values.
    double machineDistance(const TypeValues& machine) const;
    void showNeighborValues(const TypeValues& machine, const QString& webName);

    CreateWeb* webDialog = nullptr;

private:
    ObjectValues readWebMachine(const QString& webName) const;
};

}  // namespace tessaro
