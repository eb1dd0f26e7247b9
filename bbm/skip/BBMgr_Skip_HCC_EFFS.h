// "Skip HCC EFFS": plain skipping of bad blocks; the last page of logical
// block 0 of every socket holds the bad-block list the HCC EFFS file system
// reads. Offsets are fixed (they assume a 2048-byte main area):
//
//   0-3        42 23 1A BB
//   4-7        CRC over bytes 8-2047, low byte first
//   8-9        n, 16-bit little-endian
//   10 + 2i    bad block i, 16-bit little-endian; FF up to 2051
//   2052-2055  32-bit code over bytes 0-2047, low byte first
//   2056-2059  53 74 98 78; FF to the end of the page
//
// Pages shorter than 2060 bytes cannot hold it and are refused.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
public:
    static constexpr std::uint32_t kCodedBytes = 2048;
    static constexpr std::uint32_t kLayoutBytes = 2060;

    using BBMgr_Skip::BBMgr_Skip;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_HCC_EFFS>(params); }

    void Initialize() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_HCC_EFFS() override;

    // The 32-bit code over n bytes (n a multiple of 4, at most 8192), low
    // byte first at out.
    void CalculateECC_SpareArea(unsigned char* out, unsigned char* data, unsigned long n);

private:
    using BBMgr_Skip::BlockNumTranslate;

    // False when the lane's list does not fit its page.
    bool BuildListPage(int lane);

    std::uint8_t* m_page_buf[MAX_SOCKET_NUM] = {};
};
