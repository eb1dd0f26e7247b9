// The MTK layouts: a code area of up to sixteen partitions skip-mapped from
// block 0, and a file-system area of 256-block regions, each opened by a
// pattern block, into which the image's file-system blocks are placed by a
// table that comes with the image. Per socket the scheme writes the
// physical block numbers an MTK boot loader looks up and the MTK spare
// code on every page it builds.
//
// Logical layout (S = m_FS_Start, L = m_logical_blk_num, R = m_region_num):
//
//   0 ... S-1            code area (partitions 0 ... m_Codepart_num-1)
//   S ... S+L-1          file-system blocks
//   S+L ... S+L+R-1      pattern blocks, one per region
//   S+L+R                placement table: L little-endian 32-bit values,
//                        not programmed
//
// Physical layout of the file-system area: region r is blocks S+256r ...
// S+256r+255; its first good block is its pattern block, the blocks placed
// into it follow on its next good blocks, at most 244 less its bad blocks.
//
// MtkSchemeBase adds no virtual operation and no console line of its own;
// the two registered classes only name the form and write their lines.
#pragma once
#include <cstdint>

#include "BBMgr_Qualcomm.h"

class MtkSchemeBase : public BBMgr_Qualcomm {
public:
    static constexpr int kPartitions = 16;
    static constexpr std::uint32_t kUnused = 0xFFFFFFFFu;
    static constexpr std::uint32_t kRegionBlocks = 256;
    static constexpr std::uint32_t kRegionSlots = 244;

    // "MTK File Trans format", or "MTK NAND FDM 4.5" with its fifth setting
    // per partition, "Version" and "Feature set".
    enum class Form { FileTrans, Fdm45 };

    MtkSchemeBase(Form form, unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                  unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                  FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                  unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                  unsigned long dev_max_img_size, unsigned long bb_mark_offset);
    ~MtkSchemeBase() override;

    using BBMgr_Qualcomm::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;

    // The spare area of a built page (`page` its main area): the MTK
    // Hamming code and the 16-bit sum, or on a pattern page the code and
    // the 32-bit value.
    void SetSpareAreaValues(const unsigned char* page, unsigned char* spare, bool pattern_page, int value);
    // The ECC2 layout ("Version" 2): no sum and no value.
    void SetSpareAreaValues_Ver2(const unsigned char* page, unsigned char* spare, bool pattern_page, int value);
    // Builds the lanes' block maps; true when a lane failure left no socket.
    bool MapBlocks();

protected:
    // Feature bit 0 of the FDM 4.5 form: the partition list of the file
    // transfer form and one skip run for the code area.
    bool ListPageForm() const { return m_form == Form::FileTrans || (m_feature_set & 1u) != 0; }
    // The raw block-map entry (kUnused where none, and past the map).
    std::uint32_t Phys(int lane, std::uint64_t logical) const;

private:
    void ReadSettings();
    void CheckLayout();
    void SelectBlocks();
    void AllocateBuffers();
    // The windows of the FDM 4.5 header form: c, the first partition from 2
    // on that is not a plain code partition, and m, the first from 2 below c
    // with a window size (c when none).
    void WindowRange(int& m, int& c) const;
    // Fails a lane still in the job with a job-log line; true when no
    // socket is left. A lane already failed is not reported again.
    bool FailLane(int lane, const char* text);
    std::uint32_t* ReadPlacementTable();
    bool MapCodeArea(int lane, bool& noneLeft);
    bool MapFileSystemArea(int lane, const std::uint32_t* table, bool& noneLeft);
    std::uint32_t NextGood(int lane, std::uint64_t from) const;
    bool ListedBad(int lane, std::uint64_t block) const;

    void BuildBootPage(int lane, unsigned char* page);
    void BuildPartitionList(int lane, unsigned char* page);
    void BuildBlockTable(int lane, unsigned char* page, int partition, unsigned long pageIndex);
    void BuildPatternPage(int lane, unsigned char* page, std::uint32_t region);
    void BuildHeaderInfo(int lane, unsigned char* page);
    void BuildHeaderList(int lane, unsigned char* page);
    void Spare(unsigned char* page, bool pattern, std::uint32_t value);
    // The code partition whose block table `block` opens, or -1.
    int BlockTablePartition(unsigned long block) const;

    Form m_form;
    std::uint32_t m_start[kPartitions] = {};
    std::uint32_t m_size[kPartitions] = {};
    std::uint32_t m_code_flag[kPartitions] = {};
    std::uint32_t m_mflag[kPartitions] = {};       // MFlag, or MRFlag of the FDM 4.5 form
    std::uint32_t m_max_blocks[kPartitions] = {};  // FDM 4.5 only
    std::uint32_t* m_block_map[MAX_SOCKET_NUM] = {};
    unsigned char* m_page_buf[MAX_SOCKET_NUM] = {};
    std::uint32_t* m_BadBlksInRegion[MAX_SOCKET_NUM] = {};
    std::uint32_t m_region_capacity = 0;           // entries the region counts were allocated with
    std::uint32_t m_Codepart_num = 0;
    std::uint32_t m_FS_Start = 0;
    std::uint32_t m_region_num = 0;
    std::uint32_t m_logical_blk_num = 0;
    bool m_fs_area = false;
    std::uint32_t m_ecc_version = 0;
    std::uint32_t m_feature_set = 1;
    unsigned m_failed_lanes = 0;                   // lanes this scheme has failed
};
