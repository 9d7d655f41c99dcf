/*
 * Checks the input for a particle motion library: its switch, its path field and its browse
 * button, each read and written through a settings group. The path counts only while the switch is
 * on, so a missing file is refused in that case alone, yet the path is kept and written either
 * way.
 */
#include "modules/filtration/widgets/ParticleMotionUDFInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(ParticleMotionUDFInput, ReadsWritesAndChecksTheLibraryOnlyWhenSwitchedOn)
{
    QWidget page;
    auto* grid = new QGridLayout(&page);
    InputGroup group(nullptr, QStringLiteral("Model"));
    auto* input = new ParticleMotionUDFInput(&group, QStringLiteral("Use Particle Motion UDF"), QString());
    input->addToLayout(grid, 0, 0);
    EXPECT_FALSE(input->useBox()->isChecked());
    EXPECT_FALSE(input->browseButton()->isEnabled());
    EXPECT_TRUE(input->isReadOnly());

    // Absent keys read as off and empty.
    SettingsMap empty;
    group.read(empty);
    EXPECT_FALSE(input->useBox()->isChecked());
    EXPECT_TRUE(input->text().isEmpty());

    const QString library = QDir::current().absoluteFilePath("motion.so");
    const QString missing = QDir::current().absoluteFilePath("missing.so");
    {
        // The inner block closes the file before it is checked. It stays empty, since the check
        // asks only whether it exists.
        QFile file(library);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case
    {
        bool use;
        QString path;
        bool pass;
    };
    for (const Case& c : {Case{false, missing, true}, Case{true, missing, false}, Case{true, library, true}}) {
        SettingsMap map;
        map.put("Model:UseParticleMotionUDF", c.use);
        map.put("Model:ParticleMotionUDFFileName", c.path);
        group.read(map);
        EXPECT_EQ(input->browseButton()->isEnabled(), c.use);
        // The message starts with text so that the comparison below proves that a failing check
        // replaces it and does not append.
        QString message = QStringLiteral("earlier text");
        EXPECT_EQ(input->check(message), c.pass) << c.path.toStdString();
        if (!c.pass) {
            EXPECT_EQ(message, QStringLiteral("UDF file '") + c.path + QStringLiteral("' does not exist."));
        }

        SettingsMap written;
        group.write(written);
        EXPECT_EQ(written.getBool("Model:UseParticleMotionUDF"), c.use);
        EXPECT_EQ(written.getString("Model:ParticleMotionUDFFileName"), c.path);
    }

    // The last case left the switch on, so the browse button was enabled until now and has to
    // follow the whole input.
    input->setEnabled(false);
    EXPECT_FALSE(input->useBox()->isEnabled());
    EXPECT_FALSE(input->browseButton()->isEnabled());
    EXPECT_FALSE(input->isEnabled());
}

}  // namespace
}  // namespace tessaro
