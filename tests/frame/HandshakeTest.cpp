// The module process and its signal handshake, driven as the host drives it.
#include <atomic>
#include <new>
#include <ostream>
#include <string>
#include <vector>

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

// Handshake scripts, as a host could send them. Each step sends one signal
// (or waits for one) and says what the module must answer.
enum class Step {
    Bind,          // signal 3; the answer carries the algorithm object
    BindUnheard,   // signal 3; no answer comes
    Destroy,       // signal 4; acknowledged
    Send4,         // signal 4 without waiting for the acknowledgement
    Await4,        // the acknowledgement of an earlier Send4
    Unknown,       // signal 7; never answered
};

struct Script {
    const char* name;
    LmAlgFactory factory;
    std::vector<Step> steps;
    int destroyed;                         // objects destroyed at the end
    std::vector<std::string> console;      // trace lines that must appear
};

void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }

class HandshakeScripts : public HandshakeTest, public ::testing::WithParamInterface<Script> {};

TEST_P(HandshakeScripts, AnswersAndDestroysAsScripted)
{
    const Script& sc = GetParam();
    sim::ModuleRunner module(sc.factory);
    bool destroyQueued = false;
    for (std::size_t i = 0; i < sc.steps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        switch (sc.steps[i]) {
        case Step::Bind: {
            bool answered = false;
            HXAlgorithm* alg = module.Bind(&host, 2000, &answered);
            ASSERT_TRUE(answered);
            ASSERT_NE(alg, nullptr);
            EXPECT_EQ(LM_Phapi::m_flashapi_p, &host);
            EXPECT_TRUE(LM_Phapi::m_initialized);
            // A queued signal 4 may already have destroyed the object.
            if (!destroyQueued) {
                EXPECT_EQ(alg->AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_NAND | AlgorithmTypes::ALGO_TYPE_POOL_BIT);
                EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1);
            }
            break;
        }
        case Step::BindUnheard: {
            bool answered = true;
            EXPECT_EQ(module.Bind(&host, 300, &answered), nullptr);
            EXPECT_FALSE(answered);
            break;
        }
        case Step::Destroy:
            EXPECT_TRUE(module.Destroy());
            break;
        case Step::Send4:
            module.SendSignal(LM_SIG_DESTROY);
            destroyQueued = true;
            break;
        case Step::Await4: {
            SIGNAL* ack = module.Await(LM_SIG_DESTROY, 2000);
            ASSERT_NE(ack, nullptr);
            free_buf(&ack);
            destroyQueued = false;
            break;
        }
        case Step::Unknown:
            module.SendSignal(7);
            break;
        }
    }
    // An unknown signal is never answered.
    EXPECT_EQ(module.Await(7, 100), nullptr);
    EXPECT_EQ(g_destroyed, sc.destroyed);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0) << "the pool block of a destroyed object is back";
    for (const auto& line : sc.console) EXPECT_TRUE(testsupport::ConsoleHas(line)) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HandshakeScripts,
    ::testing::Values(
        Script{"BindThenDestroy", &PoolAlg::Create, {Step::Bind, Step::Destroy}, 1,
               {"LmAlgInit():  Received ptr to ProgAPI", "LmAlgInit():  Sent ptr to HXAlgorithm.",
                "HXAlg Destruct: manual delete from LM_Phapi buffer"}},
        Script{"DestroyTwice", &PoolAlg::Create, {Step::Bind, Step::Destroy, Step::Destroy}, 1, {}},
        Script{"UnknownSignalBeforeBind", &PoolAlg::Create, {Step::Unknown, Step::Bind, Step::Destroy}, 1,
               {"LmAlgInit(): Received unknown signal"}},
        // Signal 4 waits in the queue while the module admits signal 3 only.
        Script{"DestroySentBeforeBind", &PoolAlg::Create, {Step::Send4, Step::Bind, Step::Await4}, 1, {}},
        Script{"FailedCreation", &NoAlg, {Step::BindUnheard, Step::Destroy, Step::Destroy}, 0,
               {"LmAlgInit():  Unable to create algorithm."}}),
    [](const ::testing::TestParamInfo<Script>& i) { return std::string(i.param.name); });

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
