// "Fennard RBA style": the image one to one in a user area, every bad
// block replaced by a block of the reserved area (RBA) at the top, handed
// out by rank downwards from the next-block setting; block 0 carries the
// device description in page 0 and the replacement table in page 30
// (512-byte pages) or 63 (2048-byte pages), each with a Hamming value and a
// CRC byte in its first sector's spare. The table of a programmed device
// can be read back instead of scanning marks; verify gets bit-error limits.
#pragma once
#include "BadBlockMgr.h"

class BBMgrFennardRBA : public BadBlockMgr {
public:
    BBMgrFennardRBA(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                    unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                    FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                    unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                    unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrFennardRBA>(params); }

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, unsigned short** data) override;
    int BB_TableGetNumPages() override;
    bool BB_GetBadBlockInfo(unsigned char* table) override;
    int ErrorBitsAllowedPerSector(int block) override;
    int TotallyErrorBitsAllowedInBlock(int block) override;
    ~BBMgrFennardRBA() override;

    virtual void BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start);

private:
    // Block 0's table page (0 when the main area has no table layout), the
    // header's table position and the byte its entries start at.
    std::uint32_t TablePage() const;
    std::uint32_t TablePos() const;
    std::uint32_t TableEntriesAt() const;
    void PutField(unsigned char* at, std::uint32_t v) const;
    void WriteHeader(unsigned char* page) const;
    void SectorCode(unsigned char* page, std::uint32_t sectorAt, std::uint32_t spareAt) const;

    std::uint32_t m_rba_count;
    std::uint32_t m_next_rba;
    std::uint32_t m_swap_mode = 2;
    unsigned char* m_table_buf[MAX_SOCKET_NUM] = {};
    unsigned char* m_out_buf[MAX_SOCKET_NUM] = {};
    unsigned long m_manufacturer_id = 0;
    unsigned long m_device_id = 0;
    int m_table_read[MAX_SOCKET_NUM] = {-1, -1, -1, -1};
    unsigned char* m_bad_block_info = nullptr;
    int m_max_err_bits_per_block = -1;
    std::uint32_t m_no_err_start = 0;
    std::uint32_t m_no_err_blocks = 0;
};
