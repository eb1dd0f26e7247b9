/*
 * Turns the job's settings and the image's tables into the state that mapping and page building
 * start from: partition arrays, file-system position, regions, lane buffers and block selection.
 * Initialize runs the steps in a fixed order: settings, then partitions, which in mode 1 also
 * place the file system, then range checks, buffers and selection. Later steps index and divide by
 * values the checks have bounded, so none may move ahead of them. Bad input ends the job through
 * RaiseUnit, which does not return. The image readers undo a 16-bit device's byte exchange before
 * handing data on.
 */
#include "RjdSchemeBase.h"

#include <cstdio>
#include <cstring>

#include "PageBytes.h"
#include "SchemeHostMem.h"
#include "ose.h"

namespace {
const char* const kAddressText = "Partition Address exceeds device size.";
constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;

// The FS region descriptor: 32-bit little-endian words, its block table
// from byte 48 on (entry = block << 8 | reserve group).
constexpr std::uint64_t kDescD0 = 0, kDescGroupNum = 4, kDescPhysicalBlkNum = 8, kDescDataBlknum = 12,
                        kDescRvdStart = 20, kDescD7 = 28, kDescTable = 48;

// Settings travel as unsigned long, which is 64 bits wide on some platforms; the members keep the
// low 32 bits.
std::uint32_t Lo32(unsigned long v) { return static_cast<std::uint32_t>(v); }
}  // namespace

// Stores parameters without reading a setting or allocating a buffer; that waits for Initialize.
// The pointer src is kept, not its text, so the string must outlive the object.
RjdSchemeBase::RjdSchemeBase(Variant variant, const char* src, unsigned long dev_blocks, unsigned long img_blocks,
                             unsigned long pages_per_blk, unsigned long blk_bad_max, unsigned long page_size,
                             unsigned long spare_size, FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                             unsigned long die_start_addr, unsigned long die_img_start_addr,
                             unsigned long die_end_addr, unsigned long die_img_end_addr,
                             unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                     dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                     dev_max_img_size, bb_mark_offset),
      m_variant(variant),
      m_src(src)
{
}

RjdSchemeBase::~RjdSchemeBase() { FreeAll(); }

// Covers both FMD layouts and both variants, although one job fills only some of these arrays; the
// others still hold the null they were declared with.
void RjdSchemeBase::FreeAll()
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        SchemeHostFree(m_flashapi_p, m_dwBlockMap[lane]);
        SchemeHostFree(m_flashapi_p, m_dwMapTableIndex[lane]);
        SchemeHostFree(m_flashapi_p, m_page_buf[lane]);
        SchemeHostFree(m_flashapi_p, m_BadBlksInRegion[lane]);
        SchemeHostFree(m_flashapi_p, m_dwReMapIndex[lane]);
        SchemeHostFree(m_flashapi_p, m_ex_header_data[lane]);
    }
    SchemeHostFree(m_flashapi_p, m_pattern_data);
    SchemeHostFree(m_flashapi_p, m_logical_remap_blk);
    SchemeHostFree(m_flashapi_p, m_region_entries);
}

// Image values are little-endian; a 16-bit device's image has each 16-bit
// unit's bytes exchanged first.
std::uint32_t RjdSchemeBase::ImageWord(std::uint64_t offset)
{
    unsigned char raw[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // ImageDataGet takes the address of the pointer and may aim it at a buffer of its own, so the
    // bytes are copied back whenever dst has moved. The other image reads here follow the same
    // pattern.
    unsigned char* dst = raw;
    if (m_flashapi_p->ImageDataGet(offset, &dst, 4) < 4) {
        char text[96];
        std::snprintf(text, sizeof text, "Image Error: no image data at offset 0x%llx.",
                      static_cast<unsigned long long>(offset));
        RaiseUnit(553, __LINE__, text);
    }
    if (dst != raw) std::memcpy(raw, dst, 4);
    // With 16-bit units, the stored bytes 02 01 04 03 become 01 02 03 04, which reads as
    // 0x04030201.
    if (m_dev_word_size == 2) BBMgr_SwapEndian(raw, 4, nullptr, 16);
    return GetLe32(raw);
}

// Entry i of the block table: a main-data offset, spare bytes of the pages
// before it skipped.
std::uint32_t RjdSchemeBase::GetBlkDataInFile(std::uint32_t i)
{
    // The 4 skips the count word in front of the entries. With 2048 main and 64 spare bytes and a
    // table offset of 0, entry 511 has u = 4 + 2044 = 2048, the start of page 1, so it is read at
    // 2048 + 64 = 2112.
    const std::uint64_t u = std::uint64_t{m_MapTableOffset} + 4 + 4 * std::uint64_t{i};
    return ImageWord(u + (u / m_mainarea_sz_bytes) * m_spare_sz_bytes);
}

// Fetches the 128 ex-header bytes from block m_ex_header0, where m_ex_addr counts main-data bytes
// within the block. The bytes may run over into the next page; two reads are enough because
// CheckLayout demands at least 512 main bytes per page.
void RjdSchemeBase::GetExtBlkData(unsigned char* buffer)
{
    const std::uint32_t page = m_ex_addr / m_mainarea_sz_bytes, column = m_ex_addr % m_mainarea_sz_bytes;
    const std::uint64_t at = std::uint64_t{m_ex_header0} * m_pages_per_blk * m_page_sz_bytes +
                             std::uint64_t{page} * m_page_sz_bytes + column;
    // Bytes that still fit in the first page. With 2048 main bytes and m_ex_addr 2000 the column
    // is 2000, so 48 bytes come from this page and 80 from the next.
    const std::uint32_t first =
        column + kExHeaderBytes <= m_mainarea_sz_bytes ? kExHeaderBytes : m_mainarea_sz_bytes - column;
    unsigned char* dst = buffer;
    std::uint32_t got = static_cast<std::uint32_t>(m_flashapi_p->ImageDataGet(at, &dst, first));
    if (dst != buffer) std::memcpy(buffer, dst, first);
    if (first < kExHeaderBytes) {
        dst = buffer + first;
        // Going back to the page start and adding a full page steps over the spare area, which
        // must not end up in the header.
        const std::uint64_t next = at - column + m_page_sz_bytes;
        got += static_cast<std::uint32_t>(m_flashapi_p->ImageDataGet(next, &dst, kExHeaderBytes - first));
        if (dst != buffer + first) std::memcpy(buffer + first, dst, kExHeaderBytes - first);
    }
    if (got < kExHeaderBytes) RaiseUnit(553, __LINE__, "Image Error: the ex-header lies outside the image.");
    if (m_dev_word_size == 2) BBMgr_SwapEndian(buffer, kExHeaderBytes, nullptr, 16);
}

void RjdSchemeBase::ReadSettings()
{
    FlashProgAPI* api = m_flashapi_p;
    unsigned long v = 0;
    // The member's present value is the default: it is loaded into v first and overwritten only
    // when the setting exists.
    auto get = [&](const char* name, std::uint32_t& member) {
        v = member;
        if (api->SettingValueGet(name, &v)) member = Lo32(v);
    };
    get("FMD Version", m_FMDVersion);
    get("ECC Version", m_ECCVersion);
    get("Feature set", m_Feature);
    get("Map Table Offset", m_MapTableOffset);
    m_bFSArea = 0;
    // Without a file system the start equals the device's block count, so the gap after the last
    // code partition reaches the device end in SelectBlocks.
    m_FS_Start_L = m_dev_blocks;
    m_logical_blk_num = 0;
    m_region_num = 0;
    // Mode 1 takes the file-system start from the partition attributes in ReadPartitions, so the
    // file-system settings below are not read for it.
    if (Mode() == 1) {
        std::uint32_t ex = std::uint32_t{m_ex_header1} << 16 | m_ex_header0;
        get("Ex-Header Block", ex);
        // One setting carries two block numbers: 0x00050004 gives m_ex_header0 = 4 and
        // m_ex_header1 = 5.
        m_ex_header0 = static_cast<std::uint16_t>(ex);
        m_ex_header1 = static_cast<std::uint16_t>(ex >> 16);
        get("Ex-Header Addr", m_ex_addr);
        return;
    }
    // The preset tells a missing setting from a real start block; an explicit 0xFFFFFFFF likewise
    // means no file system.
    std::uint32_t fs = kAllOnes;
    get("FielSystem Start Block", fs);
    if (fs == kAllOnes) return;
    m_bFSArea = 1;
    m_FS_Start_L = fs;
    // The first word of the block table is its entry count, taken here as the number of logical
    // file-system blocks.
    m_logical_blk_num = ImageWord(m_MapTableOffset);
    get("FielSystem Start Physical Block", m_FS_Start_P);
    get("FileSystem Physical number of Blocks", m_FS_PhysBlocks);
    // A region is 256 physical blocks, so 1024 blocks give 4 regions and 1000 give 3, the
    // remainder being dropped. The check keeps the count within the 16-bit member. Under FMD 5,
    // ScanRegions replaces this count with the one it finds in the image.
    if ((m_FS_PhysBlocks >> 8) > 0xFFFFu) RaiseUnit(553, __LINE__, "Unexpected setting for FileSystem Physical number of Blocks");
    m_region_num = static_cast<std::uint16_t>(m_FS_PhysBlocks >> 8);
}

void RjdSchemeBase::ReadPartitions()
{
    // The preset is 0 on a first run, so a missing setting ends in the error below.
    unsigned long v = m_partitions;
    m_flashapi_p->SettingValueGet("Max Partitions", &v);
    if (v == 0) RaiseUnit(553, __LINE__, "Image Error: Number of Partitions set to 0.");
    // The partition arrays hold sixteen.
    if (v > kPartitions) RaiseUnit(553, __LINE__, "Unexpected setting for Max Partitions");
    m_partitions = Lo32(v);
    m_num_code_partitions = m_partitions;
    bool fsFound = false;
    const char* const fields[] = {"Start", "Size", "Attribute", "Max Blks"};
    std::uint32_t* const arrays[] = {m_dwPartitionStartBlock, m_dwPartitionSize, m_dwPartitionAttribute,
                                     m_dwPartitionMaxblocks};
    for (std::uint32_t i = 0; i < m_partitions; ++i) {
        for (int f = 0; f < 4; ++f) {
            char name[48];
            std::snprintf(name, sizeof name, "MTK Partition %d %s", static_cast<int>(i), fields[f]);
            // A missing field keeps the array's value, 0 at first. Since only a Start of
            // 0xFFFFFFFF marks a partition as unused, a slot without a Start setting counts as
            // used at block 0.
            v = arrays[f][i];
            if (m_flashapi_p->SettingValueGet(name, &v)) arrays[f][i] = Lo32(v);
        }
        if (m_dwPartitionStartBlock[i] > m_dev_blocks && Used(static_cast<int>(i))) RaiseUnit(553, __LINE__, kAddressText);
        // In mode 1 the first partition with the file-system bit ends the code partitions. With
        // five partitions and the bit on number 3, numbers 0 to 2 are code, and ScanRegions takes
        // 3 and 4 as file-system ranges.
        if (Mode() == 1 && !fsFound && (m_dwPartitionAttribute[i] & kAttrFs)) {
            fsFound = true;
            m_num_code_partitions = i;
            m_bFSArea = 1;
        }
    }
    if (Mode() == 1 && m_bFSArea) m_FS_Start_L = m_dwPartitionStartBlock[m_num_code_partitions];
}

// Ranges that would index the maps, the image or the device past their
// ends end the job before anything is programmed.
void RjdSchemeBase::CheckLayout()
{
    if (m_mainarea_sz_bytes < 512 || m_spare_sz_bytes < (m_mainarea_sz_bytes == 2048 ? 64u : 16u))
        RaiseUnit(552, __LINE__, "Not defined spare area.");
    // H() is the start of partition 0. If that were unused, the header range would cover the whole
    // device and SelectBlocks would switch off every block.
    if (!Used(0)) RaiseUnit(553, __LINE__, kAddressText);
    for (int i = 0; i < static_cast<int>(m_partitions); ++i) {
        if (!Used(i)) continue;
        // The sum needs 64 bits: start 16 with size 0xFFFFFFFF would wrap to 15 in 32 bits and
        // pass the check.
        const std::uint64_t end = std::uint64_t{m_dwPartitionStartBlock[i]} + m_dwPartitionSize[i];
        if (end > m_dev_blocks) RaiseUnit(553, __LINE__, kAddressText);
        // A block list names the blocks up to Start + Size.
        if (i < static_cast<int>(m_num_code_partitions) && ListAttribute(i) && end >= m_dev_blocks)
            RaiseUnit(553, __LINE__, kAddressText);
        // A code partition's start indexes the maps.
        if (i < static_cast<int>(m_num_code_partitions) && m_dwPartitionStartBlock[i] >= m_dev_blocks)
            RaiseUnit(553, __LINE__, kAddressText);
    }
    if (m_bFSArea && m_FS_Start_L >= m_dev_blocks) RaiseUnit(553, __LINE__, "Unexpected setting for FielSystem Start Block");
    // The pattern page is the image page before the block table.
    if (!Fmd5() && m_bFSArea && Mode() != 1 && m_MapTableOffset < m_page_sz_bytes)
        RaiseUnit(553, __LINE__, "Unexpected setting for Map Table Offset");
    if (m_bFSArea && Mode() != 1) {
        if (std::uint64_t{m_FS_Start_P} + std::uint64_t{kRegionBlocks} * m_region_num > m_dev_blocks)
            RaiseUnit(553, __LINE__, "Unexpected setting for FielSystem Start Physical Block");
        if (!Fmd5()) {
            // q is the logical number of the first pattern block, directly after the file-system
            // blocks. Each region uses one such block, so q plus the region count must still fit
            // the device.
            const std::uint64_t q = std::uint64_t{m_FS_Start_L} + m_logical_blk_num;
            if (q + m_region_num > m_dev_blocks) RaiseUnit(553, __LINE__, "Unexpected setting for FielSystem Start Block");
            const std::uint64_t tableEnd = std::uint64_t{m_MapTableOffset} + 4 + 4ull * m_logical_blk_num;
            if (tableEnd > std::uint64_t{m_img_blocks} * m_pages_per_blk * m_page_sz_bytes)
                RaiseUnit(553, __LINE__, "Image Error: the FS map table runs past the image.");
            // Of a region's 256 blocks 244 are slots, so 4 regions take at most 976 file-system
            // blocks.
            if (m_logical_blk_num > std::uint64_t{kRegionSlots} * m_region_num)
                RaiseUnit(553, __LINE__, "File system blocks exceed the capacity of its regions.");
        }
    }
    if (Mode() == 1) {
        // The ex-header must end within its block's main data, which also keeps the second read of
        // GetExtBlkData inside that block. With 64 pages of 2048 bytes the highest address
        // accepted is 131072 - 128 = 130944.
        const std::uint64_t blockMain = std::uint64_t{m_pages_per_blk} * m_mainarea_sz_bytes;
        if (m_ex_header0 >= m_dev_blocks || m_ex_header1 >= m_dev_blocks)
            RaiseUnit(553, __LINE__, "Unexpected setting for Ex-Header Block");
        if (std::uint64_t{m_ex_addr} + kExHeaderBytes > blockMain) RaiseUnit(553, __LINE__, "Unexpected setting for Ex-Header Addr");
    }
}

// Buffers that already exist are kept when Initialize runs again. The 0xFF fill makes every fresh
// map entry 0xFFFFFFFF. The table index maps exist under FMD 5 only.
void RjdSchemeBase::Allocate()
{
    const std::size_t mapBytes = std::size_t{m_dev_blocks} * sizeof(std::uint32_t);
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!m_dwBlockMap[lane])
            m_dwBlockMap[lane] = SchemeHostAllocFilled<std::uint32_t>(m_flashapi_p, mapBytes, 0xFF, m_src, __LINE__);
        if (!m_page_buf[lane])
            m_page_buf[lane] = SchemeHostAllocFilled<unsigned char>(m_flashapi_p, m_page_sz_bytes, 0xFF, m_src, __LINE__);
        if (Fmd5() && !m_dwMapTableIndex[lane])
            m_dwMapTableIndex[lane] = SchemeHostAllocFilled<std::uint32_t>(m_flashapi_p, mapBytes, 0xFF, m_src, __LINE__);
    }
    if (Fmd5()) {
        m_block_table_count = ImageWord(m_MapTableOffset);
        // The code partitions' searches end at the table's last entry,
        // which must lie inside the image.
        const std::uint64_t u = std::uint64_t{m_MapTableOffset} + 4 * std::uint64_t{m_block_table_count};
        // u is the main-data offset of the last entry, number count - 1: the count word's 4 bytes
        // plus 4 * (count - 1) make 4 * count. The spare bytes are added as in GetBlkDataInFile.
        const std::uint64_t at = u + (u / m_mainarea_sz_bytes) * m_spare_sz_bytes;
        if (m_block_table_count && at + 4 > std::uint64_t{m_img_blocks} * m_pages_per_blk * m_page_sz_bytes)
            RaiseUnit(553, __LINE__, "Image Error: the block table runs past the image.");
    }
    if (!Fmd5() && m_bFSArea && Mode() != 1) {
        if (!m_pattern_data)
            m_pattern_data = SchemeHostAllocFilled<unsigned char>(m_flashapi_p, m_page_sz_bytes, 0xFF, m_src, __LINE__);
        unsigned char* dst = m_pattern_data;
        // CheckLayout has refused offsets below one page under this same condition, so the
        // subtraction cannot wrap.
        const unsigned long got =
            m_flashapi_p->ImageDataGet(m_MapTableOffset - m_page_sz_bytes, &dst, m_page_sz_bytes);
        if (got < m_page_sz_bytes) RaiseUnit(553, __LINE__, "Unexpected setting for Map Table Offset");
        if (dst != m_pattern_data) std::memcpy(m_pattern_data, dst, m_page_sz_bytes);
    }
}

// Tells the programmer which logical blocks to leave out (last argument 0) or include (1). Header
// blocks come first, then the file system, then the code partitions and the gaps behind them.
void RjdSchemeBase::SelectBlocks()
{
    FlashProgAPI* api = m_flashapi_p;
    for (std::uint32_t b = 0; b < H() && b < m_dev_blocks; ++b) api->BlockSelectSet(1, b, 0);
    api->BlockSelectCommit();
    if (m_bFSArea) {
        if (Fmd5()) {
            ScanRegions();
        } else {
            // With file-system start 200, 500 blocks and 4 regions, q is 700: blocks 700 to 703
            // are switched on and those from 704 to the device end off. Under FMD 4 in mode 1 both
            // counts stay 0, so everything from the file-system start on is switched off.
            const std::uint32_t q = m_FS_Start_L + m_logical_blk_num;
            for (std::uint32_t r = 0; r < m_region_num; ++r) api->BlockSelectSet(1, q + r, 1);
            api->BlockSelectCommit();
            for (std::uint32_t b = q + m_region_num; b < m_dev_blocks; ++b) api->BlockSelectSet(1, b, 0);
            api->BlockSelectCommit();
        }
        // At least one element is requested even when there are no regions, as in mode 1 under FMD
        // 4.
        const std::size_t regions = m_region_num ? m_region_num : 1;
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
            if (Fmd5()) {
                SchemeHostFree(m_flashapi_p, m_dwReMapIndex[lane]);
                m_dwReMapIndex[lane] = SchemeHostAllocFilled<ReMap>(
                    m_flashapi_p, (m_blk_bad_max + 1) * sizeof(ReMap), 0xFF, m_src, __LINE__);
            } else {
                SchemeHostFree(m_flashapi_p, m_BadBlksInRegion[lane]);
                m_BadBlksInRegion[lane] = SchemeHostAllocFilled<std::uint32_t>(
                    m_flashapi_p, regions * sizeof(std::uint32_t), 0, m_src, __LINE__);
            }
        }
    }
    for (int i = 0; i < static_cast<int>(m_num_code_partitions); ++i) {
        if (!Used(i)) continue;
        const std::uint32_t start = m_dwPartitionStartBlock[i];
        // Without a code layout (mode 0) no code block is mapped: none is
        // programmed either.
        const std::uint32_t from = Mode() == 0 ? (i == 0 ? H() : start) : start + m_dwPartitionSize[i];
        // The gap ends at the next used partition, or at the file-system start if none follows.
        // With partition 0 at block 2, size 10, and the next at 20, blocks 12 to 19 are switched
        // off; in mode 0 it is 2 to 19.
        std::uint32_t to = m_FS_Start_L;
        for (int n = i + 1; n < static_cast<int>(m_num_code_partitions); ++n)
            if (Used(n)) {
                to = m_dwPartitionStartBlock[n];
                break;
            }
        if (Mode() != 0 && start < m_dev_blocks) api->BlockSelectSet(1, start, 1);
        for (std::uint32_t b = from; b < to && b < m_dev_blocks; ++b) api->BlockSelectSet(1, b, 0);
        api->BlockSelectCommit();
    }
}

// Walks the FMD 5 descriptors in the image, checks them, selects their blocks and fills
// m_logical_remap_blk and m_region_entries.
void RjdSchemeBase::ScanRegions()
{
    FlashProgAPI* api = m_flashapi_p;
    const std::uint64_t blockBytes = std::uint64_t{m_pages_per_blk} * m_page_sz_bytes;
    struct Disk {
        std::uint32_t start, size;
    } disks[kPartitions];
    int nDisks = 0;
    if (Mode() == 1) {
        for (std::uint32_t i = m_num_code_partitions; i < m_partitions; ++i)
            if (Used(static_cast<int>(i))) disks[nDisks++] = {m_dwPartitionStartBlock[i], m_dwPartitionSize[i]};
    } else {
        disks[nDisks++] = {m_FS_Start_L, m_logical_blk_num};
    }
    auto refuse = [&](const char* what) {
        char text[96];
        std::snprintf(text, sizeof text, "Image Error: FS region descriptor %s.", what);
        RaiseUnit(553, __LINE__, text);
    };
    // Two passes: count the regions and their table entries, then keep them.
    std::uint32_t regions = 0;
    std::uint64_t entries = 0;
    // The first pass makes the checks, and the second reads the same words again relying on them.
    // A new descriptor check therefore belongs in pass 0, before anything is stored.
    for (int pass = 0; pass < 2; ++pass) {
        std::uint32_t region = 0, entry = 0;
        for (int d = 0; d < nDisks; ++d) {
            for (std::uint64_t r = 0; r < disks[d].size;) {
                const std::uint64_t at = (disks[d].start + r) * blockBytes;
                const std::uint32_t d0 = ImageWord(at + kDescD0), groups = ImageWord(at + kDescGroupNum);
                const std::uint32_t pbn = ImageWord(at + kDescPhysicalBlkNum), dbn = ImageWord(at + kDescDataBlknum);
                const std::uint32_t rvd = ImageWord(at + kDescRvdStart), d7 = ImageWord(at + kDescD7);
                // d0 counts the blocks ahead of the map block. In a range starting at block 300
                // with d0 = 1 and dbn = 200, the descriptor is in block 300, the map block is 301
                // and the data blocks are 302 to 501.
                const std::uint64_t map = disks[d].start + r + d0;
                if (pass == 0) {
                    if (groups == 0 || groups > kMaxGroups) refuse("with a reserve group count not from 1 to 8");
                    if (dbn > pbn || rvd > pbn || pbn == 0) refuse("with more data or reserve blocks than entries");
                    if (map + dbn >= m_dev_blocks) refuse("past the device");
                    // A d0 of 0 leaves no block ahead of the map block; the table is then measured
                    // against the one block holding the descriptor.
                    if (kDescTable + 4ull * pbn > std::uint64_t{d0 ? d0 : 1} * blockBytes)
                        refuse("whose block table leaves its blocks");
                    for (std::uint32_t j = 0; j < pbn; ++j) {
                        const std::uint32_t e = ImageWord(at + kDescTable + 4ull * j);
                        // An entry of 0x00012C02 means block 300 in reserve group 2; the group
                        // must be below the descriptor's group count.
                        if ((e >> 8) >= m_dev_blocks || (e & 0xFFu) >= groups) refuse("with an entry past the device or its groups");
                    }
                    // The limit keeps region numbers within the 8-bit region field of ReMap.
                    if (++regions > kMaxRegions) refuse("list with more than 255 regions");
                    entries += pbn;
                    for (std::uint64_t b = disks[d].start + r; b < map && b < m_dev_blocks; ++b) api->BlockSelectSet(1, b, 0);
                    api->BlockSelectCommit();
                    api->BlockSelectSet(1, static_cast<unsigned long>(map), 1);
                    api->BlockSelectCommit();
                } else {
                    Region& g = m_logical_remap_blk[region];
                    // The values follow the declaration order of Region. The last is where this
                    // region's table begins in the shared array: after a first region of 210
                    // entries, the second gets 210.
                    g = {static_cast<std::uint32_t>(map), d7, groups, pbn, dbn, rvd, entry};
                    for (std::uint32_t j = 0; j < pbn; ++j) m_region_entries[entry + j] = ImageWord(at + kDescTable + 4ull * j);
                    entry += pbn;
                    ++region;
                }
                // Steps over the leading blocks, the map block and the data blocks: 1 + 200 + 1 =
                // 202 in the case above. The added 1 guarantees progress even when both counts are
                // 0.
                r += std::uint64_t{d0} + dbn + 1;
            }
        }
        if (pass == 1) {
            // Blocks of the FS area outside every region's map and data
            // blocks have no place: programmed, they would all land on the
            // translation's last block.
            for (std::uint64_t b = m_FS_Start_L; b < m_dev_blocks; ++b) {
                bool inRegion = false;
                for (std::uint32_t k = 0; k < regions && !inRegion; ++k) {
                    const Region& g = m_logical_remap_blk[k];
                    // Both ends are inclusive: the map block itself up to the last data block.
                    inRegion = b >= g.log_blk_num && b <= std::uint64_t{g.log_blk_num} + g.data_blk_num;
                }
                if (!inRegion) api->BlockSelectSet(1, static_cast<unsigned long>(b), 0);
            }
            api->BlockSelectCommit();
        }
        if (pass == 0) {
            // The totals are known only after pass 0, so the arrays are replaced here, between the
            // passes, and pass 1 can fill them without a bounds test. The region count is at most
            // 255 and fits its 16-bit member.
            SchemeHostFree(m_flashapi_p, m_logical_remap_blk);
            SchemeHostFree(m_flashapi_p, m_region_entries);
            m_region_num = static_cast<std::uint16_t>(regions);
            m_logical_remap_blk =
                SchemeHostAllocFilled<Region>(api, (regions ? regions : 1) * sizeof(Region), 0xFF, m_src, __LINE__);
            m_region_entries = SchemeHostAllocFilled<std::uint32_t>(
                api, static_cast<std::size_t>(entries ? entries : 1) * sizeof(std::uint32_t), 0xFF, m_src, __LINE__);
        }
    }
}

void RjdSchemeBase::Initialize()
{
    BBMgr_Qualcomm::Initialize();
    dbgprintf("%s::Initialize()\n", m_variant == Variant::Rjd ? "BBMgr_MTK_RJD" : "BBMgr_MTK_RJD_V306");
    ReadSettings();
    ReadPartitions();
    CheckLayout();
    Allocate();
    SelectBlocks();
    // The image-order rules and the ex-header buffers below concern mode 1 alone.
    if (Mode() != 1) return;
    const int n = static_cast<int>(m_num_code_partitions);
    const bool bLast = n > 0 && (m_dwPartitionAttribute[n - 1] & kAttrBImage);
    m_U_image_index = -1;
    // The last code partition is left out because it may be a U-image or a B-image. An earlier
    // U-image is accepted only for V306 with a B-image last: with four partitions, U at 2 and B at
    // 3, m_U_image_index becomes 2. For Rjd the same layout ends the job. Otherwise the index
    // stays -1.
    for (int i = 0; i + 1 < n; ++i) {
        const std::uint32_t a = m_dwPartitionAttribute[i];
        if (m_variant == Variant::V306 && (a & kAttrBImage)) RaiseUnit(553, __LINE__, "B-Image is not the last code image");
        if (!(a & kAttrUImage)) continue;
        if (m_variant == Variant::V306 && bLast)
            m_U_image_index = i;
        else
            RaiseUnit(553, __LINE__, "U-Image is not the last code image");
    }
    const int copies = m_variant == Variant::Rjd ? MAX_SOCKET_NUM : 1;
    for (int lane = 0; lane < copies; ++lane) {
        if (!m_ex_header_data[lane])
            m_ex_header_data[lane] = SchemeHostAllocFilled<unsigned char>(m_flashapi_p, kExHeaderBytes, 0, m_src, __LINE__);
        // Refilled on each run, since a buffer kept from an earlier one may hold old contents. The
        // fill differs by variant, so the zeroes from the allocation do not stay for V306.
        std::memset(m_ex_header_data[lane], m_variant == Variant::Rjd ? 0x00 : 0xFF, kExHeaderBytes);
    }
}
