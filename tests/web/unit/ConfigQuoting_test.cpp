// Values written into the generated files stay one value of each file's language: checked by the
// real interpreters (sh, PHP) and by Apache's own unquoting rules.
#include "support/TempFolder.h"
#include "web/server/ConfigQuoting.h"
#include "web/server/WebTemplates.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace lokmar {
namespace {

namespace fs = std::filesystem;

// Program folders a user may well have.
const std::array<std::string, 6> kAwkwardValues = {
    "/opt/Lokmar Manager",
    "/home/o'brien/lokmar",
    "/tmp/say \"hi\"/x",
    "/tmp/$(touch canary)/`touch canary`/x",
    "/tmp/back\\slash\\/${HOME}/x",
    "/tmp/;&|<>*?[]{}~#!%^/x",
};

// The standard output of a program run without a shell.
std::string Output(const std::string& commandLine) {
    // popen hands the command line to sh, which is why the PHP call below quotes its -r argument.
    // The deleter closes the pipe on return; if popen fails, the pointer is null, the loop is
    // skipped and the result is empty.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(commandLine.c_str(), "r"), ::pclose);
    std::string out;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    return out;
}

// The script first changes into the temporary folder, so a command substitution that slipped
// through would create canary there. printf '%s' adds no line end, so the output must equal the
// value exactly.
TEST(ConfigQuoting, ShellWordsReachTheScriptAsTheyStandAndRunNothing) {
    for (const std::string& value : kAwkwardValues) {
        test::TempFolder folder;
        const std::string script = "cd " +
                                   QuoteValue(folder.path().string(), QuoteStyle::ShellWord) +
                                   " || exit 1\nVALUE=" + QuoteValue(value, QuoteStyle::ShellWord) +
                                   "\nprintf '%s' \"$VALUE\"\n";
        folder.write("script.sh", script);
        EXPECT_EQ(Output("/bin/sh " + folder.file("script.sh")), value) << value;
        EXPECT_FALSE(fs::exists(folder / "canary")) << value;
    }
}

// For this style the test supplies the surrounding quotes, whereas a ShellWord is used as it
// comes. PHP expands ${HOME} inside a double-quoted ini value, so that sample needs escaping. 2>&1
// lets a PHP warning break the comparison.
TEST(ConfigQuoting, PhpIniStringsReadBackAsTheyStand) {
    for (const std::string& value : kAwkwardValues) {
        test::TempFolder folder;
        folder.write("php.ini", "[PHP]\nsession.save_path = \"" +
                                    QuoteValue(value, QuoteStyle::PhpIniString) + "\"\n");
        EXPECT_EQ(Output("php -n -c " + folder.file("php.ini") +
                         " -r 'echo ini_get(\"session.save_path\");' 2>&1"),
                  value);
    }
}

TEST(ConfigQuoting, ApacheStringsUnquoteToTheValue) {
    for (const std::string& value : kAwkwardValues) {
        const std::string quoted = "\"" + QuoteValue(value, QuoteStyle::ApacheString) + "\"";
        EXPECT_EQ(UnquoteApacheString(quoted), value);
    }
    // Fixed inputs pin down the unquoting itself, since a round trip could hide matching mistakes
    // on both sides. Reading stops at the closing quote, or at the end of the text if there is
    // none.
    EXPECT_EQ(UnquoteApacheString(R"("a\\b\"c" trailing)"), R"(a\b"c)");
    EXPECT_EQ(UnquoteApacheString(R"("no end)"), "no end");
}

TEST(FillTemplate, ReplacesEveryPlaceholderOnceAndLeavesOtherBracesAlone) {
    // The value of {path} itself contains {port}. It must come out as /a/{port}, not /a/8080, so
    // inserted text is not searched again.
    const std::vector<Placeholder> placeholders{{"{path}", "/a/{port}"}, {"{port}", "8080"}};
    EXPECT_EQ(
        FillTemplate("x {path} y {port} {path} {other}", placeholders, QuoteStyle::ApacheString),
        "x /a/{port} y 8080 /a/{port} {other}");
    // Placeholders are case-sensitive.
    EXPECT_EQ(FillTemplate("{PATH}", placeholders, QuoteStyle::ApacheString), "{PATH}");
}

} // namespace
} // namespace lokmar
