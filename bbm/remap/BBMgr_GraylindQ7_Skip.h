// "Graylind Bad Block Management": the image in three fixed partitions
// (boot and DMSS code from block 0, data 1 from 384, data 2 from 1024),
// each skipping its own bad blocks, and in block 0 pages 0 to 7 a system
// block for the device's flash file system: its signature, fixed
// partition parameters and every drive's bad blocks, each 528-byte sector
// closed by a Reed-Solomon code over GF(2^10).
#pragma once
#include "BadBlockMgr.h"

class BBMgr_GraylindQ7_Skip : public BadBlockMgr {
public:
    BBMgr_GraylindQ7_Skip(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                          unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                          FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                          unsigned long die_img_start_addr, unsigned long die_end_addr,
                          unsigned long die_img_end_addr, unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GraylindQ7_Skip>(params); }

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    unsigned char* PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                   ImagePageInfo& window) override;
    ~BBMgr_GraylindQ7_Skip() override;

private:
    void BMPBufferGenerate();
    void init_system_block(int lane);
    void fill_q7_system_parameters(int lane);
    void MapBlocks(int lane);
    void gen_nand_system_block_image(int lane);
    void add_bad_block(int lane, int drive, std::uint32_t block);
    static int getLogicalPartion(std::uint32_t block);

    // Maps logical first .. end - 1 of a lane from physical `phys` on,
    // passing the lane's listed bad blocks; one past the last block used.
    std::uint64_t MapRun(int lane, std::uint32_t first, std::uint32_t end, std::uint64_t phys);
    bool Listed(int lane, std::uint64_t block) const;
    // Logical blocks between a partition's programmed blocks and the next
    // partition: never programmed, read as nothing.
    bool InGap(std::uint32_t logical) const;
    void TracePage(int lane, const unsigned char* page) const;

    std::uint32_t m_boot_blocks = 0;    // B
    std::uint32_t m_data1_blocks = 0;   // D1
    std::uint32_t m_data2_blocks = 0;   // D2
    std::uint32_t* m_map[MAX_SOCKET_NUM] = {};
    unsigned char* m_sys_image[MAX_SOCKET_NUM] = {};
    // Block 0's pages 0 to 7 as device pages, each its 2112 bytes then 0xFF.
    unsigned char* m_sys_pages[MAX_SOCKET_NUM] = {};
    std::uint32_t m_drive_count[3] = {};
};
