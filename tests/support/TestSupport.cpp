/*
 * Gives each fixture test a reset LM_Phapi service and an empty console, and turns raised host
 * errors, console lines and block positions into values a test can compare.
 */
#include "TestSupport.h"

#include <algorithm>

namespace testsupport {

void FrameTest::SetUp()
{
    LM_Phapi::ResetForTest();
    ose_sim::ConsoleClear();
    host.AttachBoard(&board);
    host.SetSocketsInJob(0xF);
    if (registerHost) LM_Phapi::LMRegisterAPI(&host);
}

void FrameTest::TearDown()
{
    EXPECT_EQ(host.AllocationsOutstanding(), 0u) << "host memory leaked";
    LM_Phapi::ResetForTest();
}

sim::HostError HostErrorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const sim::HostError& e) {
        return e;
    }
    ADD_FAILURE() << "no error was raised";
    return sim::HostError(-1, 0, "", "", false);
}

sim::HostError FrameTest::ExpectError(const std::function<void()>& fn) { return HostErrorOf(fn); }

bool ConsoleHas(const std::string& text)
{
    auto lines = ose_sim::ConsoleLines();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

std::uint32_t NthGoodFrom(const std::vector<std::uint32_t>& bad, std::uint32_t from, std::uint32_t n)
{
    for (std::uint32_t b = from;; ++b) {
        if (std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
        // The test precedes the decrement, so n = 0 returns the first good block: from 5 with 5
        // bad gives 6. No upper bound applies; the result may lie past a device.
        if (n-- == 0) return b;
    }
}

}  // namespace testsupport
