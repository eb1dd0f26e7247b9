// "Skip ECC BL" (0x105): the QMP partition layout for a boot loader that
// finds its next blocks through a table in page 0 of block 0, per socket:
//
//   0 .. 7      image bytes
//   8 .. 39     byte k: low 8 bits of the physical block of logical k + 1 (0xFF: none)
//   40 .. main  image bytes
//   spare + 4j  second, first and third byte of the Hamming code of bytes
//               256 j .. 256 j + 255 (j < main / 256, at most 8); the rest 0xFF
#pragma once
#include <cstdint>

#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"

class BBMgr_Skip_ECC_BL : public PartitionScheme<BBMgr_Qualcomm> {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static constexpr std::size_t kTableBytes = 34;
    static const PartitionLayout kLayout;

    template <class... Args>
    explicit BBMgr_Skip_ECC_BL(Args... args) : PartitionScheme(kLayout, "bbm\\BBMgr_Skip_ECC_BL", args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_ECC_BL>(params); }

    ~BBMgr_Skip_ECC_BL() override;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;

private:
    unsigned short* m_pwSpecialBBmark = nullptr;
    unsigned char* m_pBlockTable[MAX_SOCKET_NUM] = {};
    unsigned char* m_pPageBuf[MAX_SOCKET_NUM] = {};
};
