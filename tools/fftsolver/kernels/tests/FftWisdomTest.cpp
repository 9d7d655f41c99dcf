#include "tools/fftsolver/kernels/FftWisdom.h"

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/kernels/FftPlans.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tessaro::fft {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;

// Sets TESSARO_SETTINGS_DIR for one test and puts the old value back.
class SettingsFolder
{
public:
    explicit SettingsFolder(const fs::path& folder)
    {
        if (const char* old = std::getenv("TESSARO_SETTINGS_DIR"))
            m_old = old;
        setenv("TESSARO_SETTINGS_DIR", folder.c_str(), 1);
    }
    ~SettingsFolder() { setenv("TESSARO_SETTINGS_DIR", m_old.c_str(), 1); }

private:
    std::string m_old;
};

// Whether the library holds a plan of the 12 x 10 x 8 three-component field
// without measuring (wisdom only).
bool knowsThePlan(const FieldView& f)
{
    const std::int64_t n[3] = {12, 10, 8};
    fftw_plan plan = planManyDftR2c(3, n, 3, 0, 0, f.data, reinterpret_cast<fftw_complex*>(f.data), 0,
                                    FFTW_MEASURE | FFTW_WISDOM_ONLY);
    if (!plan)
        return false;
    fftw_destroy_plan(plan);
    return true;
}

TEST(FftWisdom, FileLivesInAnExistingSettingsFolderOnly)
{
    const fs::path folder = testDir() / "wisdomSettings";
    fs::create_directories(folder);
    {
        const SettingsFolder settings(folder);
        const fs::path file = fftWisdomFile();
        EXPECT_EQ(file.parent_path(), folder);
        EXPECT_EQ(file.filename().string().rfind("FftWisdom_", 0), 0u) << file;
        EXPECT_EQ(file.extension(), ".txt");
    }
    const SettingsFolder missing(testDir() / "noSuchFolder");
    EXPECT_EQ(fftWisdomFile(), "");
    EXPECT_FALSE(fs::exists(testDir() / "noSuchFolder"));
}

TEST(FftWisdom, SavedWisdomGivesTheMeasuredPlansAfterTheLibraryForgotThem)
{
    ASSERT_TRUE(initFftThreads());
    setFftThreadCount(2);
    FieldView f = fftFieldLayout(nullptr, 3, 12, 10, 8);
    FftStorage storage(f.size);
    f.data = storage.data();
    FftPlanState plans;
    createPlans(f, plans, "Measure");
    destroyPlans(plans);
    ASSERT_TRUE(knowsThePlan(f));

    const fs::path file = testDir() / "wisdom.txt";
    ASSERT_TRUE(saveFftWisdom(file.string()));
    EXPECT_NE(readFile(file).find("fftw"), std::string::npos);
    // Nothing but the file is left beside it.
    for (const auto& entry : fs::directory_iterator(testDir()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();

    fftw_forget_wisdom();
    EXPECT_FALSE(knowsThePlan(f));
    ASSERT_TRUE(loadFftWisdom(file.string()));
    EXPECT_TRUE(knowsThePlan(f));
}

TEST(FftWisdom, MissingOrForeignFilesAreIgnoredAndAnUnwritableOneIsRefused)
{
    const fs::path foreign = testDir() / "foreign.txt";
    writeFile(foreign, "(not the wisdom of this library)\n");
    for (const fs::path& path : {testDir() / "absent.txt", foreign, fs::path()})
        EXPECT_FALSE(loadFftWisdom(path.string())) << path;
    // The library still plans after a refused file.
    FieldView f = fftFieldLayout(nullptr, 3, 12, 10, 8);
    FftStorage storage(f.size);
    f.data = storage.data();
    FftPlanState plans;
    createPlans(f, plans, "Measure");
    // The library's measured plans, or the passes when those were faster.
    EXPECT_TRUE(plans.plansCreated && ((plans.forwardPlan && plans.backwardPlan) || !plans.passes.empty()));
    destroyPlans(plans);

    EXPECT_FALSE(saveFftWisdom((testDir() / "noSuchFolder" / "wisdom.txt").string()));
    EXPECT_FALSE(saveFftWisdom(""));
    EXPECT_FALSE(fs::exists(testDir() / "noSuchFolder"));
}

}  // namespace
}  // namespace tessaro::fft
