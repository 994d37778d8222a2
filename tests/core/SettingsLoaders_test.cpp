/*
 * Loads settings from ini files in a temporary folder and checks what arrives in the global
 * settings, messages, model table, identity and paths. A test writes the stored texts, runs
 * LoadLogOptions and then LoadApplicationSettings, and compares the globals with the expected
 * values. Missing or unusable entries must end in a default or a corrected value, and some of them
 * also in a log line. Two tests load the Setting.ini from the source tree's dist folder instead,
 * to check the shipped file itself.
 */
#include "core/SettingsLoaders.h"

#include "core/AppSettings.h"
#include "core/DebugLog.h"
#include "core/Ini.h"

#include "LogFolderFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace lokmar {
namespace {

using test::ReadFile;
using test::WriteFile;

// Gives each test empty globals and paths inside its own folder, on top of the fresh settings, log
// and clock of the base fixture.
class SettingsFixture : public testing::LogFolderFixture {
protected:
    void SetUp() override {
        LogFolderFixture::SetUp();
        // These objects outlive a test, so without the reset a value loaded by one test could make
        // the next one pass or fail.
        appMessages() = {};
        modelTable() = {};
        appIdentity() = {};
        appPaths() = AppPathsFor(folder.path().string());
        std::filesystem::create_directories(folder.path() / "temp");
    }

    // ASSERT_NE needs a function returning void and leaves only this helper: when the write fails,
    // the calling test is marked as failed but runs on.
    void Set(const char* section, const char* key, const std::string& value) {
        ASSERT_NE(WriteIniValue(section, key, value, appPaths().SettingIniPath), 0);
    }
    // The log options come first because LoadApplicationSettings reports bad numbers under the
    // switches they set. The other way round, a file that turns logging on would not have its own
    // errors logged.
    void LoadAll() {
        LoadLogOptions();
        LoadApplicationSettings();
    }
};

TEST_F(SettingsFixture, EmptySettingsFileGivesEveryDefault) {
    // The file exists but holds no key, so every value checked below is a default.
    WriteFile(appPaths().SettingIniPath, "");
    appSettings().optShowCardSlot_00 = 7; // must be reset by the load
    LoadAll();
    const AppSettings& s = appSettings();
    EXPECT_EQ(s.optLiteModeNoDB, 0);
    EXPECT_EQ(appIdentity().AppDisplayName, "Vorlane S Manager");
    EXPECT_EQ(appIdentity().AppModelCode, "TKV-40");
    EXPECT_EQ(appIdentity().AppBuildTag, "Z901M1_demo20131122");
    for (int flag : {s.optEnableLog_Process, s.optEnableLog_RS485IO, s.optEnableDEBUG_view,
                     s.optFirstTimeStart, s.FormTitleMovable, s.optShowInSysTray,
                     s.optAutoReportToDB, s.optEnableCfgPasswordCheck, s.EmuMode}) {
        EXPECT_EQ(flag, 0);
    }
    EXPECT_EQ(s.MaxCardAddress, 49);
    EXPECT_EQ(s.optCmdResponseTime1, "400");
    EXPECT_EQ(s.optCmdResponseTime2, "500");
    EXPECT_EQ(s.optConnectionHeartBeatInterval, "1000");
    EXPECT_EQ(s.optConnectionDiscoverInterval, "4000");
    EXPECT_EQ(s.optScanCOMInterval, 5000);
    EXPECT_EQ(s.optSysIconTipsTimeOut, 3000);
    EXPECT_EQ(s.optMaxRecordInEevnt, 5000);
    EXPECT_EQ(s.Screen_TwipsPerPixelX, 15);
    EXPECT_EQ(s.appHeight, 680);
    EXPECT_EQ(s.appWidth, 1024);
    // Twips are pixels times the factor of 15 above: 680 gives 10200 and 1024 gives 15360.
    EXPECT_EQ(s.appHeightTwips, 680 * 15);
    EXPECT_EQ(s.appWidthTwips, 1024 * 15);
    EXPECT_EQ(s.fieldHeigh, 320);
    EXPECT_EQ(s.fieldGap, 40);
    EXPECT_EQ(s.appStatusMessageWidth, 6165);
    EXPECT_EQ(s.apache_process_name, "Vorlane_httpd");
    EXPECT_EQ(s.apache_service_name, "Vorlane httpd service");
    EXPECT_EQ(s.listen_port, "8080");
    EXPECT_EQ(s.OpenBrowserNow, "0");
    // The port placeholder stays in the stored text; loading does not fill in the 8080 from
    // listen_port.
    EXPECT_EQ(s.optURLtoManager, "http://127.0.0.1:[http_port]/index.php?Menu=Login&action=Logout");
    EXPECT_EQ(s.optShowCardSlot_00, 1);
    // A missing message reads as "0", while a missing model name below reads as empty. Code that
    // looks for an unused entry has to test for the right one.
    for (const std::string& message : appMessages().AppMsg) {
        EXPECT_EQ(message, "0");
    }
    for (const std::string& name : modelTable().ModelName) {
        EXPECT_EQ(name, "");
    }
    EXPECT_EQ(s.services_ini_path, folder.file("services/setting/services.ini"));
    // The load creates the folder of the default services path; the fixture made only temp.
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "services/setting"));
}

// Each row stores one text and names the setting it ends up in. Limits differ by key: appWidth
// refuses 800 while appHeight keeps 600, and optAutoConnectCOM keeps -4 while a log switch turns
// -1 into 0. A process name holding a slash or backslash falls back to the default, so it cannot
// become a path.
TEST_F(SettingsFixture, NormalisationTable) {
    using Get = std::function<std::string()>;
    // The getters hold a reference to the global member, not a copy, so they give the value as it
    // stands after each load although the table is built before the first one.
    auto number = [](const int& member) -> Get { return [&] { return std::to_string(member); }; };
    auto text = [](const std::string& member) -> Get { return [&] { return member; }; };
    AppSettings& s = appSettings();
    // A value below its minimum is replaced by the default, not raised to the minimum: a discover
    // interval of 999 becomes 4000. The response times are cut at the top instead, 10000 becoming
    // 9999. They also keep their text as stored, "0250" staying "0250", while the heartbeat
    // interval is written anew as a number, "01500" becoming "1500".
    const struct {
        const char *section, *key, *stored;
        Get value;
        const char* expected;
    } cases[] = {
        {"Application", "optCmdResponseTime1", "0", text(s.optCmdResponseTime1), "400"},
        {"Application", "optCmdResponseTime1", "250", text(s.optCmdResponseTime1), "250"},
        // A zero or a longer time than a queued command can carry would refuse every frame.
        {"Application", "optCmdResponseTime1", "00", text(s.optCmdResponseTime1), "400"},
        {"Application", "optCmdResponseTime1", "0000", text(s.optCmdResponseTime1), "400"},
        {"Application", "optCmdResponseTime1", "0250", text(s.optCmdResponseTime1), "0250"},
        {"Application", "optCmdResponseTime1", "9999", text(s.optCmdResponseTime1), "9999"},
        {"Application", "optCmdResponseTime1", "10000", text(s.optCmdResponseTime1), "9999"},
        {"Application", "optCmdResponseTime2", "12345678901234567890", text(s.optCmdResponseTime2),
         "9999"},
        {"Application", "optCmdResponseTime1", "400ms", text(s.optCmdResponseTime1), "400"},
        {"Application", "optCmdResponseTime2", "abc", text(s.optCmdResponseTime2), "500"},
        {"Application", "optCmdResponseTime2", "", text(s.optCmdResponseTime2), "500"},
        {"Application", "optConnectionHeartBeatInterval", "01500",
         text(s.optConnectionHeartBeatInterval), "1500"},
        {"Application", "optConnectionHeartBeatInterval", "999",
         text(s.optConnectionHeartBeatInterval), "1000"},
        {"Application", "optConnectionHeartBeatInterval", "-5",
         text(s.optConnectionHeartBeatInterval), "1000"},
        {"Application", "optConnectionDiscoverInterval", "999",
         text(s.optConnectionDiscoverInterval), "4000"},
        {"Application", "optLiteModeNoDB", "2", number(s.optLiteModeNoDB), "0"},
        {"Application", "optLiteModeNoDB", "1", number(s.optLiteModeNoDB), "1"},
        {"Application", "optLiteModeNoDB", "01", number(s.optLiteModeNoDB), "1"},
        {"DEBUG", "optEnableLog_Process", "-1", number(s.optEnableLog_Process), "0"},
        {"Application", "MaxCardAddress", "0", number(s.MaxCardAddress), "49"},
        {"Application", "MaxCardAddress", "-3", number(s.MaxCardAddress), "49"},
        {"Application", "MaxCardAddress", "60", number(s.MaxCardAddress), "60"},
        {"Application", "EmuMode", "-2", number(s.EmuMode), "1"},
        {"Application", "appWidth", "800", number(s.appWidth), "1024"},
        {"Application", "appHeight", "600", number(s.appHeight), "600"},
        {"Application", "optScanCOMInterval", "999", number(s.optScanCOMInterval), "5000"},
        {"Application", "optSysIconTipsTimeOut", "2999", number(s.optSysIconTipsTimeOut), "3000"},
        {"Application", "optMaxRecordInEevnt", "100000", number(s.optMaxRecordInEevnt), "100000"},
        {"Application", "optAutoConnectCOM", "-4", number(s.optAutoConnectCOM), "-4"},
        {"Application", "Screen_TwipsPerPixelX", "0", number(s.Screen_TwipsPerPixelX), "15"},
        {"Application", "optReserveCardSlot_00", "1", number(s.optReserveCardSlot_00), "0"},
        {"apache", "listen_port", "8181", text(s.listen_port), "8181"},
        {"apache", "apache_process_name", "", text(s.apache_process_name), "Vorlane_httpd"},
        {"apache", "apache_process_name", "My_httpd", text(s.apache_process_name), "My_httpd"},
        {"apache", "apache_process_name", "../../x", text(s.apache_process_name), "Vorlane_httpd"},
        {"apache", "apache_process_name", "bin/x", text(s.apache_process_name), "Vorlane_httpd"},
        {"apache", "apache_process_name", "a\\b", text(s.apache_process_name), "Vorlane_httpd"},
    };
    for (const auto& c : cases) {
        // Without this the keys of earlier rows would stay in the file and a row would no longer
        // test its own key alone.
        std::filesystem::remove(appPaths().SettingIniPath);
        Set(c.section, c.key, c.stored);
        LoadAll();
        EXPECT_EQ(c.value(), c.expected) << c.key << "=" << c.stored;
    }
}

TEST_F(SettingsFixture, TwipsFollowTheLayoutFactors) {
    Set("Application", "Screen_TwipsPerPixelY", "12");
    Set("Application", "appHeight", "600");
    LoadLogOptions();
    // The display's factors stand in only where the file has none: Y is 12 from the file, not 20,
    // and X is 10 from the display. That makes the height 600 * 12 = 7200 twips and the width 1024
    // * 10 = 10240.
    LoadApplicationSettings(DisplayTwips{10, 20});
    EXPECT_EQ(appSettings().Screen_TwipsPerPixelX, 10); // from the display
    EXPECT_EQ(appSettings().appHeightTwips, 600 * 12);
    EXPECT_EQ(appSettings().appWidthTwips, 1024 * 10);
}

TEST_F(SettingsFixture, UtilityIdentity) {
    // This one switch changes name, model code and build tag together; the defaults test checks
    // the other set.
    Set("Application", "optLiteModeNoDB", "1");
    LoadAll();
    EXPECT_EQ(appIdentity().AppDisplayName, "Vorlane S Utilities");
    EXPECT_EQ(appIdentity().AppModelCode, "TKW-41");
    EXPECT_EQ(appIdentity().AppBuildTag, "Z905M3");
}

TEST_F(SettingsFixture, MessagesLoseTheirQuotesAndBreakAtBR) {
    Set("AppMsg", "0", "\"Ready<BR>Go\"");
    Set("AppMsg", "1", "a<br>b");
    // Only the upper-case <BR> becomes a line break; this one has to come through unchanged.
    Set("AppMsg", "90", "\"\"x\"\"");
    LoadAll();
    EXPECT_EQ(AppMsg(0), "Ready\r\nGo");
    EXPECT_EQ(AppMsg(1), "a<br>b");
    // One pair of quotes is taken off, not all of them, so a message can still be shown in quotes.
    EXPECT_EQ(AppMsg(90), "\"x\"");
    EXPECT_EQ(AppMsg(2), "0");
}

TEST_F(SettingsFixture, ModelEntriesWithoutANameHoldNothing) {
    // Three ways to leave entry 3 unused: a name of "0", a name of "-1", and no name key at all
    // for the null pointer.
    for (const char* unused : std::initializer_list<const char*>{"0", "-1", nullptr}) {
        // The last round needs a file without key 3, which the round before has written.
        std::filesystem::remove(appPaths().SettingIniPath);
        // The key is the index as a hexadecimal digit, so A fills entry 10.
        Set("AppModel", "A", "Model ten");
        Set("AppModel", "AParameter1", "200A000A");
        // A parameter without a usable name: it must be dropped, which the empty
        // ModelParameter1[3] below shows.
        Set("AppModel", "3Parameter1", "11111111");
        if (unused) {
            Set("AppModel", "3", unused);
        }
        LoadAll();
        EXPECT_EQ(modelTable().ModelName[3], "");
        EXPECT_EQ(modelTable().ModelParameter1[3], "");
        EXPECT_EQ(modelTable().ModelName[10], "Model ten");
        EXPECT_EQ(modelTable().ModelParameter1[10], "200A000A");
        EXPECT_EQ(modelTable().ModelParameter2[10], "0"); // missing parameter of a used entry
    }
}

// These two settings come from the cache file, not from Setting.ini. OpenBrowserNow is compared as
// text, so "01" counts as off, unlike optLiteModeNoDB, where "01" is read as 1. An address of one
// character is replaced by the default, while one of two characters is kept.
TEST_F(SettingsFixture, CacheIniEntries) {
    const std::string& cache = appPaths().CacheIniPath;
    const struct {
        const char *openNow, *url, *expectedOpen, *expectedUrl;
    } cases[] = {
        {"1", "http://x:[http_port]/", "1", "http://x:[http_port]/"},
        {"yes", "h", "0", "http://127.0.0.1:[http_port]/index.php?Menu=Login&action=Logout"},
        {"01", "ab", "0", "ab"},
    };
    // Each row writes both keys, so nothing is left over from the row before and the file need not
    // be removed.
    for (const auto& c : cases) {
        ASSERT_NE(WriteIniValue("UI", "OpenBrowserNow", c.openNow, cache), 0);
        ASSERT_NE(WriteIniValue("UI", "optURLtoManager", c.url, cache), 0);
        LoadAll();
        EXPECT_EQ(appSettings().OpenBrowserNow, c.expectedOpen) << c.openNow;
        EXPECT_EQ(appSettings().optURLtoManager, c.expectedUrl) << c.url;
    }
}

TEST_F(SettingsFixture, ExistingServicesIniIsKept) {
    const std::string custom = folder.file("elsewhere/services.ini");
    std::filesystem::create_directories(folder.path() / "elsewhere");
    // The file has to exist before the load, as this test is about a path that leads to a real
    // file.
    WriteFile(custom, "[x]\n");
    Set("Application", "services_ini_path", custom);
    LoadAll();
    EXPECT_EQ(appSettings().services_ini_path, custom);
}

TEST_F(SettingsFixture, NumberThatDoesNotParseTakesItsDefaultAndIsLogged) {
    Set("DEBUG", "optEnableLog_Process", "1");
    Set("Application", "appWidth", "wide");
    // The allowed size depends on the key: 70000 is refused here, while optMaxRecordInEevnt
    // accepts 100000 in the table above.
    Set("Application", "optScanCOMInterval", "70000"); // beyond 16 bits
    LoadAll();
    EXPECT_EQ(appSettings().appWidth, 1024);
    EXPECT_EQ(appSettings().optScanCOMInterval, 5000);
    // One entry for each bad number, and none for the many keys that are simply missing.
    EXPECT_EQ(logCounters().ErrorLogCounter, 2);
    const std::string log = ReadFile(folder.file("2026120509_Debug.ini"));
    // The entry quotes section, key and stored text, so the bad line can be found in the settings
    // file from the log alone.
    EXPECT_NE(log.find("LoadApplicationSettingsError.[Application] appWidth=\"wide\""),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("optScanCOMInterval=\"70000\""), std::string::npos);
}

TEST_F(SettingsFixture, ShippedModelsAreNamedAfterTheirFamily) {
    // LOKMAR_SOURCE_DIR has to be a string literal, as it is joined with the path at compile time.
    // The copy would fail on an existing target, which the fresh folder rules out.
    std::filesystem::copy_file(LOKMAR_SOURCE_DIR "/dist/Setting.ini", appPaths().SettingIniPath);
    LoadAll();
    for (int model = 1; model <= 11; ++model) {
        const std::string& name = modelTable().ModelName[static_cast<std::size_t>(model)];
        // rfind with start 0 can match only at the beginning, so this checks the prefix.
        EXPECT_EQ(name.rfind("Vorlane S-K3", 0), 0u) << "model " << model << ": " << name;
        // A name equal to a message would mean that the texts of the two tables had been mixed up.
        for (int i = 0; i < AppMessages::Count; ++i)
            EXPECT_NE(name, AppMsg(i)) << "model " << model << " holds message " << i;
    }
}

// Both times are changed and both are logged, though in different ways: zero takes the default of
// 400, a time that is too long is cut to 9999. The lines quote the text as stored, not the value
// used instead.
TEST_F(SettingsFixture, WaitingTimesTheQueueCannotCarryAreReplacedWithALogLine) {
    Set("DEBUG", "optEnableLog_Process", "1");
    Set("Application", "optCmdResponseTime1", "0000");
    Set("Application", "optCmdResponseTime2", "10000");
    LoadAll();
    EXPECT_EQ(appSettings().optCmdResponseTime1, "400");
    EXPECT_EQ(appSettings().optCmdResponseTime2, "9999");
    const std::string log = ReadFile(folder.file("2026120509_Debug.ini"));
    EXPECT_NE(log.find("optCmdResponseTime1=\"0000\""), std::string::npos) << log;
    EXPECT_NE(log.find("optCmdResponseTime2=\"10000\""), std::string::npos) << log;
}

TEST_F(SettingsFixture, ShippedSettingsFileHoldsEveryKey) {
    std::filesystem::copy_file(LOKMAR_SOURCE_DIR "/dist/Setting.ini", appPaths().SettingIniPath);
    appSettings().optEnableLog_Process = 1; // report anything that does not parse
    LoadLogOptions();
    // LoadLogOptions has just overwritten the switch with the file's own value, so it is set a
    // second time. This is also why the test does not use LoadAll.
    appSettings().optEnableLog_Process = 1;
    LoadApplicationSettings();
    EXPECT_EQ(logCounters().ErrorLogCounter, 0);
    // The default is 49, so 54 shows that the value really came from the shipped file.
    EXPECT_EQ(appSettings().MaxCardAddress, 54);
    for (int i = 0; i < AppMessages::Count; ++i) {
        // "0" is what a missing message reads as, so this finds a gap in the numbering; the next
        // check finds a key with nothing after it.
        EXPECT_NE(AppMsg(i), "0") << "message " << i;
        EXPECT_FALSE(AppMsg(i).empty()) << "message " << i;
    }
    for (int model = 1; model <= 11; ++model) {
        EXPECT_FALSE(modelTable().ModelName[static_cast<std::size_t>(model)].empty()) << model;
        // A missing parameter of a named model reads as "0", one character long, so the length of
        // 8 also proves that the key is there.
        EXPECT_EQ(modelTable().ModelParameter1[static_cast<std::size_t>(model)].size(), 8u);
    }
    // The raw text is searched because the loaded settings would hide a missing key behind its
    // default.
    const std::string shipped = ReadFile(LOKMAR_SOURCE_DIR "/dist/Setting.ini");
    for (const char* key : {"optEnableLog_DatabaseEvent",
                            "optEnableLog_FormLoad",
                            "optEnableLog_Request_Response",
                            "optEnableLog_RS485IO",
                            "optEnableLog_Timer",
                            "optEnableDEBUG_view",
                            "optEnableUtilityDEBUG",
                            "optLiteModeNoDB",
                            "optWindowsFormControl",
                            "optFirstTimeStart",
                            "FormTitleMovable",
                            "SETFormNothingOnStratup",
                            "optAutoConnectCOM",
                            "optIntializationMode",
                            "EmuMode",
                            "optDoorSensor",
                            "optAutoCreateRecordForUnregisteredCard",
                            "optCmdResponseTime1",
                            "optCmdResponseTime2",
                            "optConnectionHeartBeatInterval",
                            "optConnectionDiscoverInterval",
                            "optScanCOMInterval",
                            "optShowInSysTray",
                            "optSysIconTipsTimeOut",
                            "optSystrayHideScanPop",
                            "optSystrayHideAllPop",
                            "optAutoReportToDB",
                            "optMaxRecordInEevnt",
                            "optEnableCfgPasswordCheck",
                            "Screen_TwipsPerPixelX",
                            "Screen_TwipsPerPixelY",
                            "appHeight",
                            "appWidth",
                            "fieldHeigh",
                            "fieldGap",
                            "appStatusMessageWidth",
                            "apache_process_name",
                            "apache_service_name",
                            "services_ini_path",
                            "listen_port"}) {
        // The line break before and the equals sign after pin the whole key at the start of a
        // line, so a commented-out key or the tail of a longer one does not count. A key on the
        // very first line, or one with a blank before the equals sign, would not be found.
        EXPECT_NE(shipped.find(std::string("\n") + key + "="), std::string::npos) << key;
    }
}

} // namespace
} // namespace lokmar
