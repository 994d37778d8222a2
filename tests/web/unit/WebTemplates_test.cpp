// The shipped templates filled from services.ini into the three generated files.
#include "core/Ini.h"
#include "support/TempFolder.h"
#include "web/server/WebTemplates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>

namespace lokmar {
namespace {

namespace fs = std::filesystem;

// LOKMAR_SOURCE_DIR has to be defined by the build as a string literal, the root of the source
// tree.
const std::string kDist = std::string(LOKMAR_SOURCE_DIR) + "/dist/services/setting/";

struct Templates : ::testing::Test {
    test::TempFolder folder;
    std::string ini = folder.file("services.ini");
    // Holds blanks, both kinds of quote and a command substitution, so a value put into a template
    // without the quoting of its format would break the file or, in the script, run touch.
    std::string services = "/opt/o'brien \"x\" $(touch canary)/services";

    void SetUp() override {
        const struct {
            const char *section, *key;
            std::string value;
        } keys[] = {{"apache", "path", services},
                    {"apache", "port", "8123"},
                    {"apache", "rootdir", services + "/root"},
                    {"php", "path", services},
                    {"php", "mysqlport", "3306"},
                    {"servicerun", "path_httpd", services + "/apache2/bin/Vorlane_httpd"},
                    {"servicerun", "service_name", "Vorlane httpd service"}};
        // A failed write ends SetUp, and googletest then skips the test body, so no test runs on
        // half-filled settings.
        for (const auto& k : keys)
            ASSERT_NE(WriteIniValue(k.section, k.key, k.value, ini), 0);
    }
};

// The same path is quoted in three ways. httpd.conf puts a backslash before the double quotes and
// leaves $ alone, php.ini escapes the $ too, and the script uses single quotes, where the
// apostrophe in o'brien becomes '\''.
TEST_F(Templates, EveryPlaceholderIsFilledWithItsQuotedValue) {
    ASSERT_EQ(Update_apache_httpdconf(kDist + "httpd.conf", folder.file("out/httpd.conf"), ini),
              TemplateOutcome::Written);
    ASSERT_EQ(Update_phpINI(kDist + "php.ini", folder.file("out/php.ini"), ini),
              TemplateOutcome::Written);
    ASSERT_EQ(Update_servicerun(kDist + "servicesrun.sh", folder.file("out/servicesrun.sh"), ini),
              TemplateOutcome::Written);

    const std::string httpd = folder.read("out/httpd.conf");
    const std::string apacheServices = R"(/opt/o'brien \"x\" $(touch canary)/services)";
    EXPECT_NE(httpd.find("Listen \"127.0.0.1:8123\"\n"), std::string::npos);
    EXPECT_NE(httpd.find("DocumentRoot \"" + apacheServices + "/root\"\n"), std::string::npos);
    EXPECT_NE(httpd.find("PidFile \"" + apacheServices + "/apache2/run/httpd.pid\"\n"),
              std::string::npos);
    const std::string php = folder.read("out/php.ini");
    EXPECT_NE(php.find(R"(session.save_path = "/opt/o'brien \"x\" \$(touch canary)/services/)"),
              std::string::npos);
    EXPECT_NE(php.find("mysqli.default_port = \"3306\""), std::string::npos);
    const std::string script = folder.read("out/servicesrun.sh");
    EXPECT_NE(script.find(R"(HTTPD='/opt/o'\''brien "x" $(touch canary)/services/apache2/bin/)"
                          R"(Vorlane_httpd')"),
              std::string::npos);
    EXPECT_NE(script.find("SERVICE_NAME='Vorlane httpd service'\n"), std::string::npos);

    // With these values filled in, a brace left over can only be a placeholder nobody replaced.
    EXPECT_EQ(httpd.find('{'), std::string::npos);
    EXPECT_EQ(php.find('{'), std::string::npos);
    // sh itself writes braces ("${HTTPD%...}", function bodies), never around a lower-case name.
    EXPECT_FALSE(std::regex_search(script, std::regex(R"(\{[a-z_]+\})")));
    // The first entry names std::pair, and the other two take its type.
    for (const auto& [name, text] :
         {std::pair{"httpd.conf", httpd}, {"php.ini", php}, {"servicesrun.sh", script}})
        EXPECT_EQ(text.find('\r'), std::string::npos) << name << " has CR line ends";
    // The script is valid sh.
    EXPECT_EQ(std::system(("/bin/sh -n " + folder.file("out/servicesrun.sh")).c_str()), 0);
}

// A settings file that does not exist acts like one without the keys: the text around each
// placeholder stays, and the outcome is still Written, not Failed.
TEST_F(Templates, AMissingKeyFillsItsPlaceholderWithNothing) {
    folder.write("template", "Listen \"127.0.0.1:{port}\"\nServerRoot \"{path}\"\n");
    ASSERT_EQ(Update_apache_httpdconf(folder.file("template"), folder.file("out"),
                                      folder.file("no-such.ini")),
              TemplateOutcome::Written);
    EXPECT_EQ(folder.read("out"), "Listen \"127.0.0.1:\"\nServerRoot \"\"\n");
}

// Generated without its values, the script must not act: it would put its lock, pid file and
// folders at the file system's root.
TEST_F(Templates, AScriptWithoutItsServerPathDoesNothing) {
    ASSERT_EQ(Update_servicerun(kDist + "servicesrun.sh", folder.file("out/servicesrun.sh"),
                                folder.file("no-such.ini")),
              TemplateOutcome::Written);
    // Makes sure that the script really has an empty path before it is run.
    ASSERT_NE(folder.read("out/servicesrun.sh").find("HTTPD=''\n"), std::string::npos);
    // These must be absent beforehand, or finding them after the run would prove nothing.
    ASSERT_FALSE(fs::exists("/servicesrun.lock"));
    ASSERT_FALSE(fs::exists("/apache2"));
    for (const char* command : {"START", "STOP"}) {
        const int status = std::system(
            ("/bin/sh " + folder.file("out/servicesrun.sh") + " " + command + " 2>/dev/null")
                .c_str());
        // std::system returns a wait status, so WEXITSTATUS has a meaning only once WIFEXITED
        // holds. Both commands must refuse with exit code 1.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << command;
    }
    EXPECT_FALSE(fs::exists("/servicesrun.lock"));
    EXPECT_FALSE(fs::exists("/apache2"));
}

TEST_F(Templates, AMissingTemplateKeepsThePreviousOutput) {
    folder.write("out/php.ini", "previous");
    EXPECT_EQ(Update_phpINI(folder.file("missing.ini"), folder.file("out/php.ini"), ini),
              TemplateOutcome::Failed);
    EXPECT_EQ(folder.read("out/php.ini"), "previous");
}

// The output is compared with the newly filled text, so a second run with the same settings
// reports Unchanged. Changing the port from 8123 to 8124 alters the text and brings back Written.
TEST_F(Templates, TheSameTextAgainIsNoChange) {
    const std::string out = folder.file("conf/httpd.conf");
    ASSERT_EQ(Update_apache_httpdconf(kDist + "httpd.conf", out, ini), TemplateOutcome::Written);
    EXPECT_EQ(Update_apache_httpdconf(kDist + "httpd.conf", out, ini), TemplateOutcome::Unchanged);
    WriteIniValue("apache", "port", "8124", ini);
    EXPECT_EQ(Update_apache_httpdconf(kDist + "httpd.conf", out, ini), TemplateOutcome::Written);
}

// Only the file is made read-only; its folder stays writable, so putting a new file in its place
// could still succeed. The file's own mode has to be respected, and the old text has to remain
// whole.
TEST_F(Templates, AnOutputThatCannotBeWrittenStaysAsItWas) {
    folder.write("out/httpd.conf", "previous");
    ::chmod(folder.file("out/httpd.conf").c_str(), 0444);
    EXPECT_EQ(Update_apache_httpdconf(kDist + "httpd.conf", folder.file("out/httpd.conf"), ini),
              TemplateOutcome::Failed);
    EXPECT_EQ(folder.read("out/httpd.conf"), "previous");
}

} // namespace
} // namespace lokmar
