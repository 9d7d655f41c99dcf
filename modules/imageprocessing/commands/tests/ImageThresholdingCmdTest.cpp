/*
 * Checks the command that turns a gray-value image into a structure of material IDs. A test loads
 * a generated image, lets prepare() read and check a settings block, calls run() and compares the
 * structure with classRule(), a plain restatement of the rule that uses no code of the command.
 * The image and the structure are process-wide state, which the fixture clears around each test. A
 * successful run consumes the image, so its gray values have to be copied beforehand. Other tests
 * cover the log text, error messages, keys of older releases, written parameters and cancelling.
 */
#include "modules/imageprocessing/commands/ImageThresholdingCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "modules/imageprocessing/tests/ImageTestSupport.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace imagetest;

class ImageThresholdingCmdTest : public ::testing::Test
{
protected:
    // The structure belongs to a singleton that outlives the test, so one left from elsewhere
    // would break the checks that none was installed.
    void SetUp() override { TS::instance().deleteVG(); }
    void TearDown() override
    {
        GrayValueImage::clear();
        TS::instance().deleteVG();
    }

    // Reads the block at the release; false when a check refuses it.
    bool prepare(const char* block, int release = Release2017)
    {
        // Each call replaces the command, so a loop over cases starts without the thresholds and
        // messages of the previous one.
        cmd = std::make_unique<ImageThresholdingCmd>();
        // The release has to be set before reading, because it decides which keys are read.
        cmd->setRelease(release);
        SettingsMap map;
        EXPECT_TRUE(map.readString(QString::fromLatin1(block))) << block;
        EXPECT_TRUE(cmd->readParameters(map));
        // The run is left to the test, which can then inspect the parsed members first or press
        // cancel. The checks short-circuit, so the message is that of the first refusal.
        return cmd->checkParameters() && cmd->checkPreconditions();
    }

    // Lists the IDs with x running fastest, the order in which the gray values are compared with
    // them. A structure must be present, as the pointer is dereferenced unchecked.
    static std::vector<int> structure()
    {
        std::vector<int> v;
        const VG& g = *TS::instance().getVG();
        for (int z = 0; z < g.nz(); ++z)
            for (int y = 0; y < g.ny(); ++y)
                for (int x = 0; x < g.nx(); ++x)
                    v.push_back(g.get(x, y, z));
        return v;
    }

    // The class rule: the ID is the number of thresholds below the grey value.
    static std::vector<int> classRule(const std::vector<int>& grey, const std::vector<double>& thresholds)
    {
        std::vector<int> ids;
        for (const int g : grey) {
            int id = 0;
            for (const double t : thresholds)
                id += g > t;
            ids.push_back(id);
        }
        return ids;
    }

    // Stays in place after prepare() so that tests can read its thresholds, materials and error
    // message.
    std::unique_ptr<ImageThresholdingCmd> cmd;
};

// Materials for three classes. The tests also append them to blocks with a single threshold, where
// the third entry is not needed.
const char* const kMaterials3 =
    "Material00:Type Pore\nMaterial01:Type Solid\nMaterial01:Name Manual\nMaterial02:Type Solid\n"
    "Material02:Name Manual\n";

TEST_F(ImageThresholdingCmdTest, SixteenBitImageBecomesTheClassRuleWithGrayValueField)
{
    loadImage(6, 5, 4, true, pattern16, 2e-6);
    // Copied before the run, which drops the image it has converted.
    const std::vector<int> grey = currentValues();
    ASSERT_TRUE(prepare((std::string("ThresholdMethod MultipleThresholds\nThresholdMode FixedThreshold\n"
                                      "ThresholdValue 12500,40000\nLoadVolumeField true\n") +
                         kMaterials3)
                            .c_str()))
        << cmd->getErrorMessage().toStdString();
    ASSERT_TRUE(cmd->run()) << cmd->getErrorMessage().toStdString();
    EXPECT_EQ(structure(), classRule(grey, {12500, 40000}));
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 2e-6);
    // Neither the image nor its predecessor remains after a successful run; a cancelled run, by
    // contrast, keeps the current image.
    EXPECT_FALSE(GrayValueImage::hasCurrent());
    EXPECT_FALSE(GrayValueImage::hasPrevious());

    const VolumeField* field = TS::getVolumeField(0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getName(), QStringLiteral("Gray Values"));
    EXPECT_EQ(field->getUnit(), QStringLiteral("gray bit value"));
    EXPECT_EQ(field->getGridTypeAsString(), QStringLiteral("CENTERED"));
    for (const QString& bc : field->getBoundaryConditionsAsStrings())
        EXPECT_EQ(bc, QStringLiteral("PERIODIC"));
    // One field value per voxel, here 6 * 5 * 4 = 120.
    ASSERT_EQ(field->count, std::int64_t(grey.size()));
    // Floats hold every 16-bit integer exactly, so the values can be compared without a tolerance.
    for (std::size_t i = 0; i < grey.size(); ++i)
        ASSERT_EQ(field->values[i], float(grey[i])) << i;
}

TEST_F(ImageThresholdingCmdTest, FixedAndAutomaticThresholdsOnEightBitImages)
{
    struct Case
    {
        const char* block;
        std::vector<double> thresholds;  // the rule's, after the run
    };
    const Case cases[] = {
        {"ThresholdMethod SingleThreshold\nThresholdMode FixedThreshold\nThresholdValue 100\n", {100}},
        {"ThresholdMethod MultipleThresholds\nThresholdMode FixedThreshold\nThresholdValue 50,150\n", {50, 150}},
        {"ThresholdMethod MultipleThresholds\nThresholdMode FixedThreshold\nThresholdValue 50,50\n", {50, 50}},
        // 20 / 120 / 220 in equal numbers: Otsu keeps the first of the equal splits.
        {"ThresholdMethod MultipleThresholds\nThresholdMode OTSU\nNumberOfThresholds 2\n", {20, 120}},
        {"ThresholdMethod SingleThreshold\nThresholdMode OTSU\n", {20}},
    };
    for (const Case& c : cases) {
        const bool levels = QString::fromLatin1(c.block).contains(QLatin1String("OTSU"));
        // The automatic mode gets an image with the three levels 20, 120 and 220, each twice in a
        // row of six voxels, so that its thresholds can be stated in advance. The thresholds 20
        // and 120 then give the IDs 0, 1 and 2; the single threshold 20 puts both upper levels
        // into ID 1.
        loadImage(6, 5, 4, false, levels ? Pattern([](int x, int, int) { return 20 + 100 * (x % 3); }) : pattern8);
        const std::vector<int> grey = currentValues();
        ASSERT_TRUE(prepare((std::string(c.block) + kMaterials3).c_str())) << cmd->getErrorMessage().toStdString();
        ASSERT_TRUE(cmd->run()) << c.block;
        EXPECT_EQ(cmd->thresholds, c.thresholds) << c.block;
        EXPECT_EQ(structure(), classRule(grey, c.thresholds)) << c.block;
    }
}

TEST_F(ImageThresholdingCmdTest, ClassMaterialsReachTheCoreUnderTheirIds)
{
    // Class i's block goes with ID i: a manual solid, a pore and a manual porous material.
    ConstituentMaterialsHost::install(&TS::instance());
    loadImage(6, 5, 4, false, pattern8);
    // The results are kept and not asserted yet: an assertion that returned here would leave the
    // materials host installed for later tests.
    const bool ready = prepare("ThresholdMethod MultipleThresholds\nThresholdMode FixedThreshold\n"
                               "ThresholdValue 50,150\nMaterial00:Type Solid\nMaterial00:Name Manual\n"
                               "Material01:Type Pore\nMaterial02:Type Porous\nMaterial02:Name Manual\n"
                               "Material02:Fluid Manual\n");
    const bool ran = ready && cmd->run();
    std::vector<std::int32_t> types;
    // The types are read while the host is still installed.
    for (int id = 0; id < 3; ++id)
        types.push_back(TS::instance().getConstituentMaterial(id).materialType);
    ConstituentMaterialsHost::install(nullptr);
    ASSERT_TRUE(ran) << cmd->getErrorMessage().toStdString();
    // Solid is 1, pore 0 and porous 2. As the types differ from the IDs 0 and 1, mixing up type
    // and ID, or the order of the blocks, would show.
    EXPECT_EQ(types, (std::vector<std::int32_t>{1, 0, 2}));
}

// Collects the log lines while it lives.
class ThresholdLog : public ILogCall
{
public:
    // Remembers whether callbacks were enabled, since the flag is global and must be put back
    // afterwards.
    ThresholdLog() : m_wasEnabled(LoggerPriv::instance().callbacksEnabled())
    {
        m_id = addLogCallback(this);
        setLogCallbacksEnabled(true);
    }
    ~ThresholdLog()
    {
        // The logger was given a pointer to this object, so the registration has to end before the
        // object does.
        removeLogCallback(m_id);
        setLogCallbacksEnabled(m_wasEnabled);
    }
    // The texts are joined without a separator, so a search can span several log calls but relies
    // on the line ends in the texts themselves.
    void call(const char* text) override { lines += text; }
    std::string lines;

private:
    bool m_wasEnabled;
    int m_id = 0;
};

TEST_F(ImageThresholdingCmdTest, LogsTheMultiOtsuThresholdsAsIntegers)
{
    loadImage(6, 5, 4, false, pattern8);
    ASSERT_TRUE(prepare("ThresholdMethod MultipleThresholds\nThresholdMode OTSU\nNumberOfThresholds 4\n"));
    // Created after prepare(), so that only the text of the run is collected.
    ThresholdLog log;
    ASSERT_TRUE(cmd->run()) << cmd->getErrorMessage().toStdString();
    // The loop below reads four entries, so a different count has to stop the test here.
    ASSERT_EQ(cmd->thresholds.size(), 4u);
    std::string expected = "used Multi OTSU values:\n";
    // The conversion cuts off the fraction, so a threshold of 87.6 would be expected as 87. All
    // lines are searched as one string, which also fixes their order and that nothing stands
    // between them.
    for (int i = 0; i < 4; ++i)
        expected += "th[" + std::to_string(i) + "] = " + std::to_string(int(cmd->thresholds[std::size_t(i)])) + "\n";
    EXPECT_NE(log.lines.find(expected), std::string::npos) << log.lines;
}

TEST_F(ImageThresholdingCmdTest, ChecksNameWhatIsWrong)
{
    struct Case
    {
        const char* block;
        int release;
        // An empty text marks a block that the checks must accept.
        const char* message;
    };
    // Several limits are tried from both sides: five OTSU thresholds are refused and four pass;
    // one hysteresis value is refused and two equal ones pass.
    const Case cases[] = {
        {"ThresholdMethod SingleThreshold\nThresholdMode Hysteresis\nThresholdValue 40\n", Release2017,
         "The hysteresis threshold method needs exactly two Thresholds, but 1 thresholds are given."},
        {"ThresholdMethod MultipleThresholds\nThresholdMode OTSU\nNumberOfThresholds 5\n", Release2017,
         "For multi-material thresholdung with 'OTSU' only less than or equal 4 thresholds are allowed."},
        {"ThresholdMethod MultipleThresholds\nThresholdMode FixedThreshold\nThresholdValue 150,50\n", Release2017,
         "The thresholds values must increase monoton from top to botton (th1<=th2<=..)."},
        {"ThresholdMethod MultipleThresholds\nThresholdMode Hysteresis\nNumberOfThresholds 2\n", Release2017,
         "The threshold mode 'Hysteresis' needs the single-threshold method."},
        {"ThresholdMethod MultipleThresholds\nThresholdMode Phansalkar\nNumberOfThresholds 1\n", Release2017,
         "The threshold mode 'Phansalkar' needs the single-threshold method."},
        // Two values of a single threshold make three classes for two IDs.
        {"ThresholdMethod SingleThreshold\nThresholdMode FixedThreshold\nThresholdValue 50,90\n", Release2017,
         "The thresholds define 3 gray-value classes, but only 2 material IDs are given."},
        {"ThresholdValue 50,90\nThresholdColor 0,1\n", Release2014,
         "The thresholds define 3 gray-value classes, but only 2 material IDs are given."},
        {"ThresholdMethod MultipleThresholds\nThresholdMode OTSU\nNumberOfThresholds 4\n", Release2017, ""},
        {"ThresholdMethod SingleThreshold\nThresholdMode Hysteresis\nThresholdValue 40,40\n", Release2017, ""},
    };
    loadImage(4, 4, 4, false, pattern8);
    for (const Case& c : cases) {
        // Acceptance and message are tied together: prepare() must succeed exactly when no message
        // is expected.
        EXPECT_EQ(prepare(c.block, c.release), *c.message == '\0') << c.block;
        EXPECT_EQ(cmd->getErrorMessage(), QString::fromLatin1(c.message)) << c.block;
    }
    // The preconditions accept every state; the run refuses without an image
    // and leaves the structure in memory alone.
    GrayValueImage::clear();
    TS::instance().deleteVG();
    EXPECT_TRUE(prepare("ThresholdMethod SingleThreshold\nThresholdMode OTSU\n"));
    EXPECT_FALSE(cmd->run());
    EXPECT_EQ(cmd->getErrorMessage(), QStringLiteral("No gray-value image is loaded."));
    EXPECT_EQ(TS::instance().getVG(), nullptr);
}

TEST_F(ImageThresholdingCmdTest, OlderReleasesReadTheirOwnKeys)
{
    // 2014: fixed thresholds with colours, a pore and a manual solid; the
    // method and the field flag are not read.
    loadImage(4, 4, 4, false, pattern8);
    ASSERT_TRUE(prepare("ThresholdMethod SingleThreshold\nLoadVolumeField true\nThresholdValue 100\n"
                        "ThresholdColor 0,1\n",
                        Release2014));
    EXPECT_FALSE(cmd->singleThreshold);
    EXPECT_FALSE(cmd->loadVolumeField);
    EXPECT_EQ(cmd->mode, 0);
    EXPECT_EQ(cmd->thresholds, (std::vector<double>{100}));
    // The IDs come from the colour list, one for each of the two classes that a single threshold
    // makes.
    EXPECT_EQ(cmd->materialIDs, (std::vector<std::int32_t>{0, 1}));
    // The entries are indexed next, so a shorter list must end the test here.
    ASSERT_EQ(cmd->materials.size(), 2u);
    EXPECT_EQ(cmd->materials[0].materialType, 0);
    EXPECT_EQ(cmd->materials[1].materialType, 1);
    EXPECT_TRUE(cmd->materials[1].isManual());
    // 2015: no field flag, and multiple thresholds are always fixed.
    prepare("ThresholdMethod MultipleThresholds\nLoadVolumeField true\nThresholdMode OTSU\nThresholdValue 30,60\n"
            "NumberOfThresholds 4\n",
            Release2015);
    EXPECT_FALSE(cmd->loadVolumeField);
    EXPECT_EQ(cmd->mode, 0);
    // Both values come from ThresholdValue; the count of 4 has no effect, and two thresholds make
    // the three IDs checked next.
    EXPECT_EQ(cmd->thresholds, (std::vector<double>{30, 60}));
    EXPECT_EQ(cmd->materialIDs, (std::vector<std::int32_t>{0, 1, 2}));
}

TEST_F(ImageThresholdingCmdTest, WritesTheCountForAutomaticModes)
{
    // No image is needed, as the parameters are only read and written back.
    prepare("ThresholdMethod MultipleThresholds\nThresholdMode KMeans\nNumberOfThresholds 3\n");
    SettingsMap out;
    ASSERT_TRUE(cmd->writeParameters(out));
    EXPECT_EQ(out.getUInt(QStringLiteral("NumberOfThresholds")), 3u);
    // The values of an automatic mode are found during the run, so the count is written in their
    // place.
    EXPECT_FALSE(out.contains(QStringLiteral("ThresholdValue")));
    EXPECT_EQ(out.getString(QStringLiteral("ThresholdMode")), QStringLiteral("KMeans"));
    EXPECT_EQ(out.getString(QStringLiteral("ThresholdMethod")), QStringLiteral("MultipleThresholds"));
    for (const char* key : {"Material00:Type", "Material01:Type", "Material02:Type", "Material03:Type"})
        EXPECT_TRUE(out.contains(QString::fromLatin1(key))) << key;
    // Three thresholds make four classes, so the material keys end at Material03.
    EXPECT_FALSE(out.contains(QStringLiteral("Material04:Type")));
}

TEST_F(ImageThresholdingCmdTest, LocalMethodsGiveIdsZeroAndOne)
{
    struct Case
    {
        const char* block;
    };
    for (const Case c : {Case{"ThresholdMethod SingleThreshold\nThresholdMode Hysteresis\nThresholdValue 100,200\n"},
                         Case{"ThresholdMethod SingleThreshold\nThresholdMode Phansalkar\nRadius 1\n"
                              "PhansalkarK 0.25\nPhansalkarR 0.5\n"}}) {
        loadImage(6, 5, 4, false, pattern8);
        ASSERT_TRUE(prepare(c.block)) << cmd->getErrorMessage().toStdString();
        ASSERT_TRUE(cmd->run());
        // With only 0 and 1 allowed, the sum is the number of voxels in ID 1. It must lie strictly
        // between 0 and the 120 voxels, or the method would have separated nothing.
        int ones = 0;
        for (const int v : structure()) {
            ASSERT_TRUE(v == 0 || v == 1) << v;
            ones += v;
        }
        EXPECT_GT(ones, 0) << c.block;
        EXPECT_LT(ones, 120) << c.block;
    }
}

TEST_F(ImageThresholdingCmdTest, CancelFailsAndInstallsNothing)
{
    // One block for each of three ways to the result: fixed values, an automatic threshold and a
    // local method, as each must notice the cancel.
    const char* const blocks[] = {
        "ThresholdMethod MultipleThresholds\nThresholdMode FixedThreshold\nThresholdValue 50,150\n",
        "ThresholdMethod SingleThreshold\nThresholdMode OTSU\n",
        "ThresholdMethod SingleThreshold\nThresholdMode Hysteresis\nThresholdValue 100,200\n",
    };
    for (const char* block : blocks) {
        loadImage(6, 5, 4, false, pattern8);
        const std::vector<int> grey = currentValues();
        ASSERT_TRUE(prepare((std::string(block) + kMaterials3).c_str()));
        {
            PressedCancel cancel;
            EXPECT_FALSE(cmd->run()) << block;
        }
        // The wording is left open here; only some message is required.
        EXPECT_FALSE(cmd->getErrorMessage().isEmpty());
        EXPECT_EQ(TS::instance().getVG(), nullptr) << block;
        // The image survives unchanged, so the user's data is still there for another attempt.
        EXPECT_EQ(currentValues(), grey);
    }
}

}  // namespace
}  // namespace tessaro
