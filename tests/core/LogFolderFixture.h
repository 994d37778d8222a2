#pragma once

#include "ManualClock.h"
#include "core/AppSettings.h"
#include "core/Clock.h"
#include "core/DebugLog.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace lokmar::testing {

// A test whose logs go to a fresh folder of its own, on a clock standing at Saturday morning,
// with fresh settings and log counters. Afterwards the logs no longer point at the folder or the
// clock, which both end with the test.
class LogFolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        appSettings() = {};
        logCounters() = {};
        UseDebugLogFolder(folder.path().string(), clock);
    }
    void TearDown() override { UseDebugLogFolder("", systemClock()); }

    test::TempFolder folder;
    ManualClock clock{SaturdayMorning()};
};

} // namespace lokmar::testing
