// The document root of an httpd configuration and the web-server folders recorded in
// Setting.ini.
#include "core/AppSettings.h"
#include "core/Ini.h"
#include "support/TempFolder.h"
#include "web/server/DocumentRoot.h"
#include "web/server/WebServerPaths.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

TEST(GetDocumentRoot, TakesTheLastDocumentRootLine) {
    const struct {
        const char* conf;
        const char* root;
    } cases[] = {
        {"DocumentRoot \"/srv/a\"\nDocumentRoot \"/srv/b\"\n", "/srv/b"},
        {"DocumentRoot   /srv/plain  \n", "/srv/plain"},
        {"DocumentRoot \"/srv/crlf\"\r\nListen 1\r\n", "/srv/crlf"},
        {R"(DocumentRoot "/srv/say \"hi\"/back\\slash")", R"(/srv/say "hi"/back\slash)"},
        {"DocumentRoot /srv/q/quoted\"part\"\n", "/srv/q/quotedpart"},
        // Only a line that begins with the directive and one blank.
        {"  DocumentRoot /indented\n#DocumentRoot /comment\nDocumentRoot\t/tab\n", ""},
        {"documentroot /lower\n", ""},
        {"Listen 80\n", ""},
    };
    for (const auto& c : cases) {
        test::TempFolder folder;
        folder.write("httpd.conf", c.conf);
        EXPECT_EQ(GetDocumentRoot(folder.file("httpd.conf")), c.root) << c.conf;
    }
    // A file that cannot be found gives the same empty result as one without the directive.
    EXPECT_EQ(GetDocumentRoot("/no/such/httpd.conf"), "");
}

// The members build on one another in this order: the folder, the paths inside it, then a copy of
// the path of Setting.ini.
struct Paths : ::testing::Test {
    test::TempFolder folder;
    AppPaths paths = AppPathsFor(folder.path().string());
    std::string setting = paths.SettingIniPath;

    // Reads the file rather than the paths struct, to show that a result was also recorded.
    std::string key(const char* section, const char* name) {
        return ReadIniValue(section, name, setting);
    }
};

TEST_F(Paths, WithoutARunningServerTheProgramsOwnFoldersAreRecordedInOrder) {
    // An empty first argument stands for no running server.
    ResolveWebServerPaths("", "Vorlane_httpd", paths);
    const std::string base = paths.AppPath + "/services/";
    EXPECT_EQ(paths.apache_path, base + "apache2/");
    EXPECT_EQ(paths.apache_bin_path, base + "apache2/bin/");
    EXPECT_EQ(paths.apache_conf_path, base + "apache2/conf/");
    EXPECT_EQ(paths.apache_htdocs_path, base + "root/");
    EXPECT_EQ(paths.apache_cache_path, base + "root/cache/");
    EXPECT_EQ(paths.httpd_conf_path, base + "apache2/conf/httpd.conf");
    EXPECT_EQ(paths.model_ini_path, base + "root/Models/Model.ini");
    // Compares the whole file, so the order of sections and keys and the CR LF line ends are fixed
    // as well.
    EXPECT_EQ(folder.read("Setting.ini"),
              "[www_path]\r\napache_path=" + base + "apache2/\r\napache_bin_path=" + base +
                  "apache2/bin/\r\napache_conf_path=" + base +
                  "apache2/conf/\r\napache_htdocs_path=" + base +
                  "root/\r\napache_cache_path=" + base + "root/cache/\r\n[www_conf]\r\n" +
                  "httpd_conf_path=" + base + "apache2/conf/httpd.conf\r\nmodel_ini_path=" + base +
                  "root/Models/Model.ini\r\n");
}

// The server's folder is found by going up from its program: srv/apache2/bin/Vorlane_httpd gives
// srv/apache2/. The document root comes from conf/httpd.conf there and gets a closing slash, so
// that "Models/Model.ini" can be appended.
TEST_F(Paths, ARunningServerGivesItsFoldersAndItsDocumentRoot) {
    folder.write("srv/apache2/conf/httpd.conf", "DocumentRoot \"/var/www/app\"\n");
    ResolveWebServerPaths(folder.file("srv/apache2/bin/Vorlane_httpd"), "Vorlane_httpd", paths);
    const std::string apache = folder.file("srv/apache2/");
    EXPECT_EQ(paths.apache_path, apache);
    EXPECT_EQ(paths.apache_bin_path, apache + "bin/");
    EXPECT_EQ(paths.httpd_conf_path, apache + "conf/httpd.conf");
    EXPECT_EQ(paths.apache_htdocs_path, "/var/www/app/");
    EXPECT_EQ(paths.model_ini_path, "/var/www/app/Models/Model.ini");
    EXPECT_EQ(key("www_path", "apache_htdocs_path"), "/var/www/app/");
}

// Without the directive the root is empty, and adding the closing slash to that would give "/",
// the root of the file system.
TEST_F(Paths, AServerWithoutDocumentRootFallsBackToTheProgramsWebRootNotSlash) {
    folder.write("srv/apache2/conf/httpd.conf", "Listen 80\n");
    ResolveWebServerPaths(folder.file("srv/apache2/bin/Vorlane_httpd"), "Vorlane_httpd", paths);
    EXPECT_EQ(paths.apache_htdocs_path, paths.AppPath + "/services/root/");
    EXPECT_EQ(paths.model_ini_path, paths.AppPath + "/services/root/Models/Model.ini");
}

TEST_F(Paths, AServerOutsideABinFolderLeavesAllButItsFolderEmpty) {
    // A value from an earlier run, set to show that it is cleared and does not survive beside the
    // new server's folder.
    paths.model_ini_path = "/left/over";
    // The folder is named sbin, not bin, so no apache folder is derived from it and the paths that
    // depend on one are emptied; only the program's own folder is kept.
    ResolveWebServerPaths("/usr/local/sbin/Vorlane_httpd", "Vorlane_httpd", paths);
    EXPECT_EQ(paths.apache_bin_path, "/usr/local/sbin/");
    EXPECT_EQ(paths.apache_path, "");
    EXPECT_EQ(paths.model_ini_path, "");
    EXPECT_EQ(key("www_conf", "model_ini_path"), "");
    EXPECT_EQ(key("www_path", "apache_bin_path"), "/usr/local/sbin/");
}

} // namespace
} // namespace lokmar
