/*
 * Runs the smoothing and sharpening kernels on small generated images and checks them against peer
 * tables, hand-worked values, progress levels and cancel messages. The image under test is static
 * state of GrayValueImage: loadImage fills it, a successful kernel replaces the current values and
 * keeps the former ones as previous, and currentValues and previousValues read both back. A test
 * therefore loads the image anew wherever a kernel must not see the last one's output, and copies
 * the input before the call. The kernels are wrapped to one signature, success as bool and the
 * message in a QString, so that tables of cases can hold them.
 */
#include "modules/imageprocessing/SmoothingFilters.h"

#include "modules/imageprocessing/tests/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdlib>
#include <functional>
#include <string>

namespace tessaro {
namespace {

using namespace imagetest;

// Peer tables on the 6 x 5 x 4 pattern8 / pattern16 images, x fastest, made
// once with Debian's scipy 1.10 / numpy 1.24:
// - kGauss*: three scipy.ndimage.correlate1d passes (x, y, z; weights
//   exp(-k^2 / 2 sigma^2) normalised, r 2, sigma 1.2, mode='constant'), each
//   rounded half away from zero;
// - kMedian*, kMean*: numpy over the in-image voxels of the r = 1 ball
//   (sorted[len // 2], rounded mean); in the interior they equal
//   scipy.ndimage.median_filter / correlate with that footprint;
// - kCubicGauss*: numpy transcription of the renormalised (2r+1)^3 mask,
//   r 1, sigma 0.8;
// - kSharpen*: the Gauss above with r 2, sigma 1, then
//   F = clip(round(1.8 o - 0.8 b)), o kept where |o - F| < threshold
//   (3 for 8 bit, 300 for 16 bit).
const std::vector<int> kGauss8 = {
    17, 35, 54, 66, 63, 45, 31, 57, 81, 91, 80, 53, 44, 74, 95, 98, 82, 53, 50, 77,
    88, 84, 69, 46, 41, 59, 62, 56, 47, 35, 27, 52, 76, 89, 82, 56, 47, 83, 112, 120,
    104, 69, 65, 105, 128, 129, 109, 73, 71, 105, 118, 112, 96, 67, 57, 80, 83, 77, 68, 51,
    31, 56, 78, 87, 77, 51, 52, 88, 111, 116, 99, 67, 70, 107, 125, 123, 106, 73, 74, 106,
    114, 109, 95, 68, 58, 79, 82, 76, 69, 51, 25, 43, 58, 63, 54, 35, 41, 66, 80, 81,
    70, 47, 54, 79, 88, 86, 75, 53, 55, 76, 80, 77, 68, 49, 42, 56, 58, 55, 49, 36,
};
// Voxel (x, y, z) stands at index x + 6 * (y + 5 * z), which gives 120 entries; the line breaks at
// 20 do not follow the image rows. Values fall off towards the faces because taps outside the
// image count as zero and the weights are not normalised again.
const std::vector<int> kGauss16 = {
    4281, 8713, 13422, 16524, 15839, 11253, 7653, 14270, 20240, 22839, 20133, 13268, 11049, 18612, 23812, 24613, 20533, 13244, 12405, 19123,
    22059, 21043, 17244, 11647, 10190, 14682, 15535, 14015, 11811, 8741, 6711, 12988, 18998, 22216, 20413, 14080, 11659, 20771, 27919, 30161,
    26059, 17333, 16276, 26306, 32108, 32345, 27231, 18316, 17768, 26388, 29425, 28083, 23872, 16919, 14296, 19967, 20796, 19302, 17055, 12936,
    7648, 14041, 19564, 21817, 19274, 12767, 12921, 21859, 27874, 29020, 24829, 16627, 17433, 26890, 31305, 30883, 26381, 18292, 18481, 26421,
    28531, 27190, 23665, 17114, 14527, 19751, 20361, 19181, 17172, 12870, 6219, 10871, 14512, 15614, 13484, 8662, 10267, 16516, 20071, 20330,
    17444, 11784, 13433, 19817, 22112, 21491, 18661, 13182, 13839, 19134, 20146, 19163, 16896, 12247, 10583, 14077, 14485, 13756, 12283, 8947,
};
// The r = 1 ball holds 7 voxels in the interior, 6 on a face, 5 on an edge and 4 at a corner. With
// len // 2 the pick is index 3, 3, 2 and 2, so an even count takes the upper of the two middle
// values and never their average.
const std::vector<int> kMedian8 = {
    29, 60, 107, 154, 201, 235, 42, 96, 150, 199, 188, 56, 71, 132, 181, 228, 199, 66, 100, 163,
    210, 181, 116, 66, 129, 163, 163, 98, 48, 95, 26, 73, 120, 167, 201, 201, 55, 96, 150, 170,
    59, 104, 84, 132, 193, 193, 120, 120, 113, 168, 168, 124, 116, 120, 129, 168, 204, 98, 116, 173,
    39, 86, 133, 180, 201, 104, 68, 116, 177, 167, 104, 104, 97, 159, 159, 128, 128, 120, 126, 168,
    124, 124, 116, 184, 142, 202, 161, 98, 173, 46, 68, 86, 133, 167, 180, 152, 68, 136, 136, 180,
    152, 84, 97, 159, 186, 108, 108, 164, 126, 186, 161, 108, 197, 46, 142, 161, 90, 167, 42, 164,
};
const std::vector<int> kMedian16 = {
    7253, 15006, 26759, 38512, 50265, 58765, 10506, 24009, 37512, 49765, 47012, 14021, 17759, 33012, 45265, 57018, 49765, 16524, 25012, 40765,
    52518, 45265, 29024, 16524, 32265, 40765, 40765, 24524, 12024, 23777, 6506, 18259, 30012, 41765, 50265, 50265, 13759, 24009, 37512, 42512,
    14771, 26024, 21012, 33012, 48265, 48265, 30024, 30024, 28265, 42015, 42015, 31024, 29024, 30024, 32265, 42015, 51018, 24524, 29024, 43277,
    9759, 21512, 33265, 45018, 50265, 26024, 17012, 29012, 44265, 41765, 26024, 26024, 24265, 39765, 39765, 32024, 32024, 30024, 31518, 42015,
    31024, 31024, 29024, 46027, 35518, 50518, 40277, 24524, 43277, 11530, 17012, 21512, 33265, 41765, 45018, 38027, 17012, 34015, 34015, 45018,
    38027, 21024, 24265, 39765, 46518, 27024, 27024, 41033, 31518, 46518, 40277, 27024, 49277, 11530, 35518, 40277, 22524, 41783, 10536, 41033,
};
// The sum is divided by the number of ball voxels inside the image, 4 at a corner and 7 in the
// interior, so faces do not darken as they do in the Gauss tables.
const std::vector<int> kMean8 = {
    22, 55, 102, 149, 196, 170, 41, 79, 128, 176, 139, 111, 70, 110, 159, 208, 130, 95, 99, 140,
    190, 113, 121, 80, 124, 165, 116, 117, 67, 114, 28, 66, 114, 162, 168, 149, 51, 96, 150, 167,
    112, 90, 81, 132, 193, 144, 132, 110, 111, 168, 126, 158, 116, 130, 138, 155, 144, 90, 121, 169,
    41, 80, 130, 179, 143, 118, 65, 116, 177, 128, 116, 94, 97, 159, 124, 163, 128, 105, 128, 165,
    145, 124, 103, 159, 157, 153, 125, 98, 156, 105, 55, 93, 145, 145, 145, 101, 79, 133, 114, 138,
    120, 78, 112, 139, 140, 99, 100, 149, 145, 145, 124, 102, 166, 67, 113, 165, 82, 152, 68, 130,
};
const std::vector<int> kMean16 = {
    5565, 13854, 25607, 37360, 49113, 42453, 10254, 19840, 31885, 43929, 34641, 27668, 17507, 27385, 39721, 52057, 32394, 23871, 24760, 34929,
    47557, 28185, 30147, 20074, 30950, 41365, 28918, 29271, 16824, 28589, 7054, 16507, 28551, 40596, 41974, 37268, 12757, 24009, 37512, 41872,
    27947, 22437, 20301, 33012, 48265, 36089, 33057, 27482, 27846, 42015, 31589, 39450, 29024, 32527, 34565, 38851, 35979, 22440, 30235, 42279,
    10307, 20051, 32388, 44724, 35727, 29471, 16301, 29012, 44265, 32089, 29057, 23482, 24138, 39765, 31089, 40700, 32024, 26318, 31974, 41375,
    36200, 31024, 25848, 39821, 39218, 38146, 31315, 24485, 38988, 26182, 13697, 23362, 36165, 36168, 36171, 25148, 19762, 33181, 28559, 34604,
    29982, 19426, 28065, 34726, 35062, 24732, 25068, 37329, 36368, 36271, 30899, 25527, 41488, 16832, 28333, 41373, 20476, 37979, 17082, 32409,
};
// At a corner only 8 of the 27 mask voxels lie inside, and their weights are divided by their own
// sum. That keeps the grey level at the border, unlike the separable passes.
const std::vector<int> kCubicGauss8 = {
    28, 61, 109, 150, 172, 174, 49, 82, 131, 166, 151, 111, 78, 113, 160, 177, 138, 89, 108, 140,
    164, 142, 108, 99, 128, 153, 144, 97, 89, 113, 38, 71, 121, 155, 158, 149, 59, 96, 147, 161,
    127, 105, 90, 129, 167, 159, 122, 105, 121, 149, 153, 131, 124, 131, 143, 156, 129, 107, 123, 150,
    51, 87, 133, 160, 143, 104, 74, 113, 151, 147, 117, 104, 108, 140, 151, 133, 120, 121, 136, 152,
    134, 124, 130, 128, 151, 153, 125, 119, 125, 129, 61, 97, 137, 155, 139, 91, 85, 120, 137, 125,
    118, 107, 119, 141, 126, 115, 121, 115, 141, 147, 124, 122, 123, 111, 141, 134, 122, 117, 112, 100,
};
const std::vector<int> kCubicGauss16 = {
    7045, 15225, 27151, 37568, 42903, 43413, 12138, 20577, 32880, 41527, 37860, 27712, 19564, 28380, 40084, 44265, 34524, 22244, 26989, 35034,
    40913, 35588, 26997, 24876, 32083, 38240, 36116, 24290, 22166, 28322, 9394, 17833, 30136, 38783, 39446, 37392, 14747, 24009, 36638, 40249,
    31783, 26224, 22549, 32138, 41667, 39886, 30579, 26382, 30352, 37325, 38168, 32871, 30932, 32703, 35704, 39058, 32299, 26761, 30816, 37500,
    12820, 21636, 33340, 40029, 35764, 25993, 18549, 28138, 37667, 36760, 29361, 26037, 26901, 35075, 37668, 33247, 30116, 30278, 34106, 38004,
    33437, 31024, 32427, 31939, 37688, 38269, 31336, 29740, 31253, 32160, 15170, 24244, 34179, 38702, 34849, 22793, 21158, 29936, 34288, 31256,
    29444, 26697, 29887, 35265, 31456, 28868, 30397, 28862, 35321, 36726, 30993, 30598, 30803, 27845, 35146, 33535, 30530, 29200, 27982, 25058,
};
// The threshold test is strict. With o = 100 and b = 97, F = round(180 - 77.6) = 102 differs by 2
// and the voxel stays 100; with b = 96, F = round(103.2) = 103 differs by 3, which is not below
// the threshold, so 103 is written.
const std::vector<int> kSharpen8 = {
    0, 57, 124, 195, 255, 255, 29, 90, 151, 224, 255, 0, 68, 126, 190, 255, 255, 23, 113, 172,
    247, 255, 0, 79, 172, 239, 255, 1, 48, 140, 3, 66, 127, 198, 255, 255, 38, 102, 172, 255,
    2, 42, 74, 146, 235, 254, 14, 155, 118, 206, 255, 0, 125, 255, 180, 255, 0, 112, 251, 255,
    23, 83, 147, 222, 255, 0, 55, 132, 219, 255, 0, 130, 92, 192, 255, 0, 142, 255, 136, 255,
    0, 131, 255, 20, 202, 255, 96, 255, 14, 214, 49, 117, 187, 255, 255, 3, 87, 186, 255, 0,
    90, 233, 127, 255, 0, 125, 255, 8, 176, 255, 93, 255, 36, 252, 241, 4, 240, 18, 255, 42,
};
// The clip limit here is 65535. With o = 40000 and b = 39700, F = 40240 is only 240 away and o is
// kept; with b = 39600, F = 40320 is 320 away and is written.
const std::vector<int> kSharpen16 = {
    0, 14135, 30916, 48809, 65535, 65535, 7253, 22328, 37771, 56051, 65535, 0, 17163, 31447, 47603, 65535, 65535, 5933, 28359, 43046,
    61661, 65535, 0, 19636, 43083, 59848, 65535, 271, 12024, 34957, 769, 16355, 31807, 49589, 65535, 65535, 9598, 25529, 42908, 65162,
    0, 10453, 18573, 36692, 58884, 65535, 3574, 38771, 29334, 51681, 65535, 0, 31167, 65535, 45087, 65535, 0, 28161, 62707, 65535,
    5595, 20887, 36803, 55641, 65535, 0, 13759, 33005, 54990, 65535, 0, 32657, 22989, 47948, 65535, 0, 35374, 65535, 34181, 65535,
    0, 32838, 65535, 5200, 50563, 65535, 24074, 65535, 3540, 53535, 12440, 29199, 46971, 65535, 65535, 713, 21849, 46466, 65535, 0,
    22556, 58179, 31988, 65535, 0, 31128, 65535, 2179, 44072, 65535, 23344, 65535, 9206, 62994, 60109, 811, 60124, 4516, 64337, 11199,
};

// The image is static and would outlive a test, so it is cleared after each one, also when an
// ASSERT has ended the test early.
class SmoothingFiltersTest : public ::testing::Test
{
protected:
    void TearDown() override { GrayValueImage::clear(); }
};

using Kernel = std::function<bool(QString&)>;

// One kernel run against one table. A voxel may be off by at most tolerance, and at most
// exactMisses voxels may be off at all, so a rounding tie passes while a small shift over the
// whole image fails.
struct PeerCase
{
    const char* name;
    bool wide;
    Kernel kernel;
    // Only a reference: it must name a table that outlives the case, as the namespace-scope ones
    // do.
    const std::vector<int>& expected;
    int tolerance;      // grey values
    int exactMisses;    // voxels allowed to differ at all
};

// Kernel parameters have to match those the tables were made with; a changed radius, sigma,
// strength or threshold needs a new table.
TEST_F(SmoothingFiltersTest, KernelsEqualTheirPeerOnEightAndSixteenBitImages)
{
    const Kernel gauss = [](QString& e) { return gaussFilterSeparable({2, 1.2}, e); };
    const Kernel cubic = [](QString& e) { return gaussFilter3D({1, 0.8}, e); };
    const Kernel median = [](QString& e) { return medianFilter(1, e); };
    const Kernel mean = [](QString& e) { return meanFilter(1, e); };
    // Strength is in percent: 80 gives the factors 1.8 for the voxel and 0.8 for the blur. The
    // radius of 1 goes with the blur of r 2 and sigma 1 in the table, and the last number is the
    // threshold.
    const Kernel sharpen8 = [](QString& e) { return sharpenFilter({80, 1, 3}, e); };
    const Kernel sharpen16 = [](QString& e) { return sharpenFilter({80, 1, 300}, e); };
    // The Gauss passes may round a tie the other way than scipy's sum order.
    const PeerCase cases[] = {
        {"gauss 8", false, gauss, kGauss8, 1, 1},        {"gauss 16", true, gauss, kGauss16, 1, 1},
        {"median 8", false, median, kMedian8, 0, 0},     {"median 16", true, median, kMedian16, 0, 0},
        {"mean 8", false, mean, kMean8, 0, 0},           {"mean 16", true, mean, kMean16, 0, 0},
        {"cubic 8", false, cubic, kCubicGauss8, 0, 0},   {"cubic 16", true, cubic, kCubicGauss16, 0, 0},
        {"sharpen 8", false, sharpen8, kSharpen8, 1, 1}, {"sharpen 16", true, sharpen16, kSharpen16, 1, 1},
    };
    for (const PeerCase& c : cases) {
        // Loading inside the loop keeps the cases independent; otherwise a kernel would filter the
        // output of the one before it.
        loadImage(6, 5, 4, c.wide, c.wide ? pattern16 : pattern8);
        const std::vector<int> input = currentValues();
        QString error;
        // The kernel call is asserted because the comparison below means nothing after a failure.
        ASSERT_TRUE(c.kernel(error)) << c.name;
        EXPECT_TRUE(error.isEmpty());
        const std::vector<int> got = currentValues();
        // The loop below indexes the table by got's size, so a mismatch must end the test before
        // it reads past the end.
        ASSERT_EQ(got.size(), c.expected.size());
        int misses = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_LE(std::abs(got[i] - c.expected[i]), c.tolerance) << c.name << " voxel " << i;
            // The comparison adds 1 for each differing voxel, whatever the size of the difference;
            // the line above bounds the size.
            misses += got[i] != c.expected[i];
        }
        EXPECT_LE(misses, c.exactMisses) << c.name;
        // The unfiltered image is kept for the undo.
        EXPECT_EQ(previousValues(), input) << c.name;
        // The result must stay in the bit depth of its input, which the int values read back would
        // not show.
        EXPECT_EQ(GrayValueImage::is16Bit(), c.wide);
    }
}

// Covers two inputs with a known answer for any correct kernel: a radius that reaches no
// neighbour, and an image in which all neighbours are equal.
TEST_F(SmoothingFiltersTest, RadiusZeroAndConstantImages)
{
    for (const bool wide : {false, true}) {
        const Pattern f = wide ? Pattern(pattern16) : Pattern(pattern8);
        // With radius 0 the window is the voxel itself. Its single Gauss weight normalises to 1
        // whatever sigma is, so 2.0 has no influence and the output must equal the input exactly.
        const Kernel identities[] = {
            [](QString& e) { return meanFilter(0, e); },
            [](QString& e) { return medianFilter(0, e); },
            [](QString& e) { return gaussFilterSeparable({0, 2.0}, e); },
            [](QString& e) { return gaussFilter3D({0, 2.0}, e); },
        };
        for (const Kernel& k : identities) {
            loadImage(6, 5, 4, wide, f);
            const std::vector<int> input = currentValues();
            QString error;
            ASSERT_TRUE(k(error));
            EXPECT_EQ(currentValues(), input) << wide;
        }
        // 40000 fits neither 8 bits nor a signed 16 bit value, so a narrowing on the wide path
        // would change it.
        const int level = wide ? 40000 : 200;
        // The image is only 4 slices deep, so a radius of 2 crosses a z face from every voxel. The
        // level survives only if mean and mask divide by what lies inside the image and the median
        // ignores what lies outside.
        const Kernel constants[] = {
            [](QString& e) { return meanFilter(2, e); },
            [](QString& e) { return medianFilter(2, e); },
            [](QString& e) { return gaussFilter3D({2, 1.5}, e); },
        };
        for (const Kernel& k : constants) {
            loadImage(6, 5, 4, wide, [&](int, int, int) { return level; });
            QString error;
            ASSERT_TRUE(k(error));
            for (const int v : currentValues())
                ASSERT_EQ(v, level) << wide;
        }
        // The separable Gauss drops the taps outside: faces darken, a voxel
        // r away from every face keeps the level.
        loadImage(7, 7, 7, wide, [&](int, int, int) { return level; });
        QString error;
        ASSERT_TRUE(gaussFilterSeparable({1, 1.0}, error));
        // Index 3 is the middle of 7, so the taps at 2 and 4 exist on all axes and the weights sum
        // to 1 in each pass.
        EXPECT_EQ(GrayValueImage::value(3, 3, 3), level);
        // For level 200 the x pass lacks one tap and keeps 0.452 + 0.274 = 0.726 of it, which
        // rounds to 145; the y and z passes then leave that value alone.
        EXPECT_LT(GrayValueImage::value(0, 3, 3), level);
        // The corner loses a tap in all three passes: 200 becomes 145, then 105, then 76.
        EXPECT_LT(GrayValueImage::value(0, 0, 0), GrayValueImage::value(0, 3, 3));
    }
}

// A single voxel is the extreme case of dropped taps: no axis has a neighbour, so only the centre
// weight acts in each pass.
TEST_F(SmoothingFiltersTest, SingleSliceGaussScalesByTheCentreWeight)
{
    // exp(0) / (1 + 2 exp(-1/2)) for r 1, sigma 1: the z pass sees k = 0 only.
    const double w0 = 1.0 / (1.0 + 2.0 * std::exp(-0.5));
    // One voxel of 200 makes the result depend on nothing but the weight and the rounding.
    loadImage(1, 1, 1, false, [](int, int, int) { return 200; });
    QString error;
    ASSERT_TRUE(gaussFilterSeparable({1, 1.0}, error));
    // Three passes over a single voxel, each rounded.
    const long afterX = std::lround(200 * w0);
    // The rounding between passes matters for the result: with w0 = 0.45186 the steps are 90.37 to
    // 90, 40.67 to 41 and 18.53 to 19, while a single rounding at the end would give 200 * w0^3 =
    // 18.45 and so 18.
    const long afterY = std::lround(afterX * w0);
    EXPECT_EQ(GrayValueImage::value(0, 0, 0), std::lround(afterY * w0));
}

// Pins the choice for an even count: the lower middle value would be 5 and the average 6, but the
// filter has to return 7.
TEST_F(SmoothingFiltersTest, MedianAtACornerTakesTheThirdOfFourValues)
{
    // Corner 9, face neighbours 1, 5, 7: sorted 1 5 7 9, index 2.
    loadImage(3, 3, 3, false, [](int x, int y, int z) {
        // Coordinates are not negative, so a sum of 0 means that all of them are 0.
        if (x + y + z == 0)
            return 9;
        if (x == 1 && y + z == 0)
            return 1;
        if (y == 1 && x + z == 0)
            return 5;
        if (z == 1 && x + y == 0)
            return 7;
        // Voxels outside the ball get a value that would show at once: a 2 x 2 x 2 block at the
        // corner would sort to 1 5 7 9 100 100 100 100 and return 100.
        return 100;
    });
    QString error;
    ASSERT_TRUE(medianFilter(1, error));
    EXPECT_EQ(GrayValueImage::value(0, 0, 0), 7);
}

// Uses F = o + strength / 100 * (o - b), which for strength 300 is 4 o - 3 b, on a step where both
// sides overshoot.
TEST_F(SmoothingFiltersTest, SharpenStrengthThresholdAndClamping)
{
    struct Case
    {
        bool wide;
        int strength;
        int threshold;
        // These are also the only two grey values in the image, so an expected value equal to one
        // of them means the voxel was left as it was.
        int low, high;   // input step
        int expectLow, expectHigh;  // at the two voxels beside the step
    };
    // A step from low to high along x in an 8 x 5 x 5 image; R = 1, so the
    // blur (r 2) has all its y and z taps inside at y = z = 2.
    const Case cases[] = {
        {false, 0, 0, 50, 200, 50, 200},          // strength 0 writes the input
        {false, 300, 0, 10, 250, 0, 255},         // clamps at 0 and 255
        {true, 300, 0, 100, 65000, 0, 65535},     // clamps at 0 and 65535
        {false, 300, 1000, 10, 250, 10, 250},     // threshold above the range keeps all
    };
    for (const Case& c : cases) {
        // The step lies between x = 3 and x = 4. The blur reads x = 1 to 5 and 2 to 6 there, so in
        // x too no tap falls outside and the step alone drives the result.
        loadImage(8, 5, 5, c.wide, [&](int x, int, int) { return x < 4 ? c.low : c.high; });
        QString error;
        ASSERT_TRUE(sharpenFilter({c.strength, 1, c.threshold}, error));
        // For the step 10 to 250 the blur at x = 3 is about 82, so F = 40 - 246 is negative and
        // clamps to 0. With threshold 1000 the change is below the threshold and 10 stays.
        EXPECT_EQ(GrayValueImage::value(3, 2, 2), c.expectLow) << c.strength << " " << c.threshold;
        // On the high side the blur is about 178, so F = 1000 - 534 = 466 clamps to 255.
        EXPECT_EQ(GrayValueImage::value(4, 2, 2), c.expectHigh) << c.strength << " " << c.threshold;
        // Previous must hold the input and not the blurred image that the sharpen filter makes on
        // its way.
        EXPECT_EQ(GrayValueImage::previousValue(4, 2, 2), c.high);
    }
}

// Each finished level as its stack of "title total" entries: the sharpen
// filter nests the Gauss level and then its own pass in its two steps.
TEST_F(SmoothingFiltersTest, ProgressLevelsNameTheFilterAndCountItsSlices)
{
    struct Case
    {
        Kernel kernel;
        // Level paths in the order of their finish, inner levels before the level that holds them.
        // The separable Gauss counts 12 for its three passes over 4 slices, the other kernels
        // count the 4 slices once.
        std::vector<std::string> finished;
    };
    const Case cases[] = {
        {[](QString& e) { return gaussFilterSeparable({1, 1.0}, e); }, {"Gauss Filtering 12"}},
        {[](QString& e) { return gaussFilter3D({1, 1.0}, e); }, {"Gauss Filtering 4"}},
        {[](QString& e) { return meanFilter(1, e); }, {"Mean Filtering 4"}},
        {[](QString& e) { return medianFilter(1, e); }, {"Filtering 4"}},
        {[](QString& e) { return sharpenFilter({50, 1, 0}, e); },
         {"Sharpening Image 2/Gauss Filtering 12", "Sharpening Image 2/Processing 4", "Sharpening Image 2"}},
    };
    // The switch is shared by the whole process, so its former state is kept and put back at the
    // end; with signals suppressed the watcher below would see nothing.
    const bool suppressed = ProgressData::signalsSuppressed();
    ProgressData::setSignalsSuppressed(false);
    ProgressData& data = ProgressData::instance();
    std::vector<std::string> finished;
    // A level emits at its finish with its value at the total.
    const QMetaObject::Connection watch = QObject::connect(&data, &ProgressData::changed, [&] {
        // Only the innermost level is looked at. The check for 0 comes first because an empty
        // stack has no level n - 1.
        const int n = data.levelCount();
        if (n == 0 || data.level(n - 1).current != data.level(n - 1).total)
            return;
        QStringList stack;
        for (int i = 0; i < n; ++i)
            stack << data.level(i).title + QStringLiteral(" ") + QString::number(data.level(i).total);
        const std::string path = stack.join(QLatin1Char('/')).toStdString();
        // More than one signal may arrive while a level stands at its total, so a path equal to
        // the last one is not added again.
        if (finished.empty() || finished.back() != path)
            finished.push_back(path);
    });
    for (const Case& c : cases) {
        loadImage(6, 5, 4, false, pattern8);
        // Cleared after the load, so that only levels of the kernel are compared.
        finished.clear();
        QString error;
        // Not an ASSERT: leaving the test here would skip the disconnect and the restore below,
        // and the watcher would keep references to locals that are gone.
        EXPECT_TRUE(c.kernel(error));
        EXPECT_EQ(finished, c.finished);
    }
    // Has to happen before finished goes out of scope, since the lambda writes to it by reference.
    QObject::disconnect(watch);
    ProgressData::setSignalsSuppressed(suppressed);
}

// After a cancel the current image must be what the kernel was given, with no previous image left
// and the message set.
TEST_F(SmoothingFiltersTest, CancelRestoresTheInputAndReportsTheFilter)
{
    struct Case
    {
        Kernel kernel;
        // Compared exactly, with case and full stop. Sharpening expects the Gauss message because
        // it runs the Gauss filter first and is cancelled there.
        const char* message;
    };
    const Case cases[] = {
        {[](QString& e) { return gaussFilterSeparable({2, 1.0}, e); }, "gauss filter was cancelled"},
        {[](QString& e) { return gaussFilter3D({1, 1.0}, e); }, "gauss filter was cancelled"},
        {[](QString& e) { return meanFilter(1, e); }, "Mean filter was cancelled."},
        {[](QString& e) { return medianFilter(1, e); }, "median filter was cancelled"},
        {[](QString& e) { return sharpenFilter({50, 1, 0}, e); }, "gauss filter was cancelled"},
    };
    for (const Case& c : cases) {
        loadImage(6, 5, 4, false, pattern8);
        const std::vector<int> input = currentValues();
        // A first kernel leaves a previous image behind; the cancelled one frees it.
        QString error;
        // Its result is the input of the cancelled kernel, so the expected state below is filtered
        // and not the loaded image.
        ASSERT_TRUE(meanFilter(1, error));
        const std::vector<int> filtered = currentValues();
        {
            // Lives only in this block, so the mean filter of the next case runs without a cancel.
            PressedCancel cancel;
            EXPECT_FALSE(c.kernel(error));
        }
        EXPECT_EQ(error, QString::fromLatin1(c.message));
        EXPECT_EQ(currentValues(), filtered);
        EXPECT_FALSE(GrayValueImage::hasPrevious());
        // Guards the test itself: if the mean filter had changed nothing, the comparison above
        // could not tell a kept image from one set back too far.
        EXPECT_NE(filtered, input);
    }
}

}  // namespace
}  // namespace tessaro
