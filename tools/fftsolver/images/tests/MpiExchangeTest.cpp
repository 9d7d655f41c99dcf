/*
 * Checks that with one process the exchange hands out the field's own voxels, so contributions add
 * up in place, nothing is left pending after the exchange, and voxels without a contribution stay
 * zero.
 */
#include "tools/fftsolver/images/MpiExchange.h"

#include <gtest/gtest.h>

namespace tessaro::fft {
namespace {

TEST(MpiExchangeTest, OneProcessWritesEveryContributionIntoTheField)
{
    FFTImage field(2, 3, 2, 4, "field");
    {
        MpiExchange exchange(field, 7);
        exchange.at(1, 2, 1, 3) += 0.5;
        exchange.at(1, 2, 1, 3) += 0.25;  // contributions to one voxel add up
        exchange.at(0, 0, 0, 0) += 2.0;
        EXPECT_EQ(&exchange.at(1, 2, 1, 3), &field.at(1, 2, 1, 3));
        exchange.exchange();
        EXPECT_TRUE(exchange.pendingFor(0).empty());
    }
    EXPECT_EQ(field.at(1, 2, 1, 3), 0.75);
    EXPECT_EQ(field.at(0, 0, 0, 0), 2.0);
    EXPECT_EQ(field.at(0, 1, 1, 1), 0.0);
}

}  // namespace
}  // namespace tessaro::fft
