/*
 * Loads web login and wizard defaults from an ini file and checks the fields read back through
 * webLoginDefaults() and wizardDefaults(). Those values outlive the load call, so a test that
 * reads them loads its own file first. The last test goes round both loaders: it takes three
 * values straight from the shipped ini and searches the files under src for them.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "core/Ini.h"
#include "db/WebLoginDefaults.h"
#include "support/TempFolder.h"

namespace lokmar {
namespace {

TEST(WebLoginDefaultsTest, ShippedSettingsHoldTheValues) {
    LoadWebLoginDefaults(LOKMAR_SOURCE_DIR "/dist/Setting.ini");
    EXPECT_EQ(webLoginDefaults().DefaultWebLoginName, "00000000");
    EXPECT_EQ(webLoginDefaults().DefaultWebLoginDigest, "7C0A95E3B2D14F68A0C3E7B95D2F1A84");
    LoadWizardDefaults(LOKMAR_SOURCE_DIR "/dist/Setting.ini");
    EXPECT_FALSE(wizardDefaults().DefaultMaintenancePassword.empty());
    EXPECT_FALSE(wizardDefaults().DefaultLoginRolePassword.empty());
}

TEST(WebLoginDefaultsTest, TheSettingIsTheOneSourceAndAMissingKeyLeavesItEmpty) {
    test::TempFolder folder;
    const std::string path = folder.file("Setting.ini");
    std::ofstream(path) << "[Application]\nDefaultWebLoginDigest=00112233445566778899AABBCCDDEEFF\n"
                           "DefaultWebLoginName=\nDefaultMaintenancePassword=site secret\n";
    LoadWebLoginDefaults(path);
    EXPECT_EQ(webLoginDefaults().DefaultWebLoginName, "");
    EXPECT_EQ(webLoginDefaults().DefaultWebLoginDigest, "00112233445566778899AABBCCDDEEFF");
    LoadWizardDefaults(path);
    EXPECT_EQ(wizardDefaults().DefaultMaintenancePassword, "site secret");
    EXPECT_EQ(wizardDefaults().DefaultLoginRolePassword, "");
    // The digest and the maintenance password still hold the values of the load above, so these
    // checks pass only if loading a file that does not exist clears them.
    LoadWebLoginDefaults(folder.file("missing.ini"));
    LoadWizardDefaults(folder.file("missing.ini"));
    EXPECT_EQ(webLoginDefaults().DefaultWebLoginDigest, "");
    EXPECT_EQ(wizardDefaults().DefaultMaintenancePassword, "");
}

// The shipped secrets live in Setting.ini alone: no source file of the program repeats them.
TEST(WebLoginDefaultsTest, NoSourceFileHoldsAShippedPasswordOrDigest) {
    const std::string shipped = LOKMAR_SOURCE_DIR "/dist/Setting.ini";
    std::vector<std::string> secrets;
    for (const char* key :
         {"DefaultWebLoginDigest", "DefaultMaintenancePassword", "DefaultLoginRolePassword"}) {
        secrets.push_back(ReadIniText("Application", key, shipped));
        // An empty string is found at position 0 of any text, so an empty value would make the
        // search below fail for every file.
        ASSERT_FALSE(secrets.back().empty()) << key;
    }
    int files = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(LOKMAR_SOURCE_DIR "/src")) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        for (const std::string& secret : secrets)
            EXPECT_EQ(text.find(secret), std::string::npos) << entry.path() << " holds " << secret;
    }
    // With few or no files walked, the search above would pass without having proved anything.
    EXPECT_GT(files, 100) << "the source tree was found";
}

} // namespace
} // namespace lokmar
