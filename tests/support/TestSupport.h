// Shared fixtures: a simulated board and host with a fresh service object.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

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

}  // namespace testsupport
