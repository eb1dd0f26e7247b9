// Runs a job on the simulated programmer: builds the board and the devices
// the job describes, loads the module through the handshake and drives it
// as the host firmware would.
#pragma once
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "JobSpec.h"

namespace nandjob {

struct OpResult {
    std::string op;
    int code = 0;               // the module's result code
    double deviceSeconds = 0;   // simulated time the operation took
    double cpuSeconds = 0;      // host CPU time the operation took
};

struct SocketResult {
    int socket = 0;
    bool passed = true;
    int failOp = -1;            // operation code of the first failure report
    std::uint64_t address = 0;
    std::uint64_t value = 0;
};

struct JobOutcome {
    std::vector<OpResult> ops;
    std::vector<SocketResult> sockets;
    std::vector<std::string> jobLog;
    bool moduleError = false;   // the module raised a job error
    int errorCode = 0;
    std::string errorText;
};

struct RunOptions {
    bool echoLog = true;        // print job-log lines as they come
    bool progress = false;      // progress line on stderr
    const volatile std::sig_atomic_t* abortFlag = nullptr;
};

JobOutcome RunJob(const JobSpec& job, const RunOptions& opts);

// The operations' result codes as the host shows them.
const char* ResultText(int code);
const char* OpName(int op);

}  // namespace nandjob
