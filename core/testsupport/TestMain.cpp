// main() of every test executable: a private temporary working folder per
// process (ctest runs each test case in its own process) and a Qt core
// application for code that uses signals and timers.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace tessaro::testing {
void setTestDir(const std::filesystem::path& dir);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    std::string pattern = (std::filesystem::temp_directory_path() / "tessaro-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        perror("mkdtemp");
        return 2;
    }
    const std::filesystem::path dir = pattern;
    std::filesystem::create_directories(dir / "settings");
    setenv("TESSARO_SETTINGS_DIR", (dir / "settings").c_str(), 1);
    if (chdir(dir.c_str()) != 0) {
        perror("chdir");
        return 2;
    }
    tessaro::testing::setTestDir(dir);

    int rc;
    {
        QCoreApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }

    if (!std::getenv("TESSARO_KEEP_TEST_DIR")) {
        std::error_code ec;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
        std::filesystem::remove_all(dir, ec);
    }
    return rc;
}
