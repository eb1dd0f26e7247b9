// Shared checks of the remap family's fixed-layout tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "SchemeHarness.h"
#include "SkipTestUtil.h"

namespace remaptest {

// Initialize refuses the case with error 553 and exactly this text.
inline void ExpectRefused(const schemetest::SchemeCase& c, const char* text)
{
    schemetest::SchemeHarness h(c);
    h.Construct();
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 553) << c.name;
    EXPECT_EQ(e.text, text) << c.name;
    schemetest::ExpectClean(h);
}

// Detection fails exactly the lanes of mask, with this log line.
inline void ExpectDetectionFails(const schemetest::SchemeCase& c, unsigned mask, const char* line)
{
    schemetest::SchemeHarness h(c);
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect()) << c.name;
    skiptest::ExpectOnlyLaneFailed(h, mask, line);
    schemetest::ExpectClean(h);
}

}  // namespace remaptest
