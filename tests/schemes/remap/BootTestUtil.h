// Checks shared by the boot-table and table-block scheme tests: Initialize
// refused with a 553 of the unit, and every allocation failure of
// Initialize ending the job cleanly.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkipTestUtil.h"

namespace boottest {

// Initialize raises 553 with `text`, named after `unit`; nothing is left.
inline void ExpectInitializeRefused(const schemetest::SchemeCase& c, const std::string& text, const std::string& unit)
{
    schemetest::SchemeHarness h(c);
    h.Construct();
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, text);
    EXPECT_EQ(e.file, unit);
    schemetest::ExpectClean(h);
}

// Initialize with the host refusing its n-th allocation, n = 1, 2, ...
// until it succeeds: every failure ends the job and leaves nothing behind,
// a failure of the base with 553. Answers "code: text" of each failure
// raised by `unit`.
inline std::vector<std::string> AllocationFailures(const schemetest::SchemeCase& c, const std::string& unit)
{
    std::vector<std::string> own;
    for (unsigned long n = 1;; ++n) {
        schemetest::SchemeHarness h(c);
        h.Construct();
        h.Host().FailAllocFrom(n);
        bool raised = false;
        try {
            h.Initialize();
        } catch (const sim::HostError& e) {
            raised = true;
            if (e.file == unit)
                own.push_back(std::to_string(e.code) + ": " + e.text);
            else
                EXPECT_EQ(e.code, 553) << "allocation " << n;
        }
        h.Host().FailAllocFrom(0);
        schemetest::ExpectClean(h);
        if (!raised) break;
        if (n >= 50) {
            ADD_FAILURE() << "Initialize never succeeds";
            break;
        }
    }
    return own;
}

}  // namespace boottest
