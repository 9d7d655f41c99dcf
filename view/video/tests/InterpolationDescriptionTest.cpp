/*
 * Checks how a descriptor such as "INT;3;NotInterpolate" is split at its semicolons into a type,
 * an interpolation mode, a component count and further options. The first part is the type word,
 * and an unknown one makes the constructor throw; the parts after it are optional. The first tests
 * use descriptors written by hand. The last one loads the built-in defaults and parses each entry
 * of their interpolation map, so a single entry with an unknown type word ends it with an
 * exception.
 */
#include "view/video/InterpolationDescription.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessaro {
namespace {

TEST(InterpolationDescriptionTest, DescriptorsGiveTypeInterpolationAndComponents)
{
    // The type numbers are INT 0, STRING 1, ENUM 2, BOOL 3, DOUBLE 4, MAP 5 and FILE 6.
    // Interpolation is 0 for none, 1 for rotation and 2 for the default of INT and DOUBLE; the
    // other types here get 0 without asking for it. The component count is 1 unless a usable
    // number is given, so "INT;0" gives 1 as well.
    const struct
    {
        const char* descriptor;
        int dataType, interpolation, components;
        bool hidden;
    } cases[] = {
        {"DOUBLE", 4, 2, 1, false},
        {"DOUBLE;", 4, 2, 1, false},
        {"DOUBLE;NotInterpolate", 4, 0, 1, false},
        {"INT;3;KeyDescription(X,Y,Z)", 0, 2, 3, false},
        {"DOUBLE;16;HIDE", 4, 2, 16, true},
        {"MAP;HIDE", 5, 0, 1, true},
        {"BOOL;SUM(UseClipping)", 3, 0, 1, false},
        {"STRING", 1, 0, 1, false},
        {"ENUM", 2, 0, 1, false},
        {"FILE", 6, 0, 1, false},
        {"INT;0", 0, 2, 1, false},
        {"INT;3;NotInterpolate;RGB", 0, 0, 3, false},
        // A count is a part that is a decimal integer as a whole.
        {"INT; 3", 0, 2, 1, false},
        {"INT;3 ", 0, 2, 1, false},
        {"INT;\t3", 0, 2, 1, false},
        {"INT;3x", 0, 2, 1, false},
        {"INT;+2", 0, 2, 2, false},
    };
    for (const auto& c : cases) {
        // The name is a separate argument and is kept as given; it plays no part in the parsing.
        const InterpolationDescription d(QString::fromLatin1(c.descriptor), QStringLiteral("A:B"));
        EXPECT_EQ(d.dataType, c.dataType) << c.descriptor;
        EXPECT_EQ(d.interpolation, c.interpolation) << c.descriptor;
        EXPECT_EQ(d.componentCount, c.components) << c.descriptor;
        EXPECT_EQ(d.hidden, c.hidden) << c.descriptor;
        EXPECT_EQ(d.name, QStringLiteral("A:B"));
    }
}

TEST(InterpolationDescriptionTest, OptionsCarryTheirListsAndNumbers)
{
    const InterpolationDescription labels(QStringLiteral("INT;2;KeyDescription(Start,End)"), "Raycast:ClippingX");
    EXPECT_EQ(labels.keyDescriptions, (QStringList{"Start", "End"}));
    // Component names add "::" and an index counted from 0 to the setting's name.
    EXPECT_EQ(labels.componentNames(), (QStringList{"Raycast:ClippingX::0", "Raycast:ClippingX::1"}));
    EXPECT_EQ(labels.componentLabel(1), QStringLiteral("End"));
    // With no description list at all, the label is the index as text.
    EXPECT_EQ(InterpolationDescription(QStringLiteral("INT;3"), "x").componentLabel(2), QStringLiteral("2"));
    // A component past a short description list is labelled by its number.
    const InterpolationDescription shortList(QStringLiteral("DOUBLE;3;KeyDescription(X,Y)"), "x");
    EXPECT_EQ(shortList.componentLabel(1), QStringLiteral("Y"));
    EXPECT_EQ(shortList.componentLabel(2), QStringLiteral("2"));

    // The later part wins: rotation after "not interpolated".
    const InterpolationDescription rotation(
        QStringLiteral("INT;NotInterpolate;RotationInterpolation(Light:HDG,Light:ATT,Light:BNK)"), "Light:HDG");
    EXPECT_EQ(rotation.interpolation, 1);
    // The keys keep the order in which the descriptor lists them.
    EXPECT_EQ(rotation.rotationKeys, (QStringList{"Light:HDG", "Light:ATT", "Light:BNK"}));

    const InterpolationDescription limited(QStringLiteral("DOUBLE;Constraint(0,100)"), "Camera:HDG");
    EXPECT_TRUE(limited.hasConstraint);
    EXPECT_EQ(limited.constraintLow, 0.0);
    EXPECT_EQ(limited.constraintSpan, 100.0);
    // This case settles what the second number means: Constraint(-2.5,5) gives a span of 5, so the
    // range ends at 2.5. With a low end of 0, as above, a span and an upper limit would look the
    // same.
    const InterpolationDescription shifted(QStringLiteral("DOUBLE;Constraint(-2.5,5)"), "x");
    EXPECT_EQ(shifted.constraintLow, -2.5);
    EXPECT_EQ(shifted.constraintSpan, 5.0);
    // Unreadable numbers do not throw. The flag tells only that the option is present, and both
    // values are then 0.
    const InterpolationDescription broken(QStringLiteral("DOUBLE;Constraint(x)"), "x");
    EXPECT_TRUE(broken.hasConstraint);
    EXPECT_EQ(broken.constraintLow, 0.0);
    EXPECT_EQ(broken.constraintSpan, 0.0);

    // A single component keeps the plain name, without "::0".
    EXPECT_EQ(InterpolationDescription(QStringLiteral("DOUBLE"), "Camera:HDG").componentNames(),
              (QStringList{"Camera:HDG"}));
}

TEST(InterpolationDescriptionTest, UnknownTypeWordFails)
{
    // Type words are case-sensitive, so "double" fails like an unknown word, and so does an empty
    // one.
    for (const char* word : {"FLOAT", "", "double"}) {
        try {
            InterpolationDescription(QString::fromLatin1(word) + ";3", "x");
            // Reached only if the constructor did not throw.
            ADD_FAILURE() << word;
        } catch (const std::runtime_error& error) {
            // The message ends with the type word alone, without the ";3" that followed it.
            EXPECT_EQ(std::string(error.what()), std::string("Unkown InterpolationDataType: ") + word);
        }
    }
    EXPECT_THROW(InterpolationDescription(QString(), "x"), std::runtime_error);
}

}  // namespace
}  // namespace tessaro

#include "core/resources/BuiltinDefaults.h"
#include "core/settings/SettingsMap.h"

#include <QMap>

namespace tessaro {
namespace {

TEST(InterpolationDescriptionTest, BuiltInInterpolationMapParsesThroughout)
{
    SettingsMap defaults;
    QString error;
    ASSERT_TRUE(BuiltinDefaults::read(defaults, error)) << error.toStdString();
    // push() selects the block that makeSubMap() then takes out, so the keys below are relative to
    // it, as in "Camera:HDG".
    defaults.push("KeyFrameVideoCMD:InterpolationMap:Current");
    std::unique_ptr<SettingsMap> map = defaults.makeSubMap();
    ASSERT_TRUE(map);
    QMap<QString, InterpolationDescription> descriptions;
    for (const QString& key : map->keys(false))
        descriptions.insert(key, InterpolationDescription(map->getString(key), key));

    for (const char* renderer : {"Raycast", "MultiColorSmooth", "ArrowRenderer", "TensorGlyphRenderer", "Streamline",
                                 "LIC", "STL", "Isosurface"}) {
        const QString block = QString::fromLatin1(renderer);
        // QMap::value() returns a default-built description for a missing key and does not fail by
        // itself; the checks after it have to catch that.
        const InterpolationDescription clipping = descriptions.value(block + ":ClippingZ");
        EXPECT_EQ(clipping.dataType, 0) << renderer;
        EXPECT_EQ(clipping.interpolation, 2) << renderer;
        EXPECT_EQ(clipping.keyDescriptions, (QStringList{"Start", "End"})) << renderer;
        EXPECT_EQ(descriptions.value(block + ":Spacing").componentCount, 3) << renderer;
        EXPECT_EQ(descriptions.value(block + ":UseClippingY").dataType, 3) << renderer;
    }
    const InterpolationDescription z = descriptions.value("Camera:LocalRotationZ");
    // The matching name shows that the entry itself was found.
    EXPECT_EQ(z.name, QStringLiteral("Camera:LocalRotationZ"));
    EXPECT_EQ(z.dataType, 4);
    EXPECT_EQ(z.interpolation, 2);
    // The entry of one angle names the whole triple, itself included.
    EXPECT_EQ(descriptions.value("Light:BNK").rotationKeys, (QStringList{"Light:HDG", "Light:ATT", "Light:BNK"}));
    EXPECT_TRUE(descriptions.value("ColorMaps").hidden);
    EXPECT_EQ(descriptions.value("ColorMaps").dataType, 5);
    EXPECT_EQ(descriptions.value("Raycast:Transparencies").componentCount, 16);
    EXPECT_TRUE(descriptions.value("Isosurface:MaterialIDs").hidden);
    EXPECT_EQ(descriptions.value("MaterialColors:Material15RGB").componentCount, 3);
    // Three components do not imply blending: this colour is taken over as it is.
    EXPECT_EQ(descriptions.value("MaterialColors:Material15RGB").interpolation, 0);
    EXPECT_EQ(descriptions.value("MaterialVisibility:Material00Visible").dataType, 3);
    EXPECT_EQ(descriptions.value("File:TstFile").dataType, 6);
    EXPECT_EQ(descriptions.value("File:TufFile").dataType, 6);
    for (const char* shown : {"StructureShown", "AxesShown", "MaterialLegendShown", "ParticlesShown", "LICShown"})
        EXPECT_EQ(descriptions.value(shown).dataType, 3) << shown;
}

}  // namespace
}  // namespace tessaro
