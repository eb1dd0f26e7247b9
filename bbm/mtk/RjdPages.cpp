// The table pages of the RJD layouts, built per lane from a copy of the
// image page; all other bytes stay the image's. Values are little-endian;
// T is the lane's block map (FMD 4) or block-table index (FMD 5).
//
//   boot record (block H, page 0), records k = 0..7 of 64 bytes:
//     64k + 50 + 2(m-1)  u16  map[H + m] below Start[1], else 0; m = 1..6
//     64k + 24           u32  XOR with the ex-header's 32 words (mode 1)
//   list header (page 0 of the list block)  0..30 "MTK_FOTA_SUPER_BLOCK_HEADER_V01"
//   space page (page 1 of the list block)
//     4 count | 8 + 12k entries e..e+9 | 128 U-entry (16) | 144 entries e+10..e+13
//     192..267 zero | 268 u32 sum of the 67 words at 0..267
//   list page: 16k + 8 u32 T[Start[e+k]], 16k + 12 tag; 160 u32 count
//   block list (first block of a partition, page p): 4k u32 T[Start + pE + k + 1]
//   ex-header (128 bytes at "Ex-Header Addr"): 32 + 4k T[q0 + k], 72 T[last]
//   pattern page: 64 and 320 u32 region bad blocks + 12
//   mapping table (FMD 5 map block): u16 ordinal at 2 x data index, use
//     counts per group in the table's last 16 bytes
#include <cstring>

#include "MtkSpareArea.h"
#include "MtkTablePage.h"
#include "MtkWindowPage.h"
#include "PageBytes.h"
#include "RjdSchemeBase.h"

using namespace mtkpage;

namespace {
constexpr std::size_t kBootXorAt = 24;

constexpr std::size_t kExEntriesAt = 32, kExLastAt = 72;
constexpr int kExEntries = 10;

enum Case { kNone = 0, kBoot = 1, kList3 = 2, kBlockList3 = 3, kHeader2 = 4, kBlockList2 = 5, kExHeader = 6,
            kHeader1 = 7, kBlockList1 = 8, kMappingTable = 9, kPattern = 10 };
}  // namespace

// The codes are computed from `main`, so its fields must be final before the call. Under FMD 5 no
// value is passed, and the FS page keeps the image's 32-bit word.
void RjdSchemeBase::SetSpareAreaValues(const unsigned char* main, unsigned char* spare, bool fs, std::uint32_t value)
{
    const bool four = m_mainarea_sz_bytes == 2048;
    if (fs)
        mtkspare::FsPage(main, spare, four ? 4 : 1, Fmd5() ? nullptr : &value);
    else
        mtkspare::DataPage(main, spare, four, m_spare_sz_bytes, m_spare_size - 2);
}

void RjdSchemeBase::SetSpareAreaValues_Ver2(const unsigned char* main, unsigned char* spare, bool fs)
{
    mtkspare::Ecc2(main, spare, m_mainarea_sz_bytes == 2048 ? 4 : 1, fs);
}

bool RjdSchemeBase::ULast() const
{
    const int n = static_cast<int>(m_num_code_partitions);
    return n > 0 && (m_dwPartitionAttribute[n - 1] & kAttrUImage);
}

// V306 accepts a second attribute bit in mode 1, and only there.
bool RjdSchemeBase::ListAttribute(int i) const
{
    const std::uint32_t a = m_dwPartitionAttribute[i];
    return (a & kAttrList) || (m_variant == Variant::V306 && Mode() == 1 && (a & kAttrList306));
}

// The list and space pages' limit: partitions from it on get zero entries.
int RjdSchemeBase::Limit() const
{
    const int n = static_cast<int>(m_num_code_partitions);
    if (Mode() != 1) return n;
    // The dropped last partition is not lost: MakeSpacePage stores its first and last block in the
    // middle run instead of in an entry.
    if (m_variant == Variant::V306) return n > 0 && (m_dwPartitionAttribute[n - 1] & kAttrBImage) ? n - 1 : n;
    return ULast() ? n - 1 : n;
}

// The U-image partition that stands inside the list (V306), or -1.
int RjdSchemeBase::UIndexInList() const
{
    return m_U_image_index >= 1 && m_U_image_index < Limit() ? m_U_image_index : -1;
}

void RjdSchemeBase::MakeBootRecordPage(unsigned char* page, int lane)
{
    std::uint32_t x = 0;
    // The records must match the ex-header as it is programmed on this lane. V306 has no finished
    // copy per lane and builds one here; the other variant uses the one BadBlocksReadNotify had
    // made.
    if (Mode() == 1) {
        unsigned char own[kExHeaderBytes];
        const unsigned char* ex = m_ex_header_data[lane];
        if (m_variant == Variant::V306) {
            // Bytes that GetExtBlkData does not set count as 0xFF in the XOR.
            std::memset(own, 0xFF, sizeof own);
            GetExtBlkData(own);
            MakeExHeaderPage(own, lane);
            ex = own;
        }
        for (std::size_t w = 0; w < kExHeaderBytes / 4; ++w) x ^= GetLe32(ex + 4 * w);
    }
    for (std::size_t k = 0; k < kBootRecords; ++k) {
        unsigned char* rec = page + kBootRecordBytes * k;
        for (std::uint32_t m = 1; m <= kBootEntries; ++m) {
            const std::uint64_t L = std::uint64_t{H()} + m;
            // With H = 1 and partition 1 at block 4, m = 1 and 2 give the blocks of L = 2 and 3,
            // and the other four entries are 0.
            PutLe16(rec + kBootEntriesAt + 2 * (m - 1), L < m_dwPartitionStartBlock[1] ? Phys(lane, L) : 0);
        }
        // The image's own word goes into the result, so the page must be a fresh copy: a second
        // pass over the same buffer would cancel the first.
        if (Mode() == 1) PutLe32(rec + kBootXorAt, GetLe32(rec + kBootXorAt) ^ x);
    }
}

void RjdSchemeBase::MakeListHeaderPage(unsigned char* page) { std::memcpy(page, kHeaderText, kHeaderTextBytes); }

void RjdSchemeBase::MakeSpacePage(unsigned char* page, int lane)
{
    const int n = static_cast<int>(m_num_code_partitions), mode = Mode();
    const int e = mode == 1 ? 3 : 2, limit = Limit(), u = m_variant == Variant::V306 ? UIndexInList() : -1;
    // The count covers partitions from e on, unused ones included, less those moved to the middle
    // run. With n = 8 in mode 1 and a U-image last, the Rjd variant counts 8 - 4 = 4, partitions 3
    // to 6.
    int count = n - e;
    if (mode == 1 && m_variant == Variant::Rjd && ULast()) count = n - 4;
    if (mode == 1 && m_variant == Variant::V306) count = limit - 3 - (u >= 0 ? 1 : 0);
    PutLe32(page + kSpaceCountAt, static_cast<std::uint32_t>(count));
    auto firstLast = [&](unsigned char* at, int i) {
        const std::uint32_t s = m_dwPartitionStartBlock[i];
        PutLe32(at, T(lane, s));
        PutLe32(at + 4, T(lane, std::uint64_t{s} + m_dwPartitionSize[i] - 1));
    };
    for (int k = 0; k < 14; ++k) {
        const int i = e + k;
        unsigned char* at = SpaceEntry(page, static_cast<std::size_t>(k));
        // Zeroed before the test below, so that a skipped entry reads as zeros and not as the
        // image's bytes.
        std::memset(at, 0, kSpaceEntryBytes);
        if (i >= limit || i == m_U_image_index || !Used(i)) continue;
        firstLast(at, i);
        const std::uint32_t s = m_dwPartitionStartBlock[i];
        // The third word is the end of the extent. With T = 300, 20 blocks, none bad, and Max Blks
        // 32, the entry is 300, 319, 331; without an extent it repeats the second word.
        PutLe32(at + 8, m_dwPartitionMaxblocks[i] ? T(lane, s) + m_dwPartitionMaxblocks[i] - 1 : GetLe32(at + 4));
    }
    unsigned char* uEntry = page + kSpaceMiddleAt;
    // Pairs that are not written stay 0xFF. The Rjd variant uses the first pair only; V306 puts
    // the U-image there and the last partition's B-image 8 bytes on.
    std::memset(uEntry, 0xFF, 16);
    if (m_variant == Variant::Rjd) {
        if (ULast()) firstLast(uEntry, n - 1);
    } else {
        if (u >= 0) firstLast(uEntry, u);
        if (n > 0 && (m_dwPartitionAttribute[n - 1] & kAttrBImage)) firstLast(uEntry + 8, n - 1);
    }
    // Has to be the last step, as the sum takes in the count, the entries and the middle run.
    CloseSpacePage(page);
}

void RjdSchemeBase::MakeListPage(unsigned char* page, int lane)
{
    const int n = static_cast<int>(m_num_code_partitions), mode = Mode();
    const int e = mode == 3 ? 1 : 2, limit = Limit();
    for (int k = 0; k < kListEntries; ++k) {
        const int i = e + k;
        unsigned char* at = page + kListEntryBytes * k;
        if (i == m_U_image_index) continue;   // V306: the image's entry
        const bool zero = i >= limit || (mode == 1 && k == 0) || !Used(i);
        const std::uint32_t v = zero ? 0 : T(lane, m_dwPartitionStartBlock[i]);
        PutLe32(at + kListValueAt, v);
        const std::uint32_t a = m_dwPartitionAttribute[i];
        // The tag depends on the attributes alone, so an entry with a zero block can carry one.
        // With both bits set the first tag wins; with neither the image's bytes stay.
        if (a & kAttrList)
            std::memcpy(at + kListTagAt, kTagEnfb, 4);
        else if (a & kAttrResb)
            std::memcpy(at + kListTagAt, kTagResb, 4);
        // Entry 0 was written in the first pass, so this replaces its block. If several partitions
        // have the bit, the last one stays.
        if (!zero && (a & kAttrFirst)) PutLe32(page + kListValueAt, v);
    }
    int count = mode == 3 ? n - 1 : n - 2;
    if (mode == 1 && m_variant == Variant::Rjd && ULast()) count = n - 3;
    if (mode == 1 && m_variant == Variant::V306) count = limit - 2 - (UIndexInList() >= 0 ? 1 : 0);
    PutLe32(page + kListCountAt, static_cast<std::uint32_t>(count));
}

// A partition's first block holds the list and is not listed itself. With 2048-byte pages E is
// 512, so page 0 starts with the partition's block 1 and page 1 (lo = 512) with block 513.
// TablePageCase keeps lo within the size, so size - lo cannot wrap.
void RjdSchemeBase::MakeBlockListPage(unsigned char* page, int lane, int partition, std::uint32_t lo)
{
    const std::uint32_t E = m_mainarea_sz_bytes / 4, size = m_dwPartitionSize[partition];
    const std::uint32_t n = size - lo < E ? size - lo : E;
    const std::uint64_t from = std::uint64_t{m_dwPartitionStartBlock[partition]} + lo + 1;
    for (std::uint32_t k = 0; k < n; ++k) PutLe32(page + 4 * k, T(lane, from + k));
}

void RjdSchemeBase::MakeExHeaderPage(unsigned char* buffer, int lane)
{
    // Signed, so that an empty partition 1 at block 0 gives -1 and nothing is written.
    const std::int64_t last = std::int64_t{m_dwPartitionStartBlock[1]} + m_dwPartitionSize[1] - 1;
    const std::int64_t q0 = m_ex_header0 ? m_dwPartitionStartBlock[1] : 0;
    // For partition 1 at block 5 with 4 blocks and a nonzero m_ex_header0, entries 0 to 3 get T[5]
    // to T[8], the other six keep the image's bytes, and offset 72 gets T[8].
    for (int k = 0; k < kExEntries && q0 + k <= last; ++k)
        PutLe32(buffer + kExEntriesAt + 4 * k, T(lane, static_cast<std::uint64_t>(q0 + k)));
    if (last >= 0) PutLe32(buffer + kExLastAt, T(lane, static_cast<std::uint64_t>(last)));
}

// Each lane starts again from the image's bytes, so no values from an earlier scan remain. T must
// be valid by then, which is why BadBlocksReadNotify calls this after mapping.
void RjdSchemeBase::MakeExHeaderCopies()
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        GetExtBlkData(m_ex_header_data[lane]);
        MakeExHeaderPage(m_ex_header_data[lane], lane);
    }
}

// The ex-header's bytes that fall into main-area page `pageIndex` of an
// ex-header block: page a from column c, the rest at the start of a + 1.
void RjdSchemeBase::InsertExHeader(unsigned char* page, int lane, unsigned long pageIndex)
{
    const std::uint32_t main = m_mainarea_sz_bytes, a = m_ex_addr / main, c = m_ex_addr % main;
    // With 2048-byte pages and m_ex_addr = 2000, a is 0, c is 2000, and the 128 bytes split into
    // 48 here and 80 on page 1.
    const std::uint32_t first = c + kExHeaderBytes <= main ? kExHeaderBytes : main - c;
    unsigned char* ex = m_ex_header_data[m_variant == Variant::Rjd ? lane : 0];
    if (m_variant == Variant::V306) {
        // The header is patched in the page being built.
        if (first == kExHeaderBytes) {
            MakeExHeaderPage(page + c, lane);
            return;
        }
        // Only this page's part is read in and written back, and the patched fields come from the
        // lane's map. The two pages therefore do not depend on which is built first, and one
        // buffer can serve all lanes.
        if (pageIndex == a) std::memcpy(ex, page + c, first);
        else std::memcpy(ex + first, page, kExHeaderBytes - first);
        MakeExHeaderPage(ex, lane);
    }
    if (pageIndex == a)
        std::memcpy(page + c, ex, first);
    else
        std::memcpy(page, ex + first, kExHeaderBytes - first);
}

void RjdSchemeBase::MakePatternPage(unsigned char* page, int lane, std::uint32_t region)
{
    PutPatternValues(page, PatternValue(m_BadBlksInRegion[lane][region]));
}

// Only replaced blocks are written; the others keep the image's entry. Records are applied in the
// order they were made, so for a block replaced twice the last one stands.
void RjdSchemeBase::MakeMappingTablePage(unsigned char* page, int lane, unsigned long pageIndex, std::uint32_t region)
{
    const std::uint64_t S = m_logical_remap_blk[region].mapping_table_size;
    const std::uint64_t lo = std::uint64_t{pageIndex} * m_mainarea_sz_bytes, hi = lo + m_mainarea_sz_bytes;
    // Written byte by byte, dropping what lies outside this page or past the table's end, so a
    // value across a page border is completed by the next page. With 2048-byte pages, data index
    // 1024 lands at byte 0 of page 1.
    auto put16 = [&](std::uint64_t o, std::uint32_t v) {
        for (std::uint64_t b = 0; b < 2; ++b)
            if (o + b >= lo && o + b < hi && o + b < S) page[o + b - lo] = static_cast<unsigned char>(v >> (8 * b));
    };
    const ReMap* rec = m_dwReMapIndex[lane];
    for (std::uint32_t k = 0; k < m_remap_count[lane]; ++k) {
        if (rec[k].region != region) continue;
        put16(2ull * rec[k].data_index, rec[k].ordinal);
        // With a table of 4096 bytes, group 3 has its count at 4096 - 16 + 6 = 4086.
        if (S >= 16) put16(S - 16 + 2ull * rec[k].group, rec[k].use_count);
    }
}

// Only a partition's first block matches, since that is where its list stands. The first partition
// considered depends on the mode: 2, 3 or 4 for modes 3, 2 and 1.
int RjdSchemeBase::CodePartitionAt(unsigned long block) const
{
    const int first = Mode() == 3 ? 2 : Mode() == 2 ? 3 : 4;
    for (int i = first; i < static_cast<int>(m_num_code_partitions); ++i)
        if (Used(i) && m_dwPartitionStartBlock[i] == block && ListAttribute(i)) return i;
    return -1;
}

// Decides whether a page is built or stays the image's (kNone). `partition` is meaningful for
// block lists only; `arg` is the first list index for those and the region for pattern and
// mapping-table pages.
int RjdSchemeBase::TablePageCase(unsigned long block, unsigned long page, int& partition, std::uint32_t& arg) const
{
    const int mode = Mode();
    const std::uint32_t E = m_mainarea_sz_bytes / 4;
    auto blockList = [&](int c) {
        partition = CodePartitionAt(block);
        if (partition < 0) return static_cast<int>(kNone);
        const bool page1 = mode == 1 && (m_dwPartitionAttribute[partition] & kAttrListPage1);
        // Page 0 stays the image's when the list starts on page 1; leaving here also keeps page -
        // 1 from wrapping.
        if (page1 && page == 0) return static_cast<int>(kNone);
        const std::uint64_t lo = std::uint64_t{page1 ? page - 1 : page} * E;
        // With E = 512 and 600 blocks, pages 0 and 1 (lo = 0 and 512) are built and page 2 (lo =
        // 1024) is not.
        if (lo > m_dwPartitionSize[partition]) return static_cast<int>(kNone);
        arg = static_cast<std::uint32_t>(lo);
        return c;
    };
    if (block == H() && page == 0) return kBoot;
    if (block < m_FS_Start_L) {
        const std::uint32_t s1 = m_dwPartitionStartBlock[1], s2 = m_dwPartitionStartBlock[2];
        switch (mode) {
        case 3:
            if (block == s1 && page == m_pages_per_blk - 1) return kList3;
            return blockList(kBlockList3);
        case 2:
            if (block == s1 && page < 3) return kHeader2;
            return blockList(kBlockList2);
        case 1: {
            // These blocks are settled here and never reach the block-list test. For m_ex_addr =
            // 2000 and 2048-byte pages, a is 0 and b is 2127 / 2048 = 1, so both pages are built.
            if (block == m_ex_header0 || block == m_ex_header1) {
                const std::uint32_t a = m_ex_addr / m_mainarea_sz_bytes;
                const std::uint32_t b = (m_ex_addr + kExHeaderBytes - 1) / m_mainarea_sz_bytes;
                return page >= a && page <= b ? kExHeader : kNone;
            }
            if (block == s2 && page < 3) return kHeader1;
            return blockList(kBlockList1);
        }
        default: return kNone;
        }
    }
    if (!m_bFSArea) return kNone;
    if (Fmd5()) {
        // Pages of the map block that start behind the table's end stay the image's.
        for (std::uint32_t r = 0; r < m_region_num; ++r)
            if (m_logical_remap_blk[r].log_blk_num == block &&
                std::uint64_t{page} * m_mainarea_sz_bytes < m_logical_remap_blk[r].mapping_table_size) {
                arg = r;
                return kMappingTable;
            }
        return kNone;
    }
    const std::uint64_t q = std::uint64_t{m_FS_Start_L} + m_logical_blk_num;
    // The same place behind the data blocks where MapFsFmd4 maps the pattern blocks, so block - q
    // is the region.
    if (mode != 1 && page == 0 && block >= q && block < q + m_region_num) {
        arg = static_cast<std::uint32_t>(block - q);
        return kPattern;
    }
    return kNone;
}

void RjdSchemeBase::BuildTablePage(int tcase, unsigned long page, int partition, std::uint32_t arg, int lane,
                                   unsigned char* buf)
{
    unsigned char* spare = buf + m_mainarea_sz_bytes;
    // On 16-bit devices the page is turned into byte order for the builders and the codes, and the
    // whole page, spare included, is turned back at the end.
    if (m_dev_word_size == 2) BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 16);
    switch (tcase) {
    case kBoot: MakeBootRecordPage(buf, lane); break;
    case kList3: MakeListPage(buf, lane); break;
    case kHeader2:
    case kHeader1:
        if (page == 0) MakeListHeaderPage(buf);
        else if (page == 1) MakeSpacePage(buf, lane);
        else MakeListPage(buf, lane);
        break;
    case kBlockList3:
    case kBlockList2:
    case kBlockList1: MakeBlockListPage(buf, lane, partition, arg); break;
    case kExHeader: InsertExHeader(buf, lane, page); break;
    case kPattern: MakePatternPage(buf, lane, arg); break;
    case kMappingTable: MakeMappingTablePage(buf, lane, page, arg); break;
    default: break;
    }
    // The spare area comes after the main area because its codes cover the fields just written.
    // `arg` indexes the region counts for a pattern page only; for a block list it is a list
    // index.
    const bool fs = tcase == kPattern || tcase == kMappingTable;
    if (m_ECCVersion == 2)
        SetSpareAreaValues_Ver2(buf, spare, fs);
    else
        SetSpareAreaValues(buf, spare, fs, tcase == kPattern ? PatternValue(m_BadBlksInRegion[lane][arg]) : 0);
    if (m_dev_word_size == 2) BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 16);
}

int RjdSchemeBase::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                               ImagePageInfo& window)
{
    const int rc = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    int partition = -1;
    std::uint32_t arg = 0;
    const int tcase = TablePageCase(block, page, partition, arg);
    if (tcase == kNone) return rc;
    MtkFetchImagePage(m_flashapi_p, data[0], block, page, m_pages_per_blk, m_page_sz_bytes);
    // Kept aside because the first pass of the loop replaces data[0], while later lanes still copy
    // from the image page.
    const unsigned char* image = data[0];
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        unsigned char* buf = m_page_buf[lane];
        // Each lane gets a full fresh copy, spare bytes included. The buffers are reused by the
        // next table page, so the pointers handed out hold only until then.
        std::memcpy(buf, tcase == kPattern ? m_pattern_data : image, m_page_sz_bytes);
        BuildTablePage(tcase, page, partition, arg, lane, buf);
        data[lane] = buf;
    }
    // Set because the lanes now point to different contents; pages of case kNone keep the mode the
    // base class chose.
    mode = DATA_MODE_PER_SOCKET;
    return rc;
}
