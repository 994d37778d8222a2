/*
 * Reads the settings texts from the ini files and turns each into a value the program can use at
 * once. A SectionReader, bound to one file, section and error tag, does the reading; its methods
 * differ in which texts they refuse and what they put in their place. The Load functions write the
 * results to the shared objects behind appSettings(), appMessages(), modelTable() and
 * appIdentity(). Order matters where one value is built from another: the lite mode flag comes
 * before the identity, and the twips factors come before the sizes in twips.
 */
#include "core/SettingsLoaders.h"

#include <algorithm>
#include <cctype>

#include "core/AppSettings.h"
#include "core/ByteText.h"
#include "core/ErrorTrap.h"
#include "core/FileHelpers.h"
#include "core/Ini.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace lokmar {
namespace {

constexpr std::string_view kModule = "GeneralFunction";

// Bits16 only narrows what WholeNumber accepts, as the result is kept in an int either way:
// "40000" passes as Bits32 and is refused as Bits16.
enum class Width { Bits16, Bits32 };

// The longest waiting time a queued command can carry: four decimal digits.
constexpr int kLongestWaitMs = 9999;

// "0050" gives "50"; a text of zeros alone gives an empty view, which WaitingTimeText takes as
// zero. The view points into the caller's text, which must outlive it.
std::string_view TrimLeadingZeros(std::string_view text) {
    const std::size_t first = text.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// The text as a signed decimal whole number of the width, or nothing.
std::optional<long long> WholeNumber(std::string_view text, Width width) {
    // std::from_chars takes a minus sign but no plus sign, so one plus is removed first. A lone
    // "+" leaves an empty text, which is refused below.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first character that is no digit, so the end must be checked too: "12a"
    // would otherwise read as 12.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    const long long limit = width == Width::Bits16 ? 32767 : 2147483647;
    const long long lowest = width == Width::Bits16 ? -32768 : -2147483647;
    if (value > limit || value < lowest) {
        return std::nullopt;
    }
    return value;
}

// Reads the keys of one section of one file, normalising them, and reports texts that are no
// number under the loader's own tag.
class SectionReader {
public:
    SectionReader(std::string path, std::string section, std::string tag)
        : path_(std::move(path)), section_(std::move(section)), tag_(std::move(tag)) {}

    // A missing key reads "0" here but "" through Text, so the choice between the two decides what
    // a missing key looks like to the caller.
    std::string Value(const char* key) const { return ReadIniValue(section_, key, path_); }
    std::string Text(const char* key) const { return ReadIniText(section_, key, path_); }

    // 1 when the text reads as the number 1, else 0.
    int Flag(const char* key) const { return Number(key, Width::Bits16, 0) == 1 ? 1 : 0; }

    // The number as stored; fallback when it is no number of the width.
    int Number(const char* key, Width width, int fallback) const {
        // The fallback is only for texts that are no number. A missing key reads "0" and so gives
        // 0 without a report; NumberAtLeast is what turns that 0 into a default.
        const std::string text = Value(key);
        if (const auto value = WholeNumber(text, width)) {
            return static_cast<int>(*value);
        }
        Report(key, text, std::to_string(fallback));
        return fallback;
    }

    // The number, or fallback when it is below minimum or no number.
    int NumberAtLeast(const char* key, Width width, int minimum, int fallback) const {
        // A number below minimum is replaced by fallback, not raised to minimum, and without a
        // report.
        const int value = Number(key, width, fallback);
        return value < minimum ? fallback : value;
    }

    // A number kept as decimal text: "01500" becomes "1500"; below minimum gives fallback.
    std::string NumberTextAtLeast(const char* key, int minimum, int fallback) const {
        return std::to_string(NumberAtLeast(key, Width::Bits16, minimum, fallback));
    }

    // A waiting time in ms as the command queue takes it (1-9999): empty, zero or not a decimal
    // whole number gives fallback, a longer time the longest one; either is logged. Any other
    // text stays as stored.
    std::string WaitingTimeText(const char* key, const char* fallback) const {
        const std::string text = Value(key);
        // Zero and empty are the ordinary "not set" cases and take the fallback without a report.
        if (text.empty() || text == "0") {
            return fallback;
        }
        // Signs count as no digits here, so "+400" takes the fallback although WholeNumber would
        // accept it. The unsigned char parameter matters: std::isdigit is undefined for negative
        // char values.
        const bool decimal = std::all_of(text.begin(), text.end(),
                                         [](unsigned char c) { return std::isdigit(c) != 0; });
        const std::string_view digits = TrimLeadingZeros(text);
        // "00" passes the digit test but has no digits left after trimming, so it is reported and
        // replaced like a text that is no number.
        if (!decimal || digits.empty()) {
            Report(key, text, fallback);
            return fallback;
        }
        // Counting digits instead of converting judges a text of any length without overflow:
        // "12000" has five and becomes "9999".
        if (digits.size() > 4) {
            const std::string longest = std::to_string(kLongestWaitMs);
            Report(key, text, longest);
            return longest;
        }
        return text;
    }

    // The text read with the empty default, or fallback when it is empty.
    std::string TextOr(const char* key, const char* fallback) const {
        const std::string text = Text(key);
        return text.empty() ? fallback : text;
    }

    // A text that names a file in a folder of the program: one that could name another folder
    // ("/", a backslash, "..") or break a line takes fallback.
    std::string FileNameOr(const char* key, const char* fallback) const {
        const std::string text = TextOr(key, fallback);
        // The explicit length 5 keeps the zero byte in the set; without it the view would end
        // before that byte. ".." is refused anywhere in the text, so "a..b" takes the fallback
        // too.
        const bool elsewhere =
            text.find_first_of(std::string_view("/\\\r\n\0", 5)) != std::string::npos ||
            text.find("..") != std::string::npos;
        if (!elsewhere)
            return text;
        TrapError(kModule, tag_,
                  "[" + section_ + "] " + key + "=\"" + text + "\" is no file name; " + fallback +
                      " used");
        return fallback;
    }

private:
    // Here `used` is the value taken instead, so the message shows both what was stored and what
    // is now in force.
    void Report(const char* key, const std::string& text, const std::string& used) const {
        const std::string message = "[" + section_ + "] " + key + "=\"" + text +
                                    "\" is no whole number of its width; " + used + " used";
        TrapError(kModule, tag_, message);
        // The error log is off by default: a start from a terminal shows it as well.
        std::cerr << "LokmarUtilities: " << path_ << ": " << message << std::endl;
    }

    std::string path_;
    std::string section_;
    std::string tag_;
};

// The product is formed in 64 bits and capped, because two stored numbers that each fit an int can
// exceed it together: 2000000000 pixels at 15 twips give INT_MAX.
int Twips(int pixels, int twipsPerPixel) {
    const long long twips = static_cast<long long>(pixels) * twipsPerPixel;
    return twips > INT_MAX ? INT_MAX : static_cast<int>(twips);
}

struct IdentityRow {
    const char* displayName;
    const char* modelCode;
    const char* buildTag;
};
constexpr IdentityRow kManagerIdentity{"Vorlane S Manager", "TKV-40", "Z901M1_demo20131122"};
constexpr IdentityRow kUtilityIdentity{"Vorlane S Utilities", "TKW-41", "Z905M3"};

// Exactly 1 selects the utility row, anything else the manager row. The whole AppIdentity is
// replaced, so no field of an earlier choice stays.
void ChooseIdentity(int liteModeNoDB) {
    const IdentityRow& row = liteModeNoDB == 1 ? kUtilityIdentity : kManagerIdentity;
    appIdentity() = AppIdentity{row.displayName, row.modelCode, row.buildTag};
}

// Removes at most one quote from each end, each independently of the other, then turns the break
// marks into line ends. The second emptiness test is needed for a text that is a single quote.
std::string NormaliseMessage(std::string text) {
    if (!text.empty() && text.front() == '"') {
        text.erase(0, 1);
    }
    if (!text.empty() && text.back() == '"') {
        text.pop_back();
    }
    // The search goes on two characters further, just behind the inserted "\r\n", so neighbouring
    // marks are both replaced. The match is case-sensitive: "<br>" stays.
    for (auto at = text.find("<BR>"); at != std::string::npos; at = text.find("<BR>", at + 2)) {
        text.replace(at, 4, "\r\n");
    }
    return text;
}

// The keys are the plain decimal indexes, "0", "1" and so on, unlike the converted ones in
// LoadModels.
void LoadMessages(const SectionReader& section) {
    for (int i = 0; i < AppMessages::Count; ++i) {
        const std::string key = std::to_string(i);
        appMessages().AppMsg[static_cast<std::size_t>(i)] =
            NormaliseMessage(section.Value(key.c_str()));
    }
}

// Each model has four keys: its index as converted by DecToHex, and that same text followed by
// "Parameter1" to "Parameter3".
void LoadModels(const SectionReader& section) {
    ModelTable& models = modelTable();
    for (int i = 0; i < ModelTable::Count; ++i) {
        const auto n = static_cast<std::size_t>(i);
        const std::string h = DecToHex(std::to_string(i));
        models.ModelName[n] = section.Value(h.c_str());
        models.ModelParameter1[n] = section.Value((h + "Parameter1").c_str());
        models.ModelParameter2[n] = section.Value((h + "Parameter2").c_str());
        models.ModelParameter3[n] = section.Value((h + "Parameter3").c_str());
        // "0" is what a missing name reads as. Such a slot, or one named "-1", is emptied as a
        // whole, so that no parameters remain without a model name.
        if (models.ModelName[n] == "0" || models.ModelName[n] == "-1") {
            models.ModelName[n].clear();
            models.ModelParameter1[n].clear();
            models.ModelParameter2[n].clear();
            models.ModelParameter3[n].clear();
        }
    }
}

void LoadApplicationSection(const SectionReader& app, const DisplayTwips& display) {
    AppSettings& s = appSettings();
    // Kept as the number itself, so values other than 0 and 1 reach the users of this setting.
    s.optWindowsFormControl = app.Number("optWindowsFormControl", Width::Bits16, 0);
    s.optFirstTimeStart = app.Flag("optFirstTimeStart");
    s.FormTitleMovable = app.Flag("FormTitleMovable");
    s.SETFormNothingOnStratup = app.Flag("SETFormNothingOnStratup");
    s.optAutoConnectCOM = app.Number("optAutoConnectCOM", Width::Bits16, 0);
    s.optIntializationMode = app.Flag("optIntializationMode");
    s.MaxCardAddress = app.NumberAtLeast("MaxCardAddress", Width::Bits16, 1, 49);
    // Any number but 0 switches this on, whereas Flag accepts only 1: "2" gives 1 here and would
    // give 0 there.
    s.EmuMode = app.Number("EmuMode", Width::Bits16, 0) != 0 ? 1 : 0;
    s.optDoorSensor = app.Flag("optDoorSensor");
    s.optAutoCreateRecordForUnregisteredCard = app.Flag("optAutoCreateRecordForUnregisteredCard");
    s.optCmdResponseTime1 = app.WaitingTimeText("optCmdResponseTime1", "400");
    s.optCmdResponseTime2 = app.WaitingTimeText("optCmdResponseTime2", "500");
    s.optConnectionHeartBeatInterval =
        app.NumberTextAtLeast("optConnectionHeartBeatInterval", 1000, 1000);
    // Minimum and default differ here: "500" becomes "4000", not "1000".
    s.optConnectionDiscoverInterval =
        app.NumberTextAtLeast("optConnectionDiscoverInterval", 1000, 4000);
    s.optScanCOMInterval = app.NumberAtLeast("optScanCOMInterval", Width::Bits16, 1000, 5000);
    s.optShowInSysTray = app.Flag("optShowInSysTray");
    s.optSysIconTipsTimeOut = app.NumberAtLeast("optSysIconTipsTimeOut", Width::Bits32, 3000, 3000);
    s.optSystrayHideScanPop = app.Flag("optSystrayHideScanPop");
    s.optSystrayHideAllPop = app.Flag("optSystrayHideAllPop");
    s.optAutoReportToDB = app.Flag("optAutoReportToDB");
    s.optMaxRecordInEevnt = app.NumberAtLeast("optMaxRecordInEevnt", Width::Bits32, 1, 5000);
    s.optEnableCfgPasswordCheck = app.Flag("optEnableCfgPasswordCheck");
    // A stored factor wins over the display's own. Both factors must be set before the sizes
    // below, which are multiplied by them.
    s.Screen_TwipsPerPixelX =
        app.NumberAtLeast("Screen_TwipsPerPixelX", Width::Bits32, 1, display.x);
    s.Screen_TwipsPerPixelY =
        app.NumberAtLeast("Screen_TwipsPerPixelY", Width::Bits32, 1, display.y);
    s.appHeight = app.NumberAtLeast("appHeight", Width::Bits32, 1, 680);
    // With the default height of 680 and a factor of 15 this gives 10200.
    s.appHeightTwips = Twips(s.appHeight, s.Screen_TwipsPerPixelY);
    // Default and minimum are the same, so a smaller width such as "800" becomes 1024.
    s.appWidth = app.NumberAtLeast("appWidth", Width::Bits32, 1024, 1024);
    s.appWidthTwips = Twips(s.appWidth, s.Screen_TwipsPerPixelX);
    s.fieldHeigh = app.NumberAtLeast("fieldHeigh", Width::Bits32, 1, 320);
    s.fieldGap = app.NumberAtLeast("fieldGap", Width::Bits32, 1, 40);
    s.appStatusMessageWidth = app.NumberAtLeast("appStatusMessageWidth", Width::Bits32, 1, 6165);
}

// Takes two readers because services_ini_path is stored in section Application and the other keys
// in section apache.
void LoadWebServerKeys(const SectionReader& apache, const SectionReader& app) {
    AppSettings& s = appSettings();
    s.apache_process_name = apache.FileNameOr("apache_process_name", "Vorlane_httpd");
    s.apache_service_name = apache.TextOr("apache_service_name", "Vorlane httpd service");
    s.services_ini_path = app.Text("services_ini_path");
    // The stored path counts only if its file exists now; otherwise the path under AppPath is used
    // without such a test.
    if (!FileExists(s.services_ini_path)) {
        s.services_ini_path = appPaths().AppPath + "/services/setting/services.ini";
    }
    s.listen_port = apache.TextOr("listen_port", "8080");
}

void LoadCacheKeys(const SectionReader& ui) {
    AppSettings& s = appSettings();
    // Compares the text itself, so "01" gives "0" here, although Flag would read it as 1.
    s.OpenBrowserNow = ui.Text("OpenBrowserNow") == "1" ? "1" : "0";
    s.optURLtoManager = ui.Text("optURLtoManager");
    // An address of fewer than two characters, such as "" or "0", counts as not set. The default
    // is taken from a fresh AppSettings, so it is defined in one place only.
    if (s.optURLtoManager.size() < 2) {
        s.optURLtoManager = AppSettings{}.optURLtoManager;
    }
}

} // namespace

void LoadLogOptions() {
    const SectionReader debug(appPaths().SettingIniPath, "DEBUG", "LoadLogOptionsError");
    AppSettings& s = appSettings();
    s.optEnableLog_DatabaseEvent = debug.Flag("optEnableLog_DatabaseEvent");
    s.optEnableLog_FormLoad = debug.Flag("optEnableLog_FormLoad");
    s.optEnableLog_Process = debug.Flag("optEnableLog_Process");
    s.optEnableLog_Request_Response = debug.Flag("optEnableLog_Request_Response");
    s.optEnableLog_RS485IO = debug.Flag("optEnableLog_RS485IO");
    s.optEnableLog_Timer = debug.Flag("optEnableLog_Timer");
    s.optEnableDEBUG_view = debug.Flag("optEnableDEBUG_view");
    s.optEnableUtilityDEBUG = debug.Flag("optEnableUtilityDEBUG");
}

void LoadApplicationSettings(const DisplayTwips& display) {
    const std::string& setting = appPaths().SettingIniPath;
    const std::string tag = "LoadApplicationSettingsError";
    const SectionReader app(setting, "Application", tag);

    // Must come before ChooseIdentity, which picks the row by this flag.
    appSettings().optLiteModeNoDB = app.Flag("optLiteModeNoDB");
    ChooseIdentity(appSettings().optLiteModeNoDB);
    LoadMessages(SectionReader(setting, "AppMsg", tag));
    LoadModels(SectionReader(setting, "AppModel", tag));
    LoadApplicationSection(app, display);
    LoadWebServerKeys(SectionReader(setting, "apache", tag), app);
    LoadCacheKeys(SectionReader(appPaths().CacheIniPath, "UI", tag));
    // Must follow LoadWebServerKeys, which settles whether the stored or the default path is in
    // force.
    MakeDirPath(appSettings().services_ini_path);

    AppSettings& s = appSettings();
    // These three are fixed and not read from a key, so an entry in the ini file has no effect on
    // them.
    s.optReserveCardSlot_00 = 0;
    s.optShowCardSlot_00 = 1;
    s.optReadOnlyCardSlot_00 = 0;
}

} // namespace lokmar
