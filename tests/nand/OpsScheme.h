// A skip scheme for the job-operation tests: the plain skip layout, with
// answers a test can set for the operations where schemes differ (bit-error
// budgets, pages without data, per-socket data, pre-programmed blocks, the
// disturb blank check, words read back). Registered under its own ID.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "BBMgr_Skip.h"

namespace enginetest {

constexpr unsigned long kOpsSchemeId = 0x7E58;

struct OpsPreProgEntry {
    unsigned long block;                      // as GetPreProgBlock answers
    bool namesPhysical = true;                // false: the auxiliary array is left as it came
    std::array<unsigned long, 4> physical{};
};

struct OpsSchemeConfig {
    int bitsPerSector = -1;                   // ErrorBitsAllowedPerSector
    int bitsPerBlock = -1;                    // TotallyErrorBitsAllowedInBlock
    std::set<unsigned long> pagesWithoutData; // PageDataGet gives no data for these pages
    bool perSocket = false;                   // DATA_MODE_PER_SOCKET
    unsigned dataLanes = 0xF;                 // per-socket mode: lanes that get data
    std::map<unsigned long, unsigned> pageLanes;   // per-socket mode: these pages' lanes instead
    std::vector<OpsPreProgEntry> preProg;
    bool disturb = false;                     // BBMDisturbBlankCheck
    unsigned long readWordsExtra = 0;         // added to NumWordsReadPerPageGet
    std::set<unsigned long> pagesNotRead;     // PageDataGetRead gives no destination for these pages
};

OpsSchemeConfig& OpsConfig();
void ResetOpsScheme();

class OpsScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<OpsScheme>(p); }

    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    unsigned long NumWordsReadPerPageGet(unsigned long block, unsigned long page) override;
    unsigned char* PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                   ImagePageInfo& window) override;
    int GetNumBlocksPreProg() override { return static_cast<int>(OpsConfig().preProg.size()); }
    std::uint32_t GetPreProgBlock(unsigned long index, unsigned long* aux) override;
    bool BBMDisturbBlankCheck() override { return OpsConfig().disturb; }
    int ErrorBitsAllowedPerSector(int) override { return OpsConfig().bitsPerSector; }
    int TotallyErrorBitsAllowedInBlock(int) override { return OpsConfig().bitsPerBlock; }
};

}  // namespace enginetest
