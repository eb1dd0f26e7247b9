// "Skip Nalvey": plain skipping of bad blocks; page 0 of logical block 0 of
// every socket holds the target file system's partition header, with each
// of the first nine partitions as it falls on that socket's device:
//
//   0-3    AD F1 05 B0 (0xB005F1AD)    4-7  9 (entries)
//   8 + 28j, j = 0..8: start address, nominal size, physical size (u32
//          little-endian, bytes without spare) and a 16-byte name
//   260-427  00; then FF to the end of the main area
//
// Spare: byte 0 FF, bytes 1-2 85 19, then for each quarter j of the main
// area the 13 BCH parity bytes of its first 512 bytes from spare byte
// 3 + j x spare / 4; everything else FF. Blocks between and after the
// "QMP Partition %d" partitions are switched out of programming.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Skip_Nalvey : public BBMgr_Skip {
public:
    static constexpr int kParts = 16;
    static constexpr int kHeadEntries = 9;
    static constexpr std::uint32_t kHeadBytes = 428;
    static constexpr std::uint32_t kUnused = 0xFFFFFFFFu;

    BBMgr_Skip_Nalvey(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                      unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                      FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                      unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                      unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_Nalvey>(params); }

    void Initialize() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_Nalvey() override;

    int GenerateHead();

private:
    using BBMgr_Skip::BlockNumTranslate;

    bool Used(int n) const { return m_dwPartStart[n] != kUnused; }
    // Switches blocks [from, to) out of programming, counted down from
    // to - 1; only blocks on the device. Returns how many.
    std::uint32_t SwitchOutDown(std::uint64_t from, std::uint64_t to);
    void SwitchOutGaps();
    void CheckContiguous();
    void BuildHeaderPage(int lane);

    std::uint32_t m_dwPartStart[kParts];
    std::uint32_t m_dwPartEnd[kParts];
    std::uint32_t m_dwPartLength[kParts];
    std::uint32_t m_blocksize;
    std::uint32_t m_dwGapBlocks[kParts];
    std::uint8_t* m_page_buf[MAX_SOCKET_NUM];
    std::uint8_t* m_head_buf;
};
