/*
 * Builds the choice of what to analyse from three parallel lists: item texts, key words and
 * dependent inputs. An entry at one position in each list describes one option, so the lists must
 * change together.
 */
#include "gui/inputs/CreateAnalyzeMaterialInput.h"

#include "gui/inputs/ComboBoxInputWithWidgets.h"
#include "gui/inputs/MaterialInput.h"
#include "gui/inputs/MultiMaterialIDInput.h"

#include <vector>

namespace tessaro {

ComboBoxInputWithWidgets* createAnalyzeMaterialInput(InputGroup* group, const QString& label, bool withPoreSpace)
{
    auto* material =
        new MaterialInput(group, QStringLiteral("Analyze Material"), QStringLiteral("Material"), QString());
    auto* ids = new MultiMaterialIDInput(group, QStringLiteral("Analyze MaterialIDs"), QStringLiteral("MaterialIDs"),
                                         QString());
    QString itemTexts = QStringLiteral("All Solid Materials;Chosen Material;Chosen MaterialIDs");
    QString keyWords = QStringLiteral("Solid;ChosenMaterial;ChosenMaterialIDs");
    // Null stands for an option without an input of its own, here "All Solid Materials".
    std::vector<DialogInput*> options{nullptr, material, ids};
    if (withPoreSpace) {
        itemTexts.prepend(QStringLiteral("Pore Space;"));
        keyWords.prepend(QStringLiteral("Pore;"));
        // Keeps the inputs aligned after the shift: "Chosen Material" moves from index 1 to 2, and
        // without this entry "All Solid Materials" would bring up the material input.
        options.insert(options.begin(), nullptr);
    }
    return new ComboBoxInputWithWidgets(
        group, label, QStringLiteral("AnalyzeMode"), itemTexts, keyWords,
        QStringLiteral("Pore Space: all pore materials.\nAll Solid Materials: all 'Solid' and 'Porous' materials.\n"
                       "Chosen Material: select a specific material.\nChosen MaterialIDs: select a subset of "
                       "materialIDs."),
        options);
}

}  // namespace tessaro
