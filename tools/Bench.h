// The bench mode of the job runner: how fast a full-device job runs on
// each path, and how close it comes to the device's own limit.
#pragma once
#include <cstdint>

namespace nandjob {

// Programs and verifies an image of `blocks` blocks (main + spare of every
// page) on four sockets, once per path (CPU, state machine, Quickstride),
// and prints the figures. Returns 0 when every run passed.
int RunBench(std::uint32_t blocks);

}  // namespace nandjob
