#pragma once

// The program-wide settings, the message table, the model table, the identity and the paths.
// The loaders fill them once at start-up; afterwards every part reads them without checks,
// because each value was normalised at load. Each member bears the name of its key.
// One program-wide instance of each, reached through its accessor; tests reset them with
// `appSettings() = {};`.

#include <array>
#include <string>

namespace lokmar {

// Keys of Setting.ini sections DEBUG, Application and apache, and of section UI of cache.ini.
// Initial values are what an empty Setting.ini and a missing cache.ini load to.
struct AppSettings {
    // Section DEBUG. Flags are 0 or 1.
    int optEnableLog_DatabaseEvent = 0;
    int optEnableLog_FormLoad = 0;
    int optEnableLog_Process = 0; // every trapped error goes to the error log
    int optEnableLog_Request_Response = 0;
    int optEnableLog_RS485IO = 0; // every received line goes to the I/O log
    int optEnableLog_Timer = 0;
    int optEnableDEBUG_view = 0;
    int optEnableUtilityDEBUG = 0;

    // Section Application.
    int optLiteModeNoDB = 0; // 1 = utility identity, 0 = manager identity
    int optWindowsFormControl = 0;
    int optFirstTimeStart = 0;
    int FormTitleMovable = 0;
    int SETFormNothingOnStratup = 0;
    int optAutoConnectCOM = 0;
    int optIntializationMode = 0;
    int MaxCardAddress = 49; // not clamped above; slot loops stop at 55 themselves
    int EmuMode = 0;
    int optDoorSensor = 0;
    int optAutoCreateRecordForUnregisteredCard = 0;
    std::string optCmdResponseTime1 = "400";             // ms, as text
    std::string optCmdResponseTime2 = "500";             // ms, as text
    std::string optConnectionHeartBeatInterval = "1000"; // ms, as text
    std::string optConnectionDiscoverInterval = "4000";  // ms, as text
    int optScanCOMInterval = 5000;
    int optShowInSysTray = 0;
    int optSysIconTipsTimeOut = 3000;
    int optSystrayHideScanPop = 0;
    int optSystrayHideAllPop = 0;
    int optAutoReportToDB = 0;
    int optMaxRecordInEevnt = 5000;
    int optEnableCfgPasswordCheck = 0;
    int Screen_TwipsPerPixelX = 15;
    int Screen_TwipsPerPixelY = 15;
    int appHeight = 680;
    int appWidth = 1024;
    int appHeightTwips = 680 * 15; // derived: appHeight x Screen_TwipsPerPixelY
    int appWidthTwips = 1024 * 15; // derived: appWidth x Screen_TwipsPerPixelX
    int fieldHeigh = 320;
    int fieldGap = 40;
    int appStatusMessageWidth = 6165;
    std::string services_ini_path; // program folder + "/services/setting/services.ini" by default

    // Section apache.
    std::string apache_process_name = "Vorlane_httpd";
    std::string apache_service_name = "Vorlane httpd service";
    std::string listen_port = "8080";

    // Section UI of cache.ini.
    std::string OpenBrowserNow = "0";
    std::string optURLtoManager = "http://127.0.0.1:[http_port]/index.php?Menu=Login&action=Logout";

    // Card slot 0 is an ordinary user slot, whatever the file says.
    int optReserveCardSlot_00 = 0;
    int optShowCardSlot_00 = 1;
    int optReadOnlyCardSlot_00 = 0;
};
AppSettings& appSettings();

// The 91 message texts, index 0-90, from section AppMsg of Setting.ini; "<BR>" already turned
// into CR LF. Placeholders such as "[SerialPort]" stay for the caller to replace.
struct AppMessages {
    static constexpr int Count = 91;
    std::array<std::string, Count> AppMsg{};
};
AppMessages& appMessages();

// Shorthand for appMessages().AppMsg.at(index).
const std::string& AppMsg(int index);

// Handle models 0-20 from section AppModel of Setting.ini; an entry without a model holds "".
struct ModelTable {
    static constexpr int Count = 21;
    std::array<std::string, Count> ModelName{};
    std::array<std::string, Count> ModelParameter1{};
    std::array<std::string, Count> ModelParameter2{};
    std::array<std::string, Count> ModelParameter3{};
};
ModelTable& modelTable();

// Who the program is, chosen by optLiteModeNoDB.
struct AppIdentity {
    std::string AppDisplayName;
    std::string AppModelCode;
    std::string AppBuildTag;
};
AppIdentity& appIdentity();

// Paths the program works with ("/" separators, no trailing "/" on folders). The start-up sets
// them before the loaders run; later subsystems add theirs.
struct AppPaths {
    std::string AppPath;              // the program folder
    std::string SettingIniPath;       // AppPath + "/Setting.ini"
    std::string CacheIniPath;         // AppPath + "/temp/cache.ini"
    std::string RestartIniPath;       // AppPath + "/Restart/Restart.ini"
    std::string DBConnectIniPath;     // AppPath + "/Data/DBConnect.ini"
    std::string BackupSettingIniPath; // AppPath + "/Backup/Setting.ini"

    // The web server's folders, set by the manager's start of the local services; these end in
    // "/", as the web application expects of the copies written to Setting.ini.
    std::string apache_path;        // the web server's root folder
    std::string apache_bin_path;    // its bin folder
    std::string apache_conf_path;   // its conf folder
    std::string apache_htdocs_path; // the document root
    std::string apache_cache_path;  // apache_htdocs_path + "cache/"
    std::string httpd_conf_path;    // apache_conf_path + "httpd.conf"
    std::string model_ini_path;     // apache_htdocs_path + "Models/Model.ini"
};
AppPaths& appPaths();

// The paths of a program folder, as the start-up sets them.
AppPaths AppPathsFor(const std::string& programFolder);

} // namespace lokmar
