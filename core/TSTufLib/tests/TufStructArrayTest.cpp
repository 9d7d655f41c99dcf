#include "core/TSTufLib/TufStructArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>

namespace tessaro {
namespace {

struct Particle
{
    std::int64_t id;
    std::int32_t type;
    float radius;
};

struct Body
{
    std::int32_t tag;
    Vec3<double> position;
};

std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(TufStructArrayTest, PacksFieldsWithoutAlignment)
{
    TufStructArray packed;
    packed.addField<std::int8_t>("a", "1");
    packed.addField<double>("b", "1");
    packed.addField<std::int32_t>("c", "1");
    EXPECT_EQ(packed.field(0).structOffset, 0u);
    EXPECT_EQ(packed.field(1).structOffset, 1u);
    EXPECT_EQ(packed.field(2).structOffset, 9u);
    EXPECT_EQ(packed.getStructSize(), 13u);
    EXPECT_EQ(packed.getTypeNames(), (std::vector<std::string>{"int8", "double", "int32"}));

    TufStructArray sized(16);
    sized.addField<double>("a", "1");
    sized.addField<double>("b", "1");
    sized.addField<double>("c", "1");
    EXPECT_EQ(sized.getStructSize(), 16u);
}

TEST(TufStructArrayTest, TakesOffsetsAndTypesFromRecordMembers)
{
    Particle p{};
    TufStructArray particles(sizeof(Particle));
    particles.addField(p, p.id, "ID", "1");
    particles.addField(p, p.type, "Type", "1").setMandatory(false).setTargetType<std::uint8_t>();
    particles.addField(p, p.radius, "Radius", "m");
    EXPECT_EQ(particles.getFieldNames(), (std::vector<std::string>{"ID", "Type", "Radius"}));
    EXPECT_EQ(particles.getTypeNames(), (std::vector<std::string>{"int64", "int32", "float"}));
    EXPECT_EQ(particles.getUnits(), (std::vector<std::string>{"1", "1", "m"}));
    EXPECT_EQ(particles.field(1).structOffset, 8u);
    EXPECT_EQ(particles.field(2).structOffset, 12u);
    EXPECT_FALSE(particles.field(1).mandatory);
    EXPECT_EQ(particles.field(1).targetType, 3u);
    EXPECT_TRUE(particles.field(2).mandatory);

    Body b{};
    TufStructArray bodies(sizeof(Body));
    const auto triple = bodies.addField(b, b.position, "Position ", "m");
    ASSERT_EQ(triple.size(), 3u);
    EXPECT_EQ(bodies.getFieldNames(), (std::vector<std::string>{"Position X", "Position Y", "Position Z"}));
    EXPECT_EQ(bodies.field(0).structOffset, 8u);
    EXPECT_EQ(bodies.field(2).structOffset, 24u);
    bodies.addField<double>(0, "W", "1");  // explicit offset, still counted in the next offset
    EXPECT_EQ(bodies.addField<double>("V", "1")[0].structOffset, 32u);
    triple.shiftOffsets(8);
    EXPECT_EQ(bodies.field(0).structOffset, 16u);
}

TEST(TufStructArrayTest, RefusesDuplicateNamesWithoutChange)
{
    TufStructArray a;
    a.addField<double>("Radius", "m");
    EXPECT_EQ(messageOf([&] { a.addField<float>("Radius", "1"); }),
              "TufStructArray::addField_internal(): Duplicate field 'Radius'!");
    Body b{};
    a.addField<double>("P Y", "m");
    EXPECT_THROW(a.addField(b, b.position, "P ", "m"), std::runtime_error);
    EXPECT_EQ(a.fieldCount(), 2u);
    EXPECT_EQ(a.getStructSize(), 16u);
}

TEST(TufStructArrayTest, CopiesAreIndependentDescriptionsOfTheSameRecords)
{
    double data[2] = {1, 2};
    TufStructArray a;
    a.addField<double>("x", "1");
    a.setData(data);
    TufStructArray copy(a);
    copy.field(0).unit = "m";
    copy.addField<double>("y", "1");
    EXPECT_EQ(a.field(0).unit, "1");
    EXPECT_EQ(a.fieldCount(), 1u);
    EXPECT_EQ(copy.getData(), data);
    a = copy;
    EXPECT_EQ(a.fieldCount(), 2u);
    EXPECT_NE(&a.field(0), &copy.field(0));
}

TEST(TufStructArrayTest, BuildsFileSideWithSwappedTypes)
{
    TufStructArray user(64);
    user.addField<double>(40, "Pressure", "Pa").setTargetType(1).setMandatory(false);
    user.addField<std::int16_t>(8, "Phase", "1");
    TufStructArray other;
    other.addField<std::uint64_t>("Count", "1");

    TufStructArray target;
    user.appendFileFieldsTo(target);
    other.appendFileFieldsTo(target);
    ASSERT_EQ(target.fieldCount(), 3u);
    EXPECT_EQ(target.field(0).type, 1u);
    EXPECT_EQ(target.field(0).targetType, 0u);
    EXPECT_FALSE(target.field(0).mandatory);
    EXPECT_EQ(target.field(1).structOffset, 4u);
    EXPECT_EQ(target.field(2).structOffset, 6u);
    EXPECT_EQ(target.getStructSize(), 14u);

    const std::vector<TufStructArray> columns = user.makeFileColumns();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].getTypeNames(), (std::vector<std::string>{"float"}));
    EXPECT_EQ(columns[1].field(0).structOffset, 0u);
    EXPECT_EQ(columns[1].getStructSize(), 2u);
}

TEST(TufStructArrayTest, ListsEveryMissingMandatoryColumn)
{
    TufStructArray user;
    user.addField<std::int64_t>("ID", "1");
    user.addField<std::int32_t>("Type", "1");
    user.addField<double>("Radius", "m");
    user.addField<double>("Optional", "m").setMandatory(false);

    TufStructArray ids;
    ids.addField("ID", "1", "int64");
    EXPECT_EQ(messageOf([&] { user.checkIfMandatoryFieldsArePresent({ids}); }),
              "TufStructArray::checkIfMandatoryFieldsArePresent(): Missing mandatory fields: Radius Type !");

    TufStructArray rest;
    rest.addField("Type", "1", "uint8");
    rest.addField("Radius", "m", "float");
    EXPECT_NO_THROW(user.checkIfMandatoryFieldsArePresent({ids, rest}));
}

TEST(TufStructArrayTest, ConvertsMatchingColumnsOnly)
{
    struct Src
    {
        double a;
        std::int32_t b;
        std::int8_t c;
    };
    struct Dst
    {
        std::int32_t a;
        std::uint8_t b;
        std::uint64_t c;
        double untouched;
    };
    Src src[3] = {{2.7, 300, -1}, {-2.7, 255, 5}, {0.5, -1, -128}};
    Dst dst[4];
    for (Dst& d : dst)
        d = {11, 11, 11, 11.0};

    TufStructArray s(sizeof(Src));
    s.addField(src[0], src[0].a, "a", "1");
    s.addField(src[0], src[0].b, "b", "1");
    s.addField(src[0], src[0].c, "c", "1");
    s.addField<double>(0, "onlyInSource", "1");
    s.setData(src);
    TufStructArray d(sizeof(Dst));
    d.addField(dst[0], dst[0].a, "a", "1");
    d.addField(dst[0], dst[0].b, "b", "1");
    d.addField(dst[0], dst[0].c, "c", "1");
    d.addField(dst[0], dst[0].untouched, "untouched", "1");
    d.setData(dst);

    // Records 0 and 1 of the source into records 1 and 2 of the destination.
    s.convertTo(d, 2, 0, 1);
    EXPECT_EQ(dst[0].a, 11);
    EXPECT_EQ(dst[1].a, 2);
    EXPECT_EQ(dst[2].a, -2);
    EXPECT_EQ(dst[1].b, 44);
    EXPECT_EQ(dst[2].b, 255);
    EXPECT_EQ(dst[1].c, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(dst[2].c, 5u);
    EXPECT_EQ(dst[3].a, 11);
    for (const Dst& x : dst)
        EXPECT_EQ(x.untouched, 11.0);

    TufStructArray unrelated;
    unrelated.addField<double>("zzz", "1");
    double sink = 3;
    unrelated.setData(&sink);
    EXPECT_NO_THROW(s.convertTo(unrelated, 3, 0, 0));
    EXPECT_EQ(sink, 3);
}

TEST(TufStructArrayTest, UnitMismatchAndNullDataConvertNothing)
{
    double src[2] = {1, 2};
    double dst[2] = {0, 0};
    TufStructArray s;
    s.addField<double>("v", "1");
    s.addField<double>("w", "m");
    TufStructArray d;
    d.addField<double>("v", "1");
    d.addField<double>("w", "mm");
    d.setData(dst);
    EXPECT_EQ(messageOf([&] { s.convertTo(d, 1, 0, 0); }),
              "TufStructArray::convertTo(): Source or destination pointer is NULL!");
    s.setData(src);
    EXPECT_EQ(messageOf([&] { s.convertTo(d, 1, 0, 0); }),
              "TufStructArray::convertTo(): Unit mismatch in column w : m != mm");
    EXPECT_EQ(dst[0], 0.0);  // 'v' matched first but was not written
}

TEST(TufStructArrayTest, PrintsOneLinePerField)
{
    TufStructArray a;
    a.addField<float>(4, "Speed", "m/s").setTargetType(0);
    ::testing::internal::CaptureStdout();
    a.field(0).print();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Field: name=Speed type=float(size 4) targetType=double structOffset=4 unit=m/s "
                        "mandatory=true (addr=",
                        0),
              0u)
        << out;
    EXPECT_EQ(out.back(), '\n');
}

}  // namespace
}  // namespace tessaro
