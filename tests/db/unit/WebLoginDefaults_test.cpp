#include <fstream>

#include <gtest/gtest.h>

#include "db/WebLoginDefaults.h"
#include "support/TempFolder.h"

namespace lokmar {
namespace {

TEST(WebLoginDefaultsTest, ShippedSettingsHoldTheBuiltInValues) {
    LoadWebLoginDefaults(LOKMAR_SOURCE_DIR "/dist/Setting.ini");
    EXPECT_EQ(webLoginDefaults().DefaultWebLoginName, "00000000");
    EXPECT_EQ(webLoginDefaults().DefaultWebLoginDigest, "7C0A95E3B2D14F68A0C3E7B95D2F1A84");
}

TEST(WebLoginDefaultsTest, SettingsReplaceDefaultsAndEmptyKeysKeepThem) {
    test::TempFolder folder;
    const std::string path = folder.file("Setting.ini");
    std::ofstream(path) << "[Application]\nDefaultWebLoginDigest=00112233445566778899AABBCCDDEEFF\n"
                           "DefaultWebLoginName=\n";
    LoadWebLoginDefaults(path);
    EXPECT_EQ(webLoginDefaults().DefaultWebLoginName, "00000000");
    EXPECT_EQ(webLoginDefaults().DefaultWebLoginDigest, "00112233445566778899AABBCCDDEEFF");
    LoadWebLoginDefaults(folder.file("missing.ini"));
    EXPECT_EQ(webLoginDefaults().DefaultWebLoginDigest, "7C0A95E3B2D14F68A0C3E7B95D2F1A84");
}

TEST(WizardDefaultsTest, PasswordsOfTheWizardsBoxesComeFromTheSettings) {
    LoadWizardDefaults(LOKMAR_SOURCE_DIR "/dist/Setting.ini");
    EXPECT_EQ(wizardDefaults().DefaultMaintenancePassword, "m4Rt8kQz");
    EXPECT_EQ(wizardDefaults().DefaultLoginRolePassword, "quintelo");
    test::TempFolder folder;
    const std::string path = folder.file("Setting.ini");
    std::ofstream(path) << "[Application]\nDefaultMaintenancePassword=site secret\n"
                           "DefaultLoginRolePassword=\n";
    LoadWizardDefaults(path);
    EXPECT_EQ(wizardDefaults().DefaultMaintenancePassword, "site secret");
    EXPECT_EQ(wizardDefaults().DefaultLoginRolePassword, "quintelo");
}

} // namespace
} // namespace lokmar
