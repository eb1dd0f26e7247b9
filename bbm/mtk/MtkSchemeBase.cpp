#include "MtkSchemeBase.h"

#include <cstdio>

#include "SchemeHostMem.h"
#include "ose.h"

static const char* const kSrc = "bbm\\MtkSchemeBase";

namespace {
const char* const kAddressText = "Partition Address exceeds device size.";
}  // namespace

MtkSchemeBase::MtkSchemeBase(Form form, unsigned long dev_blocks, unsigned long img_blocks,
                             unsigned long pages_per_blk, unsigned long blk_bad_max, unsigned long page_size,
                             unsigned long spare_size, FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                             unsigned long die_start_addr, unsigned long die_img_start_addr,
                             unsigned long die_end_addr, unsigned long die_img_end_addr,
                             unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                     dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                     dev_max_img_size, bb_mark_offset),
      m_form(form)
{
}

MtkSchemeBase::~MtkSchemeBase()
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        SchemeHostFree(m_flashapi_p, m_block_map[lane]);
        SchemeHostFree(m_flashapi_p, m_page_buf[lane]);
        SchemeHostFree(m_flashapi_p, m_BadBlksInRegion[lane]);
    }
}

void MtkSchemeBase::ReadSettings()
{
    const bool fdm = m_form == Form::Fdm45;
    const char* const fields[] = {"Start", "Size", "CodeFlag", fdm ? "MRFlag" : "MFlag", "Max blocks"};
    std::uint32_t* const targets[] = {m_start, m_size, m_code_flag, m_mflag, m_max_blocks};
    const int perPartition = fdm ? 5 : 4;
    bool fsFound = false;
    int fsIndex = -1;
    for (int i = 0; i < kPartitions; ++i) {
        for (int f = 0; f < perPartition; ++f) {
            char name[48];
            std::snprintf(name, sizeof name, "MTK Partition %d %s", i + 1, fields[f]);
            unsigned long v = 0;
            SFValueGetPrivate(name, &v, __LINE__, kSrc);
            targets[f][i] = static_cast<std::uint32_t>(v);
        }
        if (m_start[i] > m_dev_blocks && m_start[i] != kUnused) Raise(553, __LINE__, kAddressText);
        if (fsFound || m_code_flag[i] != 0) continue;
        fsFound = true;
        fsIndex = i;
        if (m_start[i] == kUnused) {
            m_FS_Start = m_dev_blocks;
            m_fs_area = false;
        } else {
            m_FS_Start = m_start[i];
            m_fs_area = true;
            m_region_num = m_size[i] >> 8;
            m_Codepart_num = static_cast<std::uint32_t>(i);
            m_logical_blk_num = fdm ? m_max_blocks[i] : m_mflag[i];
        }
        if (!fdm)
            dbgprintf("m_region_num = %d, m_logical_blk_num = %d, m_Codepart_num = %d\n",
                      static_cast<int>(m_region_num), static_cast<int>(m_logical_blk_num),
                      static_cast<int>(m_Codepart_num));
    }
    if (fdm) {
        unsigned long v = 0;
        SFValueGetPrivate("Version", &v, __LINE__, kSrc);
        m_ecc_version = static_cast<std::uint32_t>(v);
        SFValueGetPrivate("Feature set", &v, __LINE__, kSrc);
        m_feature_set = static_cast<std::uint32_t>(v);
    }
    // Without a file-system partition the file-system start, and with it
    // first no code area to end, are undefined.
    if (!fsFound) Raise(553, __LINE__, "No file system partition (CodeFlag 0) defined.");
    if (m_fs_area && fsIndex == 0) Raise(553, __LINE__, "No code partition before the file system partition.");
}

// Settings under which the pages or the maps would reach past the device,
// the block map or the area they belong to end the job before anything is
// programmed.
void MtkSchemeBase::CheckLayout()
{
    if (m_fs_area) {
        const std::uint64_t S = m_FS_Start, R = m_region_num, L = m_logical_blk_num;
        if (S + kRegionBlocks * R > m_dev_blocks) Raise(553, __LINE__, kAddressText);
        // The tail past the pattern blocks would never be walked.
        if (S + L + R > NumBlocksProgGet()) Raise(553, __LINE__, kAddressText);
        if (L > kRegionSlots * R) Raise(553, __LINE__, "File system blocks exceed the capacity of its regions.");
    }
    for (std::uint32_t j = 0; j < m_Codepart_num; ++j) {
        if (m_start[j] == kUnused) Raise(553, __LINE__, kAddressText);
        const std::uint64_t end = static_cast<std::uint64_t>(m_start[j]) + m_size[j];
        if (end > m_FS_Start) Raise(553, __LINE__, kAddressText);
        // Block-table entries name logical blocks up to Start + Size.
        if (m_code_flag[j] == 1 && m_mflag[j] == 1 && end >= m_dev_blocks) Raise(553, __LINE__, kAddressText);
    }
    if (!ListPageForm()) {
        int m = 0, c = 0;
        WindowRange(m, c);
        if (m < c && static_cast<std::uint32_t>(c) < m_Codepart_num)
            Raise(553, __LINE__, "Code partition without a physical window.");
        for (int q = m; q < c; ++q)
            if (m_start[q] == kUnused || std::uint64_t{m_start[q]} + m_size[q] > m_FS_Start)
                Raise(553, __LINE__, kAddressText);
    }
    // The codes cover 512 bytes of main area and name spare offsets up to
    // the layout's last field.
    const std::uint32_t spareNeeded = m_page_size == 2048 ? 64 : 16;
    if (m_mainarea_sz_bytes < 512 || m_spare_sz_bytes < spareNeeded) Raise(552, __LINE__, "Not defined spare area.");
}

void MtkSchemeBase::WindowRange(int& m, int& c) const
{
    c = 2;
    while (c < kPartitions && m_code_flag[c] == 1) ++c;
    m = 2;
    while (m < c && m_max_blocks[m] == 0) ++m;
}

void MtkSchemeBase::AllocateBuffers()
{
    const std::size_t mapBytes = static_cast<std::size_t>(m_dev_blocks) * sizeof(std::uint32_t);
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!m_block_map[lane])
            m_block_map[lane] = SchemeHostAllocFilled<std::uint32_t>(m_flashapi_p, mapBytes, 0xFF, kSrc, __LINE__);
        if (!m_page_buf[lane])
            m_page_buf[lane] = SchemeHostAllocFilled<unsigned char>(m_flashapi_p, m_page_sz_bytes, 0xFF, kSrc, __LINE__);
    }
    if (!m_fs_area) return;
    // A second Initialize with more regions must not count past the arrays.
    if (m_region_capacity < m_region_num)
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) SchemeHostFree(m_flashapi_p, m_BadBlksInRegion[lane]);
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
        if (!m_BadBlksInRegion[lane])
            m_BadBlksInRegion[lane] = SchemeHostAllocFilled<std::uint32_t>(
                m_flashapi_p, (m_region_num ? m_region_num : 1) * sizeof(std::uint32_t), 0, kSrc, __LINE__);
    if (m_region_capacity < m_region_num) m_region_capacity = m_region_num;
}

void MtkSchemeBase::SelectBlocks()
{
    FlashProgAPI* api = m_flashapi_p;
    for (std::uint32_t j = 0; j < m_Codepart_num; ++j) api->BlockSelectSet(1, m_start[j], 1);
    bool changed = false;
    const std::uint32_t S = m_FS_Start;
    std::uint32_t codeEnd = 0;
    if (m_Codepart_num) codeEnd = m_start[m_Codepart_num - 1] + m_size[m_Codepart_num - 1];
    if (!ListPageForm()) {
        // Windowed partitions leave logical blocks without a physical block;
        // programmed, they would all land on the translation's stand-in.
        int m = 0, c = 0;
        WindowRange(m, c);
        if (m < c) {
            const std::uint32_t to = m_fs_area ? codeEnd : S;
            for (std::uint32_t b = m_start[m]; b < to; ++b) {
                bool inWindow = false;
                for (int q = m; q < c && !inWindow; ++q)
                    inWindow = b >= m_start[q] && b - m_start[q] < m_size[q];
                if (!inWindow) {
                    api->BlockSelectSet(1, b, 0);
                    changed = true;
                }
            }
        }
    }
    if (m_fs_area) {
        const std::uint32_t L = m_logical_blk_num, R = m_region_num;
        for (std::uint32_t r = 0; r < R; ++r) api->BlockSelectSet(1, S + L + r, 1);
        for (std::uint32_t b = codeEnd; b < S; ++b) {
            dbgprintf("nBlk = %d, m_FS_Start = %d\n", static_cast<int>(b), static_cast<int>(S));
            api->BlockSelectSet(1, b, 0);
        }
        for (std::uint32_t b = S + L + R; b < m_dev_blocks; ++b) {
            dbgprintf("nBlk = %d, m_dev_blocks = %d\n", static_cast<int>(b), static_cast<int>(m_dev_blocks));
            api->BlockSelectSet(1, b, 0);
        }
        changed = true;
    }
    if (changed) api->BlockSelectCommit();
}

void MtkSchemeBase::Initialize()
{
    BBMgr_Qualcomm::Initialize();
    ReadSettings();
    CheckLayout();
    AllocateBuffers();
    SelectBlocks();
}

std::uint32_t MtkSchemeBase::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

std::uint32_t MtkSchemeBase::Phys(int lane, std::uint64_t logical) const
{
    if (!m_block_map[lane] || logical >= m_dev_blocks) return kUnused;
    return m_block_map[lane][logical];
}

void MtkSchemeBase::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const std::uint32_t p = Phys(lane, logical);
        if (p == kUnused) {
            dbgprintf("unused %d blk in %d has called\n", static_cast<int>(logical), lane);
            physical[lane] = m_dev_blocks - 1;
        } else {
            physical[lane] = p;
        }
    }
}

bool MtkSchemeBase::FailLane(int lane, const char* text)
{
    const unsigned bit = 1u << lane;
    if ((m_failed_lanes & bit) || !(ActiveLaneMask() & bit)) return false;
    m_failed_lanes |= bit;
    return ReportLane(lane, text);
}

bool MtkSchemeBase::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_failed_lanes = 0;
    bool noneLeft = false;
    if (m_fs_area) {
        const std::uint64_t S = m_FS_Start, end = S + static_cast<std::uint64_t>(kRegionBlocks) * m_region_num;
        const std::uint32_t allowed = kRegionSlots * m_region_num - m_logical_blk_num;
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
            std::uint32_t n = 0;
            const std::uint32_t listed = ListedInList(lane);
            for (std::uint32_t k = 0; k < listed; ++k) {
                const std::uint32_t b = m_bad_blk_list[lane][k].bad_blk;
                if (b >= S && b < end) ++n;
            }
            if (n <= allowed) continue;
            char text[112];
            std::snprintf(text, sizeof text, "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                          static_cast<int>(n), static_cast<int>(SocketNumChange(lane + 1)), static_cast<int>(allowed));
            if (FailLane(lane, text)) noneLeft = true;
        }
    }
    if (noneLeft) return true;
    return MapBlocks();
}
