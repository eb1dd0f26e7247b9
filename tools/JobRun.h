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

// The result shown for an operation that ended by an exception.
constexpr int kRaised = -1;

struct OpResult {
    std::string op;
    int code = 0;               // the module's result code, or kRaised
    double deviceSeconds = 0;   // simulated time the operation took
    double cpuSeconds = 0;      // host CPU time the operation took
    std::uint64_t busAccesses = 0;   // the module's accesses to the board
};

struct SocketResult {
    int socket = 0;
    bool passed = true;
    bool stopped = false;       // the job was stopped before this socket finished
    std::string during;         // the job operation in which it failed
    int failOp = -1;            // operation code of the first failure report (-1: none)
    std::uint64_t address = 0;
    std::uint64_t value = 0;
    int resultCode = 0;         // failed without a report: the operation's result code
};

struct JobOutcome {
    std::vector<OpResult> ops;
    std::vector<SocketResult> sockets;
    std::vector<std::string> jobLog;
    bool stopped = false;       // an operation ended with "stopped" (the host's abort)
    bool moduleError = false;   // the module raised a job error
    int errorCode = 0;
    std::string errorText;
    bool boardFault = false;    // the simulated board or a device refused what the module did
    std::string faultText;
    std::vector<std::string> unreadSettings;   // settings the module never asked for
    std::vector<std::string> filesWritten;     // device dumps and the read-back image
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
