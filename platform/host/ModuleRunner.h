// The host's side of the module's start-up and signal handshake.
#pragma once
#include "FlashAlg.h"
#include "LmAlgMain.h"
#include "ose.h"

namespace sim {

class ModuleRunner {
public:
    // Loads the module: relocates its configuration block, installs the
    // factory and starts "lm_alg_main".
    explicit ModuleRunner(LmAlgFactory factory = LmAlgFactoryGet());
    ~ModuleRunner();
    ModuleRunner(const ModuleRunner&) = delete;
    ModuleRunner& operator=(const ModuleRunner&) = delete;

    PROCESS Pid() const { return m_pid; }
    // Signal 3 with the host interface; the answer's algorithm pointer, or
    // null when none came within the time-out (*answered tells which).
    HXAlgorithm* Bind(FlashProgAPI* host, unsigned timeoutMs = 2000, bool* answered = nullptr);
    // Signal 4; true when acknowledged.
    bool Destroy(unsigned timeoutMs = 2000);
    // Any other signal (no answer expected).
    void SendSignal(SIGSELECT no);
    // Waits for a signal from the module; null on time-out.
    SIGNAL* Await(SIGSELECT no, unsigned timeoutMs);

private:
    PROCESS m_pid = 0;
};

}  // namespace sim
