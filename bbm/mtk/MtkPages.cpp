// The pages the MTK schemes build per socket lane, each from a copy of the
// image page (main and spare area), and their spare areas. Values are
// little-endian.
//
//   boot page (block 0, page 0)
//     64r + 50 + 2(j-1)   u16  phys(j) for j < Size[0], else 0; r = 0..7, j = 1..6
//   partition list (block Start[1], last page)
//     16(j-1) + 8         u32  phys(Start[j]) for j < m_Codepart_num, else 0; j = 1..10
//     16(j-1) + 12        tag  "ENFB" (FDM 4.5 by MRFlag: 1 "ENFB", 2 "RESB"), else the image's
//     160                 u16  m_Codepart_num - 1 (FDM 4.5: u32)
//   block table (block Start[i], page p, E = main words / 4 entries a page)
//     4n                  u32  phys(Start[i] + 1 + E p + n) while E p + n < Size[i]
//   pattern page (block S + L + r, page 0)
//     64, 320             u32  bad blocks of region r + 12
//   FDM 4.5 header form, block Start[1]:
//     page 0   0 ... 30   "MTK_FOTA_SUPER_BLOCK_HEADER_V01" (no spare code)
//     page 1   4          u32  m_Codepart_num - 2
//              8 + 12(j-2), j = 2..11; 144 + 12(j-12), j = 12..15: entry j
//                         (u32 first, last, window end) or 12 zero bytes
//              128 ... 143 0xFF; 192 ... 267 0x00
//              268        u32  sum of the 67 words at 0 ... 267
//     page 2   16(j-2) + 8 u32 phys(Start[j]) or 0; 16(j-2) + 12 tag; j = 2..11
//              160        u32  m_Codepart_num - 2
#include <cstring>

#include "MtkSchemeBase.h"
#include "MtkSpareArea.h"
#include "MtkTablePage.h"
#include "MtkWindowPage.h"
#include "PageBytes.h"
#include "ose.h"

using namespace mtkpage;

void MtkSchemeBase::SetSpareAreaValues(const unsigned char* page, unsigned char* spare, bool pattern_page, int value)
{
    const bool large = m_page_size == 2048;
    if (pattern_page) {
        const auto v = static_cast<std::uint32_t>(value);
        mtkspare::FsPage(page, spare, large ? 2 : 1, &v);
    } else {
        mtkspare::DataPage(page, spare, large, m_spare_sz_bytes, m_spare_size - 2);
    }
}

void MtkSchemeBase::SetSpareAreaValues_Ver2(const unsigned char* page, unsigned char* spare, bool pattern_page, int)
{
    mtkspare::Ecc2(page, spare, m_page_size == 2048 ? (pattern_page ? 2 : 4) : 1, pattern_page);
}

void MtkSchemeBase::Spare(unsigned char* page, bool pattern, std::uint32_t value)
{
    unsigned char* spare = page + m_mainarea_sz_bytes;
    if (m_form == Form::Fdm45 && m_ecc_version == 2)
        SetSpareAreaValues_Ver2(page, spare, pattern, static_cast<int>(value));
    else
        SetSpareAreaValues(page, spare, pattern, static_cast<int>(value));
}

void MtkSchemeBase::BuildBootPage(int lane, unsigned char* page)
{
    for (std::size_t r = 0; r < kBootRecords; ++r)
        for (std::uint32_t j = 1; j <= kBootEntries; ++j)
            PutLe16(page + kBootRecordBytes * r + kBootEntriesAt + 2 * (j - 1), j < m_size[0] ? Phys(lane, j) : 0);
}

namespace {
const unsigned char* Tag(bool fdm, std::uint32_t flag)
{
    if (flag == 1) return kTagEnfb;
    if (fdm && flag == 2) return kTagResb;
    return nullptr;   // the image's bytes stay
}
}  // namespace

void MtkSchemeBase::BuildPartitionList(int lane, unsigned char* page)
{
    const bool fdm = m_form == Form::Fdm45;
    for (int j = 1; j <= kListEntries; ++j) {
        unsigned char* e = page + kListEntryBytes * static_cast<std::size_t>(j - 1);
        PutLe32(e + kListValueAt, static_cast<std::uint32_t>(j) < m_Codepart_num ? Phys(lane, m_start[j]) : 0);
        if (const unsigned char* tag = Tag(fdm, m_mflag[j])) std::memcpy(e + kListTagAt, tag, 4);
    }
    if (fdm)
        PutLe32(page + kListCountAt, m_Codepart_num - 1);
    else
        PutLe16(page + kListCountAt, m_Codepart_num - 1);
}

int MtkSchemeBase::BlockTablePartition(unsigned long block) const
{
    // The file-transfer form lets a later partition of the same start win;
    // FDM 4.5 stops at the first.
    int found = -1;
    for (std::uint32_t i = 0; i < m_Codepart_num; ++i) {
        if (m_start[i] != block || m_code_flag[i] != 1 || m_mflag[i] != 1) continue;
        found = static_cast<int>(i);
        if (m_form == Form::Fdm45) break;
    }
    return found;
}

void MtkSchemeBase::BuildBlockTable(int lane, unsigned char* page, int partition, unsigned long pageIndex)
{
    const std::uint64_t perPage = m_page_size / 4;
    const std::uint64_t lo = perPage * pageIndex;
    const std::uint32_t size = m_size[partition];
    const std::uint64_t hi = lo + perPage < size ? lo + perPage : size;
    for (std::uint64_t e = lo; e < hi; ++e)
        PutLe32(page + 4 * (e - lo), Phys(lane, std::uint64_t{m_start[partition]} + 1 + e));
}

void MtkSchemeBase::BuildPatternPage(int lane, unsigned char* page, std::uint32_t region)
{
    PutPatternValues(page, PatternValue(m_BadBlksInRegion[lane][region]));
}

void MtkSchemeBase::BuildHeaderInfo(int lane, unsigned char* page)
{
    PutLe32(page + kSpaceCountAt, m_Codepart_num - 2);
    for (int j = 2; j < kPartitions; ++j) {
        unsigned char* e = SpaceEntry(page, static_cast<std::size_t>(j - 2));
        if (static_cast<std::uint32_t>(j) >= m_Codepart_num) {
            std::memset(e, 0, kSpaceEntryBytes);
            continue;
        }
        const std::uint32_t first = Phys(lane, m_start[j]);
        const std::uint32_t last = Phys(lane, std::uint64_t{m_start[j]} + m_size[j] - 1);
        PutLe32(e, first);
        PutLe32(e + 4, last);
        PutLe32(e + 8, m_max_blocks[j] ? first + m_max_blocks[j] - 1 : last);
    }
    std::memset(page + kSpaceMiddleAt, 0xFF, kSpaceLaterAt - kSpaceMiddleAt);
    CloseSpacePage(page);
}

void MtkSchemeBase::BuildHeaderList(int lane, unsigned char* page)
{
    for (int j = 2; j <= 11; ++j) {
        unsigned char* e = page + kListEntryBytes * static_cast<std::size_t>(j - 2);
        PutLe32(e + kListValueAt, static_cast<std::uint32_t>(j) < m_Codepart_num ? Phys(lane, m_start[j]) : 0);
        if (const unsigned char* tag = Tag(true, m_mflag[j])) std::memcpy(e + kListTagAt, tag, 4);
    }
    PutLe32(page + kListCountAt, m_Codepart_num - 2);
}

int MtkSchemeBase::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                               ImagePageInfo& window)
{
    const int rc = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const unsigned char* image = data[0];

    enum class Kind { Image, Boot, List, Table, Pattern, Header, Info, HeaderList } kind = Kind::Image;
    int partition = -1;
    std::uint32_t region = 0;
    const bool headerPage = !ListPageForm() && block == m_start[1] && page < 3;
    if (block == 0 && page == 0) {
        kind = Kind::Boot;
    } else if (block < m_FS_Start) {
        if (headerPage)
            kind = page == 0 ? Kind::Header : page == 1 ? Kind::Info : Kind::HeaderList;
        else if (ListPageForm() && block == m_start[1] && page == m_pages_per_blk - 1)
            kind = Kind::List;
        else if ((partition = BlockTablePartition(block)) >= 0 &&
                 std::uint64_t{m_page_size / 4} * page <= m_size[partition])
            kind = Kind::Table;   // past its entries the page is the image's
    } else if (m_fs_area && page == 0 && block - m_FS_Start >= m_logical_blk_num &&
               block - m_FS_Start - m_logical_blk_num < m_region_num) {
        kind = Kind::Pattern;
        region = static_cast<std::uint32_t>(block - m_FS_Start - m_logical_blk_num);
    }
    if (kind == Kind::Image) return rc;
    MtkFetchImagePage(m_flashapi_p, data[0], block, page, m_pages_per_blk, m_page_sz_bytes);

    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        unsigned char* buf = m_page_buf[lane];
        std::memcpy(buf, image, m_page_sz_bytes);
        switch (kind) {
        case Kind::Boot: BuildBootPage(lane, buf); break;
        case Kind::List: BuildPartitionList(lane, buf); break;
        case Kind::Table: BuildBlockTable(lane, buf, partition, page); break;
        case Kind::Pattern: BuildPatternPage(lane, buf, region); break;
        case Kind::Header: std::memcpy(buf, kHeaderText, kHeaderTextBytes); break;
        case Kind::Info: BuildHeaderInfo(lane, buf); break;
        case Kind::HeaderList: BuildHeaderList(lane, buf); break;
        case Kind::Image: break;
        }
        const std::uint32_t value = kind == Kind::Pattern ? PatternValue(m_BadBlksInRegion[lane][region]) : 0;
        if (kind == Kind::Pattern && m_form == Form::FileTrans)
            dbgprintf("m_BadBlksInRegion[%d][%d] = %d (%d)\n", lane, static_cast<int>(region),
                      static_cast<int>(m_BadBlksInRegion[lane][region]), static_cast<int>(value));
        if (kind != Kind::Header) Spare(buf, kind == Kind::Pattern, value);
        data[lane] = buf;
    }
    mode = DATA_MODE_PER_SOCKET;
    return rc;
}
