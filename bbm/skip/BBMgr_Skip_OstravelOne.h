// "Skip OstravelOne": plain skipping of bad blocks on every lane, in the job
// or not; page 15 of logical
// block 0 is replaced on every socket by a list of that socket's bad blocks:
//
//   main 0-3        CE FA AD BA            (0xBAADFACE little-endian)
//   main 4-7        n, little-endian
//   main 8..8+4n-1  the bad blocks, ascending, 32-bit little-endian
//   main next 4     AF DE FE CA            (0xCAFEDEAF little-endian)
//   rest            FF, except the CRC over the main area, low byte first,
//                   at spare 0-3 (mark offset nonzero) or 1-4 (offset 0)
//
// A socket with more than two bad blocks among blocks 0-3 is failed.
#pragma once
#include "SkipSchemeBase.h"

class BBMgr_Skip_OstravelOne : public SkipSchemeBase {
public:
    using SkipSchemeBase::SkipSchemeBase;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_Skip_OstravelOne>(params);
    }

    void Initialize() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_OstravelOne() override;

    static constexpr unsigned long kListBlock = 0;
    static constexpr unsigned long kListPage = 15;

private:
    // Fills each lane's list from its bad blocks and fails lanes with too
    // many early bad blocks; true when a report left no socket.
    bool MapBlocks();
    void BuildListPage(int lane);
    std::uint32_t calc_crc(unsigned char* data, int length);
    // Entries the lane's list and its page can hold.
    std::uint32_t ListCapacity() const;

    std::uint8_t* m_hi_bytes[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_lo_bytes[MAX_SOCKET_NUM] = {};
    std::uint32_t* m_list[MAX_SOCKET_NUM] = {};
    std::uint32_t m_start_magic = 0;
    std::uint32_t m_end_magic = 0;
    std::uint8_t* m_page_buf[MAX_SOCKET_NUM] = {};
    std::uint32_t m_list_count[MAX_SOCKET_NUM] = {};
};
