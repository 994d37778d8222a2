/*
 * Checks that the factory default code falls back to a built-in value and otherwise comes from the
 * settings file.
 */
#include "link/engine/LinkSettings.h"

#include "core/AppSettings.h"
#include "core/Ini.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

class LinkSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The paths are global to the program, so they are put back after each test.
        saved_ = appPaths();
        appPaths() = AppPathsFor(folder_.path().string());
    }
    void TearDown() override { appPaths() = saved_; }

    test::TempFolder folder_;
    AppPaths saved_;
};

TEST_F(LinkSettingsTest, FactoryDefaultCodeComesFromTheSettingWithTheShippedDefault) {
    EXPECT_EQ(LinkSettings::FromProgramSettings().FactoryDefaultCode, "731590");
    // The stored twelve characters come back as the first six, and the next call already sees the
    // change.
    WriteIniValue("Application", "optFactoryCfgPassword12", "123456654321",
                  appPaths().SettingIniPath);
    EXPECT_EQ(LinkSettings::FromProgramSettings().FactoryDefaultCode, "123456");
}

} // namespace
} // namespace lokmar
