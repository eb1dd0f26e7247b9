// Shared fixtures: a simulated board and host with a fresh service object.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BasicBoard.h"
#include "LM_Phapi.h"
#include "OseSim.h"
#include "SimHost.h"

namespace testsupport {

// The error fn raised through the host; a test failure when it raised none.
sim::HostError HostErrorOf(const std::function<void()>& fn);

// A board, a host bound to it and the service object registered with the
// host, as after the handshake.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs fn and returns the error the host raised (fails the test if none).
    sim::HostError ExpectError(const std::function<void()>& fn);

    sim::SimBoard board{1, 5};
    sim::SimHost host;
    bool registerHost = true;
};

// True when the console holds a line equal to text.
bool ConsoleHas(const std::string& text);

// The n-th block (n from 0) at or after `from` that is not in bad, which
// may be in any order: the plain skip layout counted independently.
std::uint32_t NthGoodFrom(const std::vector<std::uint32_t>& bad, std::uint32_t from, std::uint32_t n);

}  // namespace testsupport
