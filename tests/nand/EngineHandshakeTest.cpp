// The handshake hands the host this part's engine.
#include "EngineFixture.h"
#include "LmAlgMain.h"
#include "ModuleRunner.h"

namespace enginetest {
namespace {

using HandshakeEngineTest = EngineTest;

TEST_F(HandshakeEngineTest, HostReceivesTheEngine)
{
    ASSERT_EQ(LmAlgFactoryGet(), &AlgoCreate);
    {
        sim::ModuleRunner module;
        bool answered = false;
        HXAlgorithm* alg = module.Bind(&host, 2000, &answered);
        ASSERT_TRUE(answered);
        ASSERT_NE(alg, nullptr);
        EXPECT_EQ(alg->AlgoTypeGet(), 5u);
        EXPECT_EQ(alg->APITypeGet(), 2u);
        EXPECT_NE(dynamic_cast<StdNand*>(alg), nullptr);
        EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1);
        EXPECT_TRUE(module.Destroy());
    }
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
}

}  // namespace
}  // namespace enginetest
