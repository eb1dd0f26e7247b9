/*
 * Starts the module's process and talks to it by signals. Bind and Destroy each send a signal and
 * wait for one of the same number in reply, freeing the reply once it is read.
 */
#include "ModuleRunner.h"

#include <cstddef>

#include "ModuleBlocks.h"
#include "OseSim.h"

namespace sim {

ModuleRunner::ModuleRunner(LmAlgFactory factory)
{
    LmConfigBlockRelocate();
    // Must precede start(), so that the factory is in place before the process can run.
    LmAlgFactorySet(factory);
    m_pid = create_process(OS_PRI_PROC, "lm_alg_main", lm_alg_main, 4000, 13);
    start(m_pid);
}

ModuleRunner::~ModuleRunner() { ose_sim::Kill(m_pid); }

SIGNAL* ModuleRunner::Await(SIGSELECT no, unsigned timeoutMs)
{
    const SIGSELECT sel[] = {1, no};
    return ose_sim::ReceiveTimeout(sel, timeoutMs);
}

HXAlgorithm* ModuleRunner::Bind(FlashProgAPI* host, unsigned timeoutMs, bool* answered)
{
    SIGNAL* s = alloc(offsetof(decltype(s->ptr), value) + sizeof(std::uintptr_t), LM_SIG_PROGAPI);
    // Convert to the ProgAPI base first: the integer carries no type, and a base's address can
    // differ from the object's.
    s->ptr.value = reinterpret_cast<std::uintptr_t>(static_cast<ProgAPI*>(host));
    send(&s, m_pid);
    SIGNAL* r = Await(LM_SIG_PROGAPI, timeoutMs);
    // Separates a time-out from a reply that carries a null pointer, since both return null.
    if (answered) *answered = r != nullptr;
    if (!r) return nullptr;
    auto* alg = reinterpret_cast<HXAlgorithm*>(r->ptr.value);
    free_buf(&r);
    return alg;
}

bool ModuleRunner::Destroy(unsigned timeoutMs)
{
    SIGNAL* s = alloc(sizeof(SIGSELECT), LM_SIG_DESTROY);
    send(&s, m_pid);
    SIGNAL* r = Await(LM_SIG_DESTROY, timeoutMs);
    if (!r) return false;
    free_buf(&r);
    return true;
}

void ModuleRunner::SendSignal(SIGSELECT no)
{
    SIGNAL* s = alloc(sizeof(SIGSELECT), no);
    send(&s, m_pid);
}

}  // namespace sim
