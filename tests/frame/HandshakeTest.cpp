// The module process and its signal handshake, driven as the host drives it.
#include <atomic>
#include <new>

#include "FlashAlg64.h"
#include "LmAlgMain.h"
#include "ModuleRunner.h"
#include "TestSupport.h"

namespace {

std::atomic<int> g_destroyed{0};

// A pool-resident algorithm object of the NAND kind, as the engine is placed.
class PoolAlg : public FlashAlg64 {
public:
    PoolAlg() : FlashAlg64(nullptr, nullptr, nullptr) { m_dwAlgoType = ALGO_TYPE_NAND; }
    ~PoolAlg() override { ++g_destroyed; }
    static HXAlgorithm* Create()
    {
        void* block = LM_Phapi::AlignedBufGet(sizeof(PoolAlg));
        auto* a = new (block) PoolAlg;
        a->MarkPoolObject();
        return a;
    }
};

HXAlgorithm* NoAlg() { return nullptr; }

class HandshakeTest : public testsupport::FrameTest {
protected:
    void SetUp() override
    {
        registerHost = false;   // the handshake registers the host
        FrameTest::SetUp();
        g_destroyed = 0;
    }
};

TEST_F(HandshakeTest, BindThenDestroyReturnsThePoolBlock)
{
    sim::ModuleRunner module(&PoolAlg::Create);
    bool answered = false;
    HXAlgorithm* alg = module.Bind(&host, 2000, &answered);
    ASSERT_TRUE(answered);
    ASSERT_NE(alg, nullptr);
    EXPECT_EQ(alg->AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_NAND | AlgorithmTypes::ALGO_TYPE_POOL_BIT);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &host);
    EXPECT_TRUE(LM_Phapi::m_initialized);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1);

    EXPECT_TRUE(module.Destroy());
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
    EXPECT_TRUE(testsupport::ConsoleHas("LmAlgInit():  Received ptr to ProgAPI"));
    EXPECT_TRUE(testsupport::ConsoleHas("LmAlgInit():  Sent ptr to HXAlgorithm."));
    EXPECT_TRUE(testsupport::ConsoleHas("HXAlg Destruct: manual delete from LM_Phapi buffer"));
}

TEST_F(HandshakeTest, SecondDestroyFindsNothingButIsAnswered)
{
    sim::ModuleRunner module(&PoolAlg::Create);
    ASSERT_NE(module.Bind(&host), nullptr);
    EXPECT_TRUE(module.Destroy());
    EXPECT_TRUE(module.Destroy());
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(HandshakeTest, UnknownSignalBeforeBindStaysQueuedAndIsLoggedLater)
{
    sim::ModuleRunner module(&PoolAlg::Create);
    module.SendSignal(7);
    ASSERT_NE(module.Bind(&host), nullptr);
    // The loop handles the queued signal after binding, without an answer.
    EXPECT_EQ(module.Await(7, 200), nullptr);
    EXPECT_TRUE(module.Destroy());
    EXPECT_TRUE(testsupport::ConsoleHas("LmAlgInit(): Received unknown signal"));
}

TEST_F(HandshakeTest, FailedCreationNeverAnswersBindButAnswersDestroy)
{
    sim::ModuleRunner module(&NoAlg);
    bool answered = true;
    EXPECT_EQ(module.Bind(&host, 300, &answered), nullptr);
    EXPECT_FALSE(answered);
    EXPECT_TRUE(module.Destroy());
    EXPECT_TRUE(testsupport::ConsoleHas("LmAlgInit():  Unable to create algorithm."));
}

TEST_F(HandshakeTest, ErrorWhileBindingKeepsTheModuleAnswering)
{
    // No board type can be found: registering the host raises error 37.
    sim::BasicBoard noBoard(0);
    host.AttachBoard(&noBoard);
    sim::ModuleRunner module(&PoolAlg::Create);
    bool answered = false;
    EXPECT_EQ(module.Bind(&host, 2000, &answered), nullptr);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(module.Destroy());
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_TRUE(testsupport::ConsoleHas("LmAlgInit():  Error while binding the host interface"));
}

TEST_F(HandshakeTest, OneSignalAtATime)
{
    LmAlgHandshake hs;
    ASSERT_TRUE(hs.Create(&PoolAlg::Create));

    SIGNAL* s = alloc(sizeof(SIGSELECT) * 4, LM_SIG_PROGAPI);
    s->ptr.value = reinterpret_cast<std::uintptr_t>(static_cast<ProgAPI*>(&host));
    // Sent to ourselves, so the answer comes back here too.
    send(&s, current_process());
    const SIGSELECT sel3[] = {1, LM_SIG_PROGAPI};
    hs.OnProgApi(receive(sel3));
    SIGNAL* answer = receive(sel3);
    EXPECT_EQ(answer->ptr.value, reinterpret_cast<std::uintptr_t>(hs.Algorithm()));
    EXPECT_GE(sigsize(&answer), sizeof(SIGSELECT) + sizeof(std::uintptr_t));
    free_buf(&answer);

    SIGNAL* d = alloc(sizeof(SIGSELECT), LM_SIG_DESTROY);
    send(&d, current_process());
    const SIGSELECT sel4[] = {1, LM_SIG_DESTROY};
    hs.OnSignal(receive(sel4));
    EXPECT_EQ(hs.Algorithm(), nullptr);
    EXPECT_EQ(g_destroyed, 1);
    SIGNAL* ack = receive(sel4);
    EXPECT_EQ(ack->sigNo, LM_SIG_DESTROY);
    free_buf(&ack);
}

TEST_F(HandshakeTest, ModuleProcessIsCreatedAsConfigured)
{
    sim::ModuleRunner module(&PoolAlg::Create);
    ose_sim::ProcessInfo info = ose_sim::Info(module.Pid());
    EXPECT_EQ(info.name, "lm_alg_main");
    EXPECT_EQ(info.priority, 13);
    EXPECT_EQ(info.stackSize, 4000u);
    EXPECT_EQ(info.type, OS_PRI_PROC);
    ASSERT_NE(module.Bind(&host), nullptr);
    EXPECT_TRUE(module.Destroy());
}

}  // namespace
