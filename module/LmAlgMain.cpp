#include "LmAlgMain.h"

#include <cstddef>

static LmAlgFactory g_factory = nullptr;

void LmAlgFactorySet(LmAlgFactory factory) { g_factory = factory; }
LmAlgFactory LmAlgFactoryGet() { return g_factory; }

bool LmAlgHandshake::Create(LmAlgFactory factory)
{
    m_alg = factory ? factory() : nullptr;
    if (!m_alg) dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
    return m_alg != nullptr;
}

void LmAlgHandshake::OnProgApi(SIGNAL* sig)
{
    dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
    HXAlgorithm* answer = m_alg;
    try {
        m_alg->ProgApiPtrSet(reinterpret_cast<ProgAPI*>(sig->ptr.value));
    } catch (...) {
        // The error already went to the host; the module process must live on
        // to answer its signals. The host gets no object it could call.
        dbgprintf("LmAlgInit():  Error while binding the host interface\n");
        answer = nullptr;
    }
    SIGNAL* reply = alloc(offsetof(decltype(sig->ptr), value) + sizeof(std::uintptr_t), LM_SIG_PROGAPI);
    reply->ptr.value = reinterpret_cast<std::uintptr_t>(answer);
    PROCESS to = sender(&sig);
    send(&reply, to);
    dbgprintf("LmAlgInit():  Sent ptr to HXAlgorithm.\n");
    free_buf(&sig);
}

void LmAlgHandshake::OnSignal(SIGNAL* sig)
{
    if (sig->sigNo == LM_SIG_DESTROY) {
        if (m_alg) {
            HXAlgorithm* alg = m_alg;
            m_alg = nullptr;
            try {
                HXAlgorithm::AlgorithmDestruct(alg);
            } catch (...) {
                dbgprintf("LmAlgInit():  Error while destroying the algorithm\n");
            }
        }
        SIGNAL* reply = alloc(sizeof(SIGSELECT), LM_SIG_DESTROY);
        PROCESS to = sender(&sig);
        send(&reply, to);
    } else {
        dbgprintf("LmAlgInit(): Received unknown signal\n");
    }
    free_buf(&sig);
}

void LmAlgInit()
{
    static const SIGSELECT kProgApiOnly[] = {1, LM_SIG_PROGAPI};
    static const SIGSELECT kAny[] = {0};
    LmAlgHandshake hs;
    if (hs.Create(g_factory)) hs.OnProgApi(receive(kProgApiOnly));
    for (;;) hs.OnSignal(receive(kAny));
}

void lm_alg_main()
{
    LmAlgInit();
    stop_current("main", 143);
}
