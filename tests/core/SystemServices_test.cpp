#include "core/SystemServices.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

namespace lokmar {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

TEST(OpenBrowser, PrefixRuleAndWebSchemesOnly) {
    const struct {
        const char *address, *opened;
    } cases[] = {
        {"127.0.0.1:8080/index.php", "http://127.0.0.1:8080/index.php"},
        {"Https://host/x", "Https://host/x"},
        {"HTTP://host", "HTTP://host"},
        {"http://host", "http://host"},
        {"", "http://"},
        {"file:///etc/passwd", "http://file:///etc/passwd"},
        {"httpfoo://host", ""}, // begins with "http" but is no web address
        {"http:host", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BrowserAddressFor(c.address), c.opened) << c.address;
    }
    EXPECT_FALSE(OpenBrowser("httpx://nothing"));
}

// Puts a recording xdg-open first on PATH for one test.
class FakeOpener : public ::testing::Test {
protected:
    void SetUp() override {
        savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        const std::string script = folder.file("xdg-open");
        WriteFile(script, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + record +
                              ".part\"\n"
                              "mv \"" +
                              record + ".part\" \"" + record + "\"\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        ::setenv("PATH", (folder.path().string() + ":/usr/bin:/bin").c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", savedPath_.c_str(), 1); }

    std::string WaitForRecord() const {
        for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ReadFile(record);
    }

    TempFolder folder;
    std::string record = folder.file("opened");
    std::string savedPath_;
};

TEST_F(FakeOpener, AddressReachesXdgOpenAsOneArgumentWithoutAShell) {
    ASSERT_TRUE(OpenBrowser("127.0.0.1:8080/a b;$(touch x)&c=1"));
    EXPECT_EQ(WaitForRecord(), "1|http://127.0.0.1:8080/a b;$(touch x)&c=1");
    EXPECT_FALSE(std::filesystem::exists("x"));
}

TEST(OpenBrowser, MissingOpenerIsReportedAsFailure) {
    TempFolder empty;
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", empty.path().c_str(), 1);
    EXPECT_FALSE(OpenBrowser("http://host"));
    ::setenv("PATH", saved.c_str(), 1);
}

// xdg-open that finds no browser: its words reach the caller, a success says nothing.
TEST_F(FakeOpener, AnOpenerThatFailsGivesItsReason) {
    const std::string script = folder.file("xdg-open");
    WriteFile(script, "#!/bin/sh\necho 'xdg-open: no method available for opening '\"$1\"'' >&2\n"
                      "exit 3\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::mutex guard;
    std::condition_variable told;
    std::optional<std::string> why;
    ASSERT_TRUE(OpenBrowser("http://127.0.0.1:8080/", [&](const std::string& reason) {
        const std::lock_guard lock(guard);
        why = reason;
        told.notify_all();
    }));
    std::unique_lock lock(guard);
    ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(30), [&] { return why.has_value(); }));
    EXPECT_EQ(*why, "no browser could open http://127.0.0.1:8080/ (xdg-open: xdg-open: no method "
                    "available for opening http://127.0.0.1:8080/)");
}

class TimeZone : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) {
            saved_ = tz;
            hadTz_ = true;
        }
    }
    void TearDown() override {
        if (hadTz_) {
            ::setenv("TZ", saved_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    static int OffsetIn(const char* tz) {
        ::setenv("TZ", tz, 1);
        ::tzset();
        return GetGmtOffsetHours();
    }

private:
    std::string saved_;
    bool hadTz_ = false;
};

TEST_F(TimeZone, StandardOffsetRoundedHalvesToEven) {
    // POSIX TZ strings give the offset west of UTC, so "XXX-1" is UTC+1.
    const struct {
        const char* tz;
        int hours;
    } cases[] = {
        {"UTC0", 0},
        {"XXX-1", 1},
        {"XXX5", -5},
        {"XXX-5:30", 6},
        {"XXX-5:45", 6},
        {"XXX-9:30", 10},
        {"XXX-10:30", 10},
        {"XXX3:30", -4},
        {"XXX9:30", -10},
        {"XXX-12:45", 13},
        // Daylight saving never counts: the standard offset in summer too.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1},
        {"EST5EDT,M3.2.0,M11.1.0", -5},
        // Winter time recorded as negative daylight saving, and a summer in January.
        {"Europe/Dublin", 0},
        {"Australia/Sydney", 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OffsetIn(c.tz), c.hours) << c.tz;
    }
}

} // namespace
} // namespace lokmar
