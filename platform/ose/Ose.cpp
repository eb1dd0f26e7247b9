// The OSE stand-in: processes as threads, signal queues with selection,
// a captured debug console, the bounded module heap and counted interrupt
// masking.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "OseSim.h"

namespace {

// Header placed in front of every signal buffer.
struct SigHeader {
    std::size_t size;
    PROCESS sender;
    PROCESS owner;
    std::uint32_t magic;
};
constexpr std::uint32_t kSigMagic = 0x5161A1u;
// Rounds the header up to a multiple of 16 so the signal behind it keeps the alignment of the
// allocation: 24 bytes would take 32, while 32 stays 32.
constexpr std::size_t kHeaderRoom = (sizeof(SigHeader) + 15) & ~std::size_t{15};

// Steps back from the signal to its header. The marker check turns a pointer that did not come
// from alloc into an exception rather than silent damage.
SigHeader* HeaderOf(SIGNAL* s)
{
    auto* h = reinterpret_cast<SigHeader*>(reinterpret_cast<unsigned char*>(s) - kHeaderRoom);
    if (h->magic != kSigMagic) throw std::logic_error("OSE: not a signal buffer");
    return h;
}

// Thrown out of receive() in a process that has been killed.
struct ProcessKilled {};
// Thrown by stop_current() to end the process's thread.
struct ProcessStopped {};

// One entry per process, reached through Kernel::procs and guarded by Kernel::mu. Signals in the
// queue belong to the process until it receives them or Kill frees them.
struct Process {
    ose_sim::ProcessInfo info;
    void (*entry)() = nullptr;
    std::deque<SIGNAL*> queue;
    std::condition_variable cv;
    bool killed = false;
    bool started = false;
    std::thread thread;
};

// Holds all shared state under three separate locks: mu for processes and their queues, conMu for
// the console, heapMu for the module heap. The atomic counters are changed without a lock.
struct Kernel {
    std::mutex mu;
    std::map<PROCESS, std::unique_ptr<Process>> procs;
    // Numbers count up from here and are not reused, so 0 can mean "no process" in t_self and
    // Find.
    PROCESS next = 0x10001;
    std::atomic<std::size_t> outstanding{0};

    std::mutex conMu;
    std::vector<std::string> lines;
    std::string partial;
    bool echo = false;

    std::mutex heapMu;
    std::map<void*, std::size_t> heap;
    std::size_t heapUse = 0;

    std::atomic<int> irqDepth{0};
    std::atomic<int> irqMasks{0};
    ose_sim::DelaySink delaySink = nullptr;

    ~Kernel()
    {
        for (auto& [pid, p] : procs)
            if (p->thread.joinable()) p->thread.detach();
    }
};

// Allocated once and never deleted, so threads still running at program exit find it intact.
Kernel& K()
{
    static Kernel* k = new Kernel;   // outlives every process thread
    return *k;
}

thread_local PROCESS t_self = 0;

// May lock Kernel::mu on a thread's first call. The mutex is not recursive, so code that holds it
// may call this only when t_self is already set.
PROCESS Self()
{
    if (t_self) return t_self;
    // A thread that is not an OSE process (the host, a test) gets a process
    // entry on first use, so it can send and receive.
    Kernel& k = K();
    std::lock_guard<std::mutex> g(k.mu);
    PROCESS pid = k.next++;
    auto p = std::make_unique<Process>();
    p->info = {"host_" + std::to_string(pid), OS_PRI_PROC, 0, 0, true, "", 0};
    p->started = true;
    k.procs[pid] = std::move(p);
    t_self = pid;
    return pid;
}

// The first element is the number of signal numbers that follow: {2, 10, 20} accepts 10 and 20. A
// null list or a count of 0 accepts everything.
bool Selected(const SIGSELECT* sel, SIGSELECT no)
{
    if (!sel || sel[0] == 0) return true;
    for (SIGSELECT i = 1; i <= sel[0]; ++i)
        if (sel[i] == no) return true;
    return false;
}

SIGNAL* ReceiveImpl(const SIGSELECT* sel, const std::chrono::milliseconds* tmo)
{
    Kernel& k = K();
    // Has to come before the lock below, since Self may take the same mutex.
    PROCESS me = Self();
    std::unique_lock<std::mutex> g(k.mu);
    Process& p = *k.procs.at(me);
    // Fixed once, so wakeups by signals that do not match cannot stretch the total wait.
    auto deadline = std::chrono::steady_clock::now() + (tmo ? *tmo : std::chrono::milliseconds(0));
    for (;;) {
        // Checked ahead of the queue on each pass, so a killed process leaves even if matching
        // signals are waiting.
        if (p.killed) throw ProcessKilled{};
        // Takes the oldest match and leaves the others in order. With 5, 7, 5 queued and 7
        // selected, 7 comes out and 5, 5 remain.
        for (auto it = p.queue.begin(); it != p.queue.end(); ++it) {
            if (Selected(sel, (*it)->sigNo)) {
                SIGNAL* s = *it;
                p.queue.erase(it);
                HeaderOf(s)->owner = me;
                return s;
            }
        }
        if (tmo) {
            if (p.cv.wait_until(g, deadline) == std::cv_status::timeout) {
                // A signal can arrive just as the wait expires, so the queue is looked at once
                // more; on a match or a kill the loop goes round again instead of returning null.
                bool any = false;
                for (SIGNAL* s : p.queue) any = any || Selected(sel, s->sigNo);
                if (!any && !p.killed) return nullptr;
            }
        } else {
            p.cv.wait(g);
        }
    }
}

void ConsoleAppend(const char* text)
{
    Kernel& k = K();
    std::lock_guard<std::mutex> g(k.conMu);
    if (k.echo) std::fputs(text, stderr);
    // Text is held back until its newline arrives: "a\nb" stores the line "a" and keeps "b" for
    // the next call to continue.
    k.partial += text;
    std::size_t pos;
    while ((pos = k.partial.find('\n')) != std::string::npos) {
        k.lines.push_back(k.partial.substr(0, pos));
        k.partial.erase(0, pos + 1);
    }
}

}  // namespace

SIGNAL* alloc(std::size_t size, SIGSELECT sigNo)
{
    // Leaves room for at least the signal number; sigsize then reports this raised size, not the
    // one asked for.
    if (size < sizeof(SIGSELECT)) size = sizeof(SIGSELECT);
    // calloc zeroes the whole signal, so fields the caller does not set read as 0.
    auto* raw = static_cast<unsigned char*>(std::calloc(1, kHeaderRoom + size));
    if (!raw) throw std::bad_alloc();
    auto* h = reinterpret_cast<SigHeader*>(raw);
    h->size = size;
    h->sender = 0;
    h->owner = Self();
    h->magic = kSigMagic;
    auto* s = reinterpret_cast<SIGNAL*>(raw + kHeaderRoom);
    s->sigNo = sigNo;
    ++K().outstanding;
    return s;
}

// Hands the buffer to the receiver and clears the caller's pointer. If the receiver is unknown it
// throws before either happens, and the caller still owns the signal.
void send(SIGNAL** sig, PROCESS to)
{
    Kernel& k = K();
    PROCESS me = Self();
    SigHeader* h = HeaderOf(*sig);
    std::lock_guard<std::mutex> g(k.mu);
    auto it = k.procs.find(to);
    if (it == k.procs.end()) throw std::logic_error("OSE: send to an unknown process");
    h->sender = me;
    it->second->queue.push_back(*sig);
    // Notified on every send, matching or not; the receiver checks its own selection after waking.
    it->second->cv.notify_all();
    *sig = nullptr;
}

SIGNAL* receive(const SIGSELECT* sel) { return ReceiveImpl(sel, nullptr); }

PROCESS sender(SIGNAL** sig) { return HeaderOf(*sig)->sender; }

std::size_t sigsize(SIGNAL** sig) { return HeaderOf(*sig)->size; }

void free_buf(SIGNAL** sig)
{
    // A null signal is ignored, so freeing through a pointer that send or free_buf has cleared
    // does nothing.
    if (!sig || !*sig) return;
    SigHeader* h = HeaderOf(*sig);
    h->magic = 0;
    std::free(h);
    --K().outstanding;
    *sig = nullptr;
}

// Registers the process without running it. Its queue exists at once, so signals sent before start
// are waiting when the entry function first receives.
PROCESS create_process(PROCESS_TYPE type, const char* name, void (*entry)(), std::size_t stackSize,
                       OSPRIORITY priority)
{
    Kernel& k = K();
    std::lock_guard<std::mutex> g(k.mu);
    PROCESS pid = k.next++;
    auto p = std::make_unique<Process>();
    p->info = {name, type, priority, stackSize, false, "", 0};
    p->entry = entry;
    k.procs[pid] = std::move(p);
    return pid;
}

void start(PROCESS pid)
{
    Kernel& k = K();
    std::lock_guard<std::mutex> g(k.mu);
    Process& p = *k.procs.at(pid);
    // A second start is ignored, also after the entry function has returned.
    if (p.started) return;
    p.started = true;
    p.info.running = true;
    p.thread = std::thread([pid, entry = p.entry] {
        // Set before entry runs, so that Self finds this process and does not register the thread
        // as a host one.
        t_self = pid;
        try {
            entry();
        } catch (const ProcessKilled&) {
        } catch (const ProcessStopped&) {
        }
        Kernel& kk = K();
        std::lock_guard<std::mutex> gg(kk.mu);
        kk.procs.at(pid)->info.running = false;
    });
}

PROCESS current_process() { return Self(); }

// Records where the process stopped, then unwinds its thread by exception, so destructors on its
// stack run. Only threads launched by start catch it.
void stop_current(const char* file, int line)
{
    {
        Kernel& k = K();
        std::lock_guard<std::mutex> g(k.mu);
        Process& p = *k.procs.at(Self());
        p.info.stopFile = file ? file : "";
        p.info.stopLine = line;
    }
    throw ProcessStopped{};
}

void delay(OSTIME ms)
{
    // An installed sink replaces the real sleep, so delays need not take any real time.
    if (K().delaySink)
        K().delaySink(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void dbgprintf(const char* format, ...)
{
    // Sized to the text: the registry listing writes pieces of 1024
    // characters and more, and none of it may be cut.
    va_list ap;
    va_start(ap, format);
    va_list again;
    // The measuring pass uses up ap, so the writing pass needs its own copy.
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    // One byte more than the measured length for the closing zero. If formatting fails, n is
    // negative and an empty text is appended.
    std::vector<char> buf(n > 0 ? static_cast<std::size_t>(n) + 1 : 1, '\0');
    if (n > 0) std::vsnprintf(buf.data(), buf.size(), format, again);
    va_end(again);
    ConsoleAppend(buf.data());
}

void* heap_alloc_shared_mem(std::size_t size)
{
    Kernel& k = K();
    std::lock_guard<std::mutex> g(k.heapMu);
    if (size == 0) size = 1;
    // heapUse never exceeds the limit, so the subtraction cannot go below zero, whereas adding a
    // huge size to heapUse could wrap and pass.
    if (size > ose_sim::kModuleHeapSize - k.heapUse) return nullptr;
    void* p = std::malloc(size);
    if (!p) return nullptr;
    k.heap[p] = size;
    k.heapUse += size;
    return p;
}

void heap_free_shared_mem(void* p)
{
    if (!p) return;
    Kernel& k = K();
    std::lock_guard<std::mutex> g(k.heapMu);
    auto it = k.heap.find(p);
    if (it == k.heap.end()) throw std::logic_error("OSE: heap free of an unknown block");
    k.heapUse -= it->second;
    k.heap.erase(it);
    std::free(p);
}

// Masking nests. Two masks and one unmask leave the depth at 1, while irqMasks counts every mask
// and does not go down.
void ose_irq_mask()
{
    ++K().irqDepth;
    ++K().irqMasks;
}

void ose_irq_unmask()
{
    if (--K().irqDepth < 0) throw std::logic_error("OSE: interrupts unmasked more often than masked");
}

namespace ose_sim {

std::vector<std::string> ConsoleLines()
{
    std::lock_guard<std::mutex> g(K().conMu);
    return K().lines;
}

std::string ConsoleText()
{
    std::lock_guard<std::mutex> g(K().conMu);
    std::string all;
    for (auto& l : K().lines) all += l + "\n";
    // Includes the unfinished last line, which ConsoleLines leaves out.
    return all + K().partial;
}

void ConsoleClear()
{
    std::lock_guard<std::mutex> g(K().conMu);
    K().lines.clear();
    K().partial.clear();
}

void ConsoleEcho(bool on)
{
    std::lock_guard<std::mutex> g(K().conMu);
    K().echo = on;
}

// With ms at 0 this is a poll: the queue is searched once before any waiting, and null comes back
// if nothing matches.
SIGNAL* ReceiveTimeout(const SIGSELECT* sel, unsigned ms)
{
    std::chrono::milliseconds t(ms);
    return ReceiveImpl(sel, &t);
}

// A process notices the kill only inside receive, so killing another process blocks until it gets
// there or its entry function returns.
void Kill(PROCESS pid)
{
    Kernel& k = K();
    std::thread th;
    {
        std::lock_guard<std::mutex> g(k.mu);
        auto it = k.procs.find(pid);
        if (it == k.procs.end()) return;
        it->second->killed = true;
        it->second->cv.notify_all();
        // Moved out so that the join happens without the lock; the ending thread needs that lock
        // to leave receive and to clear its running flag.
        th = std::move(it->second->thread);
    }
    if (th.joinable()) {
        if (th.get_id() == std::this_thread::get_id())
            th.detach();
        else
            th.join();
    }
    std::lock_guard<std::mutex> g(k.mu);
    // Looked up again because the lock was released in between and another Kill may have removed
    // the entry.
    auto it = k.procs.find(pid);
    if (it != k.procs.end()) {
        // Done after the join, so signals sent while the process was ending are freed and counted
        // off too.
        for (SIGNAL* s : it->second->queue) {
            SigHeader* h = HeaderOf(s);
            h->magic = 0;
            std::free(h);
            --k.outstanding;
        }
        k.procs.erase(it);
    }
}

// Returns a copy taken under the lock. An unknown or killed process makes at() throw
// std::out_of_range.
ProcessInfo Info(PROCESS pid)
{
    std::lock_guard<std::mutex> g(K().mu);
    return K().procs.at(pid)->info;
}

PROCESS Find(const std::string& name)
{
    std::lock_guard<std::mutex> g(K().mu);
    // The map is ordered by number, so among processes of the same name the one created first is
    // found.
    for (auto& [pid, p] : K().procs)
        if (p->info.name == name) return pid;
    return 0;
}

std::size_t QueueLength(PROCESS pid)
{
    std::lock_guard<std::mutex> g(K().mu);
    return K().procs.at(pid)->queue.size();
}

// Sums the sizes requested, with a request for 0 counted as 1, without the allocator's own
// overhead.
std::size_t HeapInUse()
{
    std::lock_guard<std::mutex> g(K().heapMu);
    return K().heapUse;
}

std::size_t HeapBlocks()
{
    std::lock_guard<std::mutex> g(K().heapMu);
    return K().heap.size();
}

int IrqDepth() { return K().irqDepth; }
int IrqMaskCount() { return K().irqMasks; }

void SetDelaySink(DelaySink sink) { K().delaySink = sink; }

// Signals allocated and not yet freed, whether held by a process or waiting in a queue.
std::size_t SignalsOutstanding() { return K().outstanding; }

}  // namespace ose_sim
