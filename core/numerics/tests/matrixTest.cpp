/*
 * Tests matrix on small integer-like examples: construction, products, sums, flips, printing and
 * the refusal of unsuitable shapes. makeMatrix and makeVector turn nested lists into operands, and
 * expectMatrix and expectVector check the shape before reading elements, then compare exactly. A
 * shape fault is printed to std::cerr and the call returns normally, so the mismatch tests capture
 * that stream and also prove that the target kept its values.
 */
#include "core/numerics/matrix.h"

#include "core/numerics/tests/StreamCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

namespace tessaro {
namespace {

using testing::StreamCapture;
using Rows = std::vector<std::vector<double>>;

matrix makeMatrix(const Rows& rows)
{
    // The first row sets the column count, so later rows must be at least as long; an empty list
    // gives a 0 by 0 matrix without touching rows[0].
    matrix a(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
    for (int i = 0; i < a.rows(); ++i)
        for (int j = 0; j < a.cols(); ++j)
            a[i][j] = rows[i][j];
    return a;
}

VectorX makeVector(const std::vector<double>& values)
{
    VectorX v(static_cast<int>(values.size()));
    for (int i = 0; i < v.size(); ++i)
        v[i] = values[i];
    return v;
}

void expectMatrix(const matrix& a, const Rows& expected)
{
    ASSERT_EQ(a.rows(), static_cast<int>(expected.size()));
    for (int i = 0; i < a.rows(); ++i) {
        // The expected column count is known only from a row, so it is checked here row by row.
        // With no rows it is not compared at all, and tests of empty matrices must check cols()
        // themselves.
        ASSERT_EQ(a.cols(), static_cast<int>(expected[i].size()));
        for (int j = 0; j < a.cols(); ++j)
            EXPECT_EQ(a[i][j], expected[i][j]) << "element " << i << "," << j;
    }
}

void expectVector(const VectorX& v, const std::vector<double>& expected)
{
    ASSERT_EQ(v.size(), static_cast<int>(expected.size()));
    for (int i = 0; i < v.size(); ++i)
        EXPECT_EQ(v[i], expected[i]) << "element " << i;
}

TEST(matrixTest, ConstructorsGiveZerosOfTheStatedShape)
{
    expectMatrix(matrix(2), {{0, 0}, {0, 0}});
    expectMatrix(matrix(2, 3), {{0, 0, 0}, {0, 0, 0}});
    // A vector converts to a matrix with a single column, not a single row.
    expectMatrix(matrix(makeVector({4, 5, 6})), {{4}, {5}, {6}});
    matrix a(1, 1);
    a.resize(3, 1);
    expectMatrix(a, {{0}, {0}, {0}});
}

TEST(matrixTest, EmptyMatrixCanBeCopiedAssignedPrintedAndModified)
{
    const matrix empty(0);
    matrix copy(empty);
    matrix other(0, 0);
    // Installed before the assignments, because equal empty shapes must not be reported as a
    // dimension fault.
    StreamCapture err(std::cerr);
    other = empty;
    copy = other;
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(copy.rows(), 0);
    EXPECT_EQ(copy.cols(), 0);
    copy.setZero();
    copy.flipRows();
    copy.flipCols();
    // No rows means no output at all, unlike an empty VectorX, which prints its brackets.
    std::ostringstream os;
    os << empty << transpose(empty);
    EXPECT_EQ(os.str(), "");
}

TEST(matrixTest, ProductsAndSumsGiveKnownAnswers)
{
    const matrix a = makeMatrix({{1, 2, 3}, {4, 5, 6}});
    const matrix b = makeMatrix({{7, 8}, {9, 10}, {11, 12}});
    // The first element is 1*7 + 2*9 + 3*11 = 58.
    expectMatrix(a * b, {{58, 64}, {139, 154}});
    expectMatrix(transpose(a), {{1, 4}, {2, 5}, {3, 6}});
    expectMatrix(a + a, {{2, 4, 6}, {8, 10, 12}});
    expectMatrix(a - 2.0 * a, {{-1, -2, -3}, {-4, -5, -6}});
    expectMatrix(a * 0.5, {{0.5, 1, 1.5}, {2, 2.5, 3}});
    expectVector(a * makeVector({1, 0, -1}), {-2, -2});

    matrix c(2, 2);
    // The addresses are compared to show that multiply returns the caller's own target and not a
    // copy.
    EXPECT_EQ(&a.multiply(b, c), &c);
    expectMatrix(c, {{58, 64}, {139, 154}});

    VectorX y(2);
    // Calling through the base class shows that apply works for code that knows only matrixBase;
    // the first result is 1*2 + 2*1 + 3*1 = 7.
    const matrixBase& op = a;
    EXPECT_EQ(&op.apply(makeVector({2, 1, 1}), y), &y);
    expectVector(y, {7, 19});

    matrix d = makeMatrix({{3, 6}, {9, 12}});
    d /= 3.0;
    expectMatrix(d, {{1, 2}, {3, 4}});
    d *= -1.0;
    d += makeMatrix({{1, 1}, {1, 1}});
    d -= makeMatrix({{0, 0}, {0, 1}});
    expectMatrix(d, {{0, -1}, {-2, -4}});
}

TEST(matrixTest, SizeMismatchPrintsMessageAndKeepsTarget)
{
    struct Case
    {
        const char* name;
        std::function<void(matrix& target)> operation;
        const char* message;
    };
    // Against the 2 by 3 target this has the same six elements in another shape, so comparing
    // element counts alone would miss the fault. The product target * wrong is valid, though: the
    // multiply case fails because c is 2 by 3 where the result is 2 by 2. Likewise, apply fails on
    // the length of y and applyOnRows on the length of x. A failed operator* returns its left
    // matrix, or the vector operand when multiplying a vector.
    const matrix wrong(3, 2);
    const Case cases[] = {
        {"assign", [&](matrix& t) { t = wrong; }, "matrix::= dimension fault\n"},
        {"add", [&](matrix& t) { t += wrong; }, "matrix::+= dimension fault\n"},
        {"subtract", [&](matrix& t) { t -= wrong; }, "matrix::-= dimension fault\n"},
        {"sum", [&](matrix& t) { expectMatrix(t + wrong, {{1, 2, 3}, {4, 5, 6}}); }, "matrix::+= dimension fault\n"},
        {"difference", [&](matrix& t) { expectMatrix(t - wrong, {{1, 2, 3}, {4, 5, 6}}); }, "matrix::-= dimension fault\n"},
        {"product", [&](matrix& t) { expectMatrix(t * makeMatrix({{1, 2}, {3, 4}}), {{1, 2, 3}, {4, 5, 6}}); },
         "matrix*matrix dimension fault"},
        {"vector product", [&](matrix& t) { expectVector(t * makeVector({7, 8}), {7, 8}); },
         "matrix*VectorX dimension fault"},
        {"multiply", [&](matrix& t) {
             matrix c = makeMatrix({{9, 9, 9}, {9, 9, 9}});
             t.multiply(wrong, c);
             expectMatrix(c, {{9, 9, 9}, {9, 9, 9}});
         }, "matrix.multiply() dimension fault"},
        {"apply", [&](matrix& t) {
             VectorX y = makeVector({9, 9, 9});
             t.apply(makeVector({1, 1, 1}), y);
             expectVector(y, {9, 9, 9});
         }, "matrix*VectorX dimension fault"},
        {"applyOnRows", [&](matrix& t) {
             VectorX y = makeVector({9, 9});
             t.applyOnRows(makeVector({1, 1}), y, {0, 1});
             expectVector(y, {9, 9});
         }, "matrix*VectorX dimension fault"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        matrix target = makeMatrix({{1, 2, 3}, {4, 5, 6}});
        StreamCapture err(std::cerr);
        c.operation(target);
        EXPECT_EQ(err.text(), c.message);
        expectMatrix(target, {{1, 2, 3}, {4, 5, 6}});
    }
}

TEST(matrixTest, ApplyOnRowsUsesOnlyTheListedIndices)
{
    const matrix a = makeMatrix({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    VectorX y = makeVector({-1, -1, -1});
    // The list restricts columns as well as rows, so the 100 in x_1 contributes nothing: y_0 =
    // 3*1000 + 1*10 = 3010 and y_2 = 9*1000 + 7*10 = 9070.
    a.applyOnRows(makeVector({10, 100, 1000}), y, {2, 0});
    // y_2 = A(2,2) x_2 + A(2,0) x_0, y_0 = A(0,2) x_2 + A(0,0) x_0; y_1 untouched.
    expectVector(y, {3010, -1, 9070});
}

TEST(matrixTest, FlipsReverseRowsAndColumns)
{
    // Three rows leave a middle one that must stay in place; the 2 by 2 matrix below covers an
    // even count, where every row moves.
    matrix a = makeMatrix({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    a.flipRows();
    expectMatrix(a, {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}});
    a.flipCols();
    expectMatrix(a, {{9, 8, 7}, {6, 5, 4}, {3, 2, 1}});
    matrix b = makeMatrix({{1, 2}, {3, 4}});
    b.flipRows();
    b.flipCols();
    expectMatrix(b, {{4, 3}, {2, 1}});
}

TEST(matrixTest, TextFormIsOneVectorLinePerRow)
{
    std::ostringstream os;
    os << makeMatrix({{1, 2.5}, {-3, 0}});
    EXPECT_EQ(os.str(), "( 1 , 2.5 )\n( -3 , 0 )\n");
}

}  // namespace
}  // namespace tessaro
