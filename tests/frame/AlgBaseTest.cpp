// The algorithm base classes: default bodies, interfaces and destruction.
#include "FlashAlg64.h"
#include "TestSupport.h"
#include "TOS_TC58NVG2S0FTA00_TSOP-48_K412.h"

namespace {

class BareFlashAlg : public FlashAlg {
public:
    BareFlashAlg() : FlashAlg(&TC58NVG2S0FTA00_DevParms, &TC58NVG2S0FTA00_DevPins, &TC58NVG2S0FTA00_DevSectors) {}
};

class BareAlg64 : public FlashAlg64 {
public:
    BareAlg64() : FlashAlg64(&TC58NVG2S0FTA00_DevParms, &TC58NVG2S0FTA00_DevPins, &TC58NVG2S0FTA00_DevSectors) {}
};

class AlgBaseTest : public testsupport::FrameTest {};

TEST_F(AlgBaseTest, DefaultBodiesRaise33NamingTheirHeader)
{
    BareFlashAlg f;
    f.ProgApiPtrSet(&host);
    BareAlg64 g;
    g.ProgApiPtrSet(&host);
    ImagePageInfo w{};
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* file;
    } cases[] = {
        {"FlashAlg::IDCheck", [&] { f.IDCheck(); }, "include\\FlashAlg"},
        {"FlashAlg::PowerUp", [&] { f.PowerUp(); }, "include\\FlashAlg"},
        {"FlashAlg::EraseBlock", [&] { f.EraseBlock(3); }, "include\\FlashAlg"},
        {"FlashAlg::Op1", [&] { f.Op1(nullptr, 0); }, "include\\FlashAlg"},
        {"FlashAlg64::Erase", [&] { g.Erase(); }, "include\\FlashAlg64"},
        {"FlashAlg64::PowerDown", [&] { g.PowerDown(); }, "include\\FlashAlg64"},
        {"FlashAlg64::Program(window)", [&] { g.Program(w); }, "include\\FlashAlg64"},
        {"FlashAlg64::ReadSecProt", [&] { g.ReadSecProt(); }, "include\\FlashAlg64"},
        {"FlashAlg64::Program()", [&] { g.Program(); }, "include\\FlashAlg"},
        {"FlashAlg64::Read()", [&] { g.Read(); }, "include\\FlashAlg"},
    };
    for (auto& c : cases) {
        sim::HostError e = ExpectError(c.call);
        EXPECT_EQ(e.code, 33) << c.what;
        EXPECT_EQ(e.file, c.file) << c.what;
        EXPECT_FALSE(e.hasText) << c.what;
        EXPECT_GT(e.line, 0) << c.what;
    }
}

TEST_F(AlgBaseTest, SectorsAndTypes)
{
    BareAlg64 g;
    EXPECT_EQ(g.GetNumSectors(), 2048u);
    EXPECT_EQ(g.GetDevSectors(), &TC58NVG2S0FTA00_DevSectors);
    EXPECT_EQ(g.AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_FLASH);
    EXPECT_EQ(g.APITypeGet(), AlgorithmTypes::PROG_API_FLASH);
    EXPECT_EQ(g.GetDevSectorGroups(), nullptr);
    EXPECT_EQ(g.GetDevParms64(), nullptr);
    EXPECT_TRUE(testsupport::ConsoleHas("HXAlgorithm Constructed"));
}

TEST_F(AlgBaseTest, IsSupportedDefaults)
{
    BareAlg64 g;
    EXPECT_TRUE(g.IsSupported(AlgorithmTypes::ALG_SUPPORT_PAGING, nullptr));
    EXPECT_FALSE(g.IsSupported(AlgorithmTypes::ALG_SUPPORT_QS, nullptr));
    void* out = &g;
    EXPECT_FALSE(g.IsSupported(AlgorithmTypes::ALG_SUPPORT_QS, &out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(AlgBaseTest, InitializeAndSuppliesOfThePlainBase)
{
    HXAlgorithm plain(&TC58NVG2S0FTA00_DevParms, &TC58NVG2S0FTA00_DevPins);
    EXPECT_EQ(plain.AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_PLAIN);
    plain.ProgApiPtrSet(&host);
    plain.Initialize();
    EXPECT_TRUE(testsupport::ConsoleHas("HXAlgorithm Initialized"));
    host.ClearCalls();
    plain.PowerUp();
    plain.PowerDown();
    std::vector<std::string> want = {"Supply1Set(330,1)", "Supply2Set(800,1)", "Supply3Set(300,1)",
                                     "Supply1Set(0,1)",   "Supply2Set(0,1)",   "Supply3Set(0,1)"};
    EXPECT_EQ(host.Calls(), want);
}

int g_plainDeleted = 0;
class HeapAlg : public FlashAlg64 {
public:
    explicit HeapAlg(ALGO_TYPE_E t) : FlashAlg64(nullptr, nullptr, nullptr) { m_dwAlgoType = t; }
    ~HeapAlg() override { ++g_plainDeleted; }
};

TEST_F(AlgBaseTest, DestructDispatchesOnTheKind)
{
    HXAlgorithm::AlgorithmDestruct(nullptr);
    for (auto t : {AlgorithmTypes::ALGO_TYPE_3, AlgorithmTypes::ALGO_TYPE_NAND, AlgorithmTypes::ALGO_TYPE_6,
                   AlgorithmTypes::ALGO_TYPE_9}) {
        g_plainDeleted = 0;
        HXAlgorithm::AlgorithmDestruct(new HeapAlg(t));
        EXPECT_EQ(g_plainDeleted, 1) << t;
    }
    // Kinds it does not know are left alone.
    HeapAlg keep(AlgorithmTypes::ALGO_TYPE_FLASH);
    g_plainDeleted = 0;
    HXAlgorithm::AlgorithmDestruct(&keep);
    EXPECT_EQ(g_plainDeleted, 0);
}

}  // namespace
