// The module's process and its signal handshake with the host.
#pragma once
#include "FlashAlg.h"
#include "ose.h"

constexpr SIGSELECT LM_SIG_PROGAPI = 3;   // host interface in, algorithm out
constexpr SIGSELECT LM_SIG_DESTROY = 4;   // destroy and acknowledge

// The device definition's factory; set by the unit that can build the
// algorithm object for the part. Null: no object can be created.
using LmAlgFactory = HXAlgorithm* (*)();
void LmAlgFactorySet(LmAlgFactory factory);
LmAlgFactory LmAlgFactoryGet();

// One handshake, handled one signal at a time.
class LmAlgHandshake {
public:
    // Builds the algorithm object through the factory; false when none was built.
    bool Create(LmAlgFactory factory);
    // Signal 3 while waiting for the host: binds the host and answers.
    void OnProgApi(SIGNAL* sig);
    // Any signal of the loop after binding (or after a failed creation).
    void OnSignal(SIGNAL* sig);

    HXAlgorithm* Algorithm() const { return m_alg; }

private:
    HXAlgorithm* m_alg = nullptr;
};

// Builds the algorithm object and runs the handshake loop; never returns.
void LmAlgInit();
// Process entry of "lm_alg_main".
void lm_alg_main();
