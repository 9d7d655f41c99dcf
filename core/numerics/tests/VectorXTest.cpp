/*
 * Exercises VectorX on short vectors with results worked out by hand. makeVector builds the
 * inputs, and expectElements compares the size and then the elements with exact equality, so new
 * cases for it need results that binary floating point holds exactly. Operations on unequal
 * lengths report by printing rather than by throwing, so those tests redirect std::cerr into a
 * StreamCapture and compare the whole message as well as the values left behind.
 */
#include "core/numerics/VectorX.h"

#include "core/numerics/tests/StreamCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <sstream>
#include <string>

namespace tessaro {
namespace {

using testing::StreamCapture;

VectorX makeVector(std::initializer_list<double> values)
{
    VectorX v(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values)
        v[i++] = x;
    return v;
}

void expectElements(const VectorX& v, std::initializer_list<double> expected)
{
    // A failed ASSERT returns from this helper before v is indexed past its end; the calling test
    // carries on.
    ASSERT_EQ(v.size(), static_cast<int>(expected.size()));
    int i = 0;
    for (double x : expected) {
        EXPECT_EQ(v[i], x) << "element " << i;
        ++i;
    }
}

TEST(VectorXTest, NewStorageIsZeroFilledAndResizeToZeroLeavesNoElements)
{
    VectorX v(3);
    expectElements(v, {0, 0, 0});
    v[1] = 5;
    // Shrinking does not keep the surviving elements: the 5 at index 1 is still in range but reads
    // as zero afterwards.
    v.resize(2);
    expectElements(v, {0, 0});
    v.resize(0);
    EXPECT_EQ(v.size(), 0);
    VectorX copy(v);
    EXPECT_EQ(copy.size(), 0);
    EXPECT_EQ(VectorX().size(), 0);
}

TEST(VectorXTest, CopiesAreDeep)
{
    VectorX v = makeVector({1, 2, 3});
    VectorX copy(v);
    copy[0] = 9;
    VectorX assigned(3);
    assigned = v;
    assigned[1] = 8;
    expectElements(v, {1, 2, 3});
    expectElements(copy, {9, 2, 3});
    expectElements(assigned, {1, 8, 3});
}

TEST(VectorXTest, ArithmeticGivesElementWiseResults)
{
    const VectorX v = makeVector({1, -2, 4});
    const VectorX w = makeVector({0.5, 3, -1});
    expectElements(v + w, {1.5, 1, 3});
    expectElements(v - w, {0.5, -5, 5});
    expectElements(v * 2.0, {2, -4, 8});
    expectElements(-0.5 * v, {-0.5, 1, -2});
    EXPECT_EQ(dot(v, w), 0.5 - 6 - 4);

    VectorX u(v);
    u.setZero();
    expectElements(u, {0, 0, 0});
    // One value more than u holds: the 10 is not taken and u keeps its three elements.
    const double raw[] = {7, 8, 9, 10};
    u.assign(raw);
    expectElements(u, {7, 8, 9});
}

TEST(VectorXTest, DivisionIsNotMultiplicationByTheReciprocal)
{
    // 5 / 3 and 5 * (1 / 3) differ in the last bit.
    ASSERT_NE(5.0 / 3.0, 5.0 * (1.0 / 3.0));
    VectorX v = makeVector({5});
    v /= 3.0;
    EXPECT_EQ(v[0], 5.0 / 3.0);
}

TEST(VectorXTest, SizeMismatchPrintsMessageAndLeavesTargetUnchanged)
{
    struct Case
    {
        const char* name;
        std::function<VectorX(VectorX&, const VectorX&)> operation;
        const char* message;
    };
    // The compound operators return a copy of the target, while the sum and the difference return
    // a new vector. On a mismatch both equal the left operand, so one expected result fits all
    // five cases.
    const Case cases[] = {
        {"assign", [](VectorX& v, const VectorX& w) { v = w; return v; }, "Gleichsetzen: Dimension ungleich\n"},
        {"add", [](VectorX& v, const VectorX& w) { v += w; return v; }, "Vektoraddition: Dimension ungleich\n"},
        {"subtract", [](VectorX& v, const VectorX& w) { v -= w; return v; }, "Vektorsubtraktion: Dimension ungleich\n"},
        {"sum", [](VectorX& v, const VectorX& w) { return v + w; }, "Vektoraddition: Dimension ungleich\n"},
        {"difference", [](VectorX& v, const VectorX& w) { return v - w; }, "Vektorsubtraktion: Dimension ungleich\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorX v = makeVector({1, 2, 3});
        const VectorX w = makeVector({1, 1, 1, 1});
        // Created inside the loop, so the next case starts with an empty buffer and std::cerr is
        // restored in between.
        StreamCapture err(std::cerr);
        const VectorX result = c.operation(v, w);
        EXPECT_EQ(err.text(), c.message);
        expectElements(v, {1, 2, 3});
        expectElements(result, {1, 2, 3});
    }
}

TEST(VectorXTest, DotOfMismatchedLengthsIsZeroWithMessage)
{
    StreamCapture err(std::cerr);
    EXPECT_EQ(dot(makeVector({1, 2, 3}), makeVector({1, 2, 3, 4})), 0.0);
    EXPECT_EQ(err.text(), "Skalarprodukt: Dimension ungleich\n");
}

TEST(VectorXTest, TextFormUsesTheStreamFormat)
{
    std::ostringstream os;
    os << makeVector({1, 2.5});
    EXPECT_EQ(os.str(), "( 1 , 2.5 )\n");

    std::ostringstream precise;
    // The precision stays set on the stream and so reaches every element. An empty vector still
    // prints its brackets and line end.
    precise << std::setprecision(3) << makeVector({1.0 / 3.0}) << makeVector({});
    EXPECT_EQ(precise.str(), "( 0.333 )\n( )\n");
}

}  // namespace
}  // namespace tessaro
