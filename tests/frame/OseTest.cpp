// The OSE stand-in: signal selection, senders, the module heap, interrupt
// masking and the debug console.
#include <gtest/gtest.h>

#include <thread>

#include "OseSim.h"

namespace {

TEST(Ose, ReceiveWithSelectionLeavesOtherSignalsQueued)
{
    PROCESS me = current_process();
    // The wanted signal, 3, is sent between two others, so the selective receive has to pass over
    // the head of the queue.
    for (SIGSELECT no : {5u, 3u, 9u}) {
        SIGNAL* s = alloc(sizeof(SIGSELECT), no);
        send(&s, me);
        // send takes the address of the pointer and clears it: the buffer now belongs to the
        // receiver.
        EXPECT_EQ(s, nullptr);
    }
    // A selection list starts with its count, then the signal numbers. A count of 0, as in the
    // list further down, accepts any signal.
    const SIGSELECT only3[] = {1, 3};
    SIGNAL* s = receive(only3);
    EXPECT_EQ(s->sigNo, 3u);
    EXPECT_EQ(sender(&s), me);
    free_buf(&s);
    EXPECT_EQ(ose_sim::QueueLength(me), 2u);
    const SIGSELECT any[] = {0};
    s = receive(any);
    EXPECT_EQ(s->sigNo, 5u);   // arrival order kept
    free_buf(&s);
    s = receive(any);
    EXPECT_EQ(s->sigNo, 9u);
    free_buf(&s);
    const SIGSELECT sel7[] = {1, 7};
    EXPECT_EQ(ose_sim::ReceiveTimeout(sel7, 20), nullptr);
}

// Returns the same buffer with its number raised by 100, so request 1 comes back as 101. The
// sender must be read before send, which takes the buffer away. The loop has no exit; the test
// ends the process with Kill.
void Echo()
{
    const SIGSELECT any[] = {0};
    for (;;) {
        SIGNAL* s = receive(any);
        PROCESS from = sender(&s);
        s->sigNo += 100;
        send(&s, from);
    }
}

TEST(Ose, ProcessesAnswerTheirSender)
{
    PROCESS pid = create_process(OS_PRI_PROC, "echo", Echo, 2048, 10);
    start(pid);
    SIGNAL* s = alloc(16, 1);
    send(&s, pid);
    const SIGSELECT sel[] = {1, 101};
    // The wait is bounded, so a process that never answers fails the test instead of hanging it.
    SIGNAL* r = ose_sim::ReceiveTimeout(sel, 2000);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(sender(&r), pid);
    EXPECT_EQ(sigsize(&r), 16u);
    free_buf(&r);
    ose_sim::Kill(pid);
}

void StopsItself() { stop_current("main", 143); }

TEST(Ose, StopOfTheCurrentProcessIsRecorded)
{
    PROCESS pid = create_process(OS_PRI_PROC, "stopper", StopsItself, 1024, 20);
    start(pid);
    // The process runs on its own, so its record is polled for up to 200 times 5 ms, about a
    // second. A stopLine of 0 means it has not stopped yet.
    for (int i = 0; i < 200 && ose_sim::Info(pid).stopLine == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ose_sim::Info(pid).stopFile, "main");
    EXPECT_EQ(ose_sim::Info(pid).stopLine, 143);
    ose_sim::Kill(pid);
}

TEST(Ose, ModuleHeapIsBounded)
{
    const std::size_t before = ose_sim::HeapInUse();
    // Takes all but 16 bytes of what is free, counting from the present use. A request for 32 must
    // then fail, while one for exactly 16 must still fit.
    void* a = heap_alloc_shared_mem(ose_sim::kModuleHeapSize - before - 16);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(heap_alloc_shared_mem(32), nullptr);
    void* b = heap_alloc_shared_mem(16);
    EXPECT_NE(b, nullptr);
    heap_free_shared_mem(b);
    heap_free_shared_mem(a);
    EXPECT_EQ(ose_sim::HeapInUse(), before);
    EXPECT_EQ(ose_sim::kModuleHeapSize, 0x1A6E8u);
}

TEST(Ose, InterruptMaskingIsCounted)
{
    const int masks = ose_sim::IrqMaskCount();
    ose_irq_mask();
    ose_irq_mask();
    EXPECT_EQ(ose_sim::IrqDepth(), 2);
    ose_irq_unmask();
    ose_irq_unmask();
    EXPECT_EQ(ose_sim::IrqDepth(), 0);
    // IrqMaskCount adds up mask calls and does not fall on unmask, unlike IrqDepth, which is back
    // at 0 here.
    EXPECT_EQ(ose_sim::IrqMaskCount(), masks + 2);
    EXPECT_THROW(ose_irq_unmask(), std::logic_error);
    ose_irq_mask();   // back to balanced
}

TEST(Ose, ConsoleSplitsLines)
{
    ose_sim::ConsoleClear();
    dbgprintf("a %d\nb", 1);
    // "b" had no newline in the first call, so it stays pending and this call completes the line
    // as "bc".
    dbgprintf("c\n");
    auto lines = ose_sim::ConsoleLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "a 1");
    EXPECT_EQ(lines[1], "bc");
}

}  // namespace
