// nandjob: loads the NAND algorithm module on the simulated programmer,
// performs the host handshake and reports what the host received.
#include <cstdio>

#include "BasicBoard.h"
#include "FlashAlg.h"
#include "LmAlgMain.h"
#include "ModuleRunner.h"
#include "OseSim.h"
#include "SimHost.h"

int main()
{
    sim::BasicBoard board;
    sim::SimHost host;
    host.AttachBoard(&board);
    host.EchoJobLog(true);

    std::printf("nandjob: loading the module\n");
    sim::ModuleRunner module;
    bool answered = false;
    HXAlgorithm* alg = module.Bind(&host, 2000, &answered);
    if (!answered) {
        std::printf("nandjob: the module created no algorithm object for this part (no answer to signal 3)\n");
    } else if (!alg) {
        std::printf("nandjob: the module answered signal 3 without an algorithm object\n");
    } else {
        std::printf("nandjob: received algorithm object: type 0x%08x, API type %u\n",
                    static_cast<unsigned>(alg->AlgoTypeGet()), static_cast<unsigned>(alg->APITypeGet()));
    }
    const bool destroyed = module.Destroy();
    std::printf("nandjob: destroy %s\n", destroyed ? "acknowledged" : "NOT acknowledged");
    std::printf("nandjob: debug console:\n%s", ose_sim::ConsoleText().c_str());
    return destroyed ? 0 : 1;
}
