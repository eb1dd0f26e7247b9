#include "BBMgr_MTK_RJD_V310.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "BBSchemeRegistry.h"
#include "ExcErrorMsg.h"
#include "PageBytes.h"
#include "SchemeHostMem.h"

BB_SCHEME_REGISTER(BBMgr_MTK_RJD_V310, 95, 0xe8, "MTK RJD/NF7/PB3 Style V310")

namespace {
const char* const kFileError = "IM File Error.\n";
const char* const kSizeUnmatch = "Size unmatch.\n";

// IM file header words.
constexpr int kHdrGeometry = 0, kHdrBus = 2, kHdrVersions = 3, kHdrImex = 4, kHdrBootTable = 8,
              kHdrImageTable = 9, kHdrCtrlInfo = 10, kHdrCounts = 11;
constexpr std::uint32_t kFdmVersion = 0x500, kEccVersion = 3, kImexVersion = 1;

// The FS region descriptor: 32-bit little-endian words, its block table
// from byte 48 on (entry = block << 8 | reserve group).
constexpr std::uint32_t kDescD0 = 0, kDescGroupNum = 1, kDescPhysicalBlkNum = 2, kDescDataBlknum = 3,
                        kDescRvdStart = 5, kDescD7 = 7, kDescWords = 12;
constexpr std::uint64_t kDescTable = 48;
constexpr std::uint32_t kEntryBytes = 16;
// The last 16 bytes of a mapping table: one use count per group.
constexpr std::uint32_t kUseCountBytes = 16;

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }
}  // namespace

BBMgr_MTK_RJD_V310::~BBMgr_MTK_RJD_V310() { FreeAll(); }

void BBMgr_MTK_RJD_V310::FreeAll()
{
    FlashProgAPI* api = m_flashapi_p;
    for (Lane& l : m_lane) {
        SchemeHostFree(api, l.m_dwBlockMap);
        SchemeHostFree(api, l.m_dwCtrlIndex);
        SchemeHostFree(api, l.m_BadMap);
        SchemeHostFree(api, l.m_MapTableBytes);
        SchemeHostFree(api, l.page);
        SchemeHostFree(api, l.mapTable);
        SchemeHostFree(api, l.boot);
        SchemeHostFree(api, l.code);
    }
    SchemeHostFree(api, m_bootTable);
    SchemeHostFree(api, m_imageTable);
    SchemeHostFree(api, m_ctrlInfo);
    SchemeHostFree(api, m_regions);
    SchemeHostFree(api, m_regionEntries);
    SchemeHostFree(api, m_mapTableImage);
    SchemeHostFree(api, m_shared);
    SchemeHostFree(api, m_BIMismatch[0]);
    SchemeHostFree(api, m_BIMismatch[1]);
    m_regionCount = 0;
    m_mapTableTotal = 0;
}

void BBMgr_MTK_RJD_V310::RaiseUnit(int code, int line, const char* text) const
{
    if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, m_src, text);
    ExcErrorMsg(code, line, m_src, text);
}

void BBMgr_MTK_RJD_V310::PutV16(unsigned char* at, std::uint32_t v) const
{
    if (m_dev_word_size == 2)
        PutBe16(at, v);
    else
        PutLe16(at, v);
}

void BBMgr_MTK_RJD_V310::PutV32(unsigned char* at, std::uint32_t v) const
{
    PutV16(at, v & 0xFFFFu);
    PutV16(at + 2, v >> 16);
}

std::uint32_t BBMgr_MTK_RJD_V310::GetV32(const unsigned char* at) const
{
    if (m_dev_word_size == 2) return GetBe16(at) | (static_cast<std::uint32_t>(GetBe16(at + 2)) << 16);
    return GetLe32(at);
}

void BBMgr_MTK_RJD_V310::SwapUnits(unsigned char* buf, std::uint64_t bytes) const
{
    if (m_dev_word_size != 2) return;
    for (std::uint64_t i = 0; i + 1 < bytes; i += 2) std::swap(buf[i], buf[i + 1]);
}

void BBMgr_MTK_RJD_V310::GetImageData(std::uint64_t offset, unsigned char* buffer, std::uint64_t bytes,
                                      bool mainOnly, bool swap16)
{
    if (!buffer || bytes == 0 || offset >= ImageBytes())
        RaiseUnit(553, __LINE__, "Invalid parameter for GetImageData.\n");
    std::uint64_t done = 0;
    while (done < bytes) {
        std::uint64_t piece = bytes - done;
        if (mainOnly) {
            const std::uint64_t column = offset % m_page_sz_bytes;
            if (column >= m_mainarea_sz_bytes) {   // in a spare area: on to the next main area
                offset += m_page_sz_bytes - column;
                continue;
            }
            if (piece > m_mainarea_sz_bytes - column) piece = m_mainarea_sz_bytes - column;
        }
        unsigned char* dst = buffer + done;
        const unsigned long got = m_flashapi_p->ImageDataGet(offset, &dst, static_cast<unsigned long>(piece));
        if (got < piece) RaiseUnit(553, __LINE__, kSizeUnmatch);
        if (dst != buffer + done) std::memcpy(buffer + done, dst, static_cast<std::size_t>(piece));
        done += piece;
        offset += piece;
    }
    if (swap16) SwapUnits(buffer, bytes);
}

std::uint64_t BBMgr_MTK_RJD_V310::AfterMain(std::uint64_t offset, std::uint64_t bytes) const
{
    while (bytes > 0) {
        const std::uint64_t column = offset % m_page_sz_bytes;
        if (column >= m_mainarea_sz_bytes) {
            offset += m_page_sz_bytes - column;
            continue;
        }
        const std::uint64_t step = bytes < m_mainarea_sz_bytes - column ? bytes : m_mainarea_sz_bytes - column;
        offset += step;
        bytes -= step;
    }
    return offset;
}

void BBMgr_MTK_RJD_V310::GetImageWords(std::uint64_t offset, std::uint32_t* words, std::uint32_t count,
                                       bool mainOnly)
{
    unsigned char raw[64];
    for (std::uint32_t i = 0; i < count;) {
        const std::uint32_t n = count - i < 16 ? count - i : 16;
        GetImageData(offset, raw, 4u * n, mainOnly, true);
        for (std::uint32_t k = 0; k < n; ++k) words[i + k] = GetLe32(raw + 4 * k);
        offset = mainOnly ? AfterMain(offset, 4u * n) : offset + 4u * n;
        i += n;
    }
}

void BBMgr_MTK_RJD_V310::Initialize()
{
    BadBlockMgr::Initialize();
    FreeAll();
    m_U_image_index = -1;
    FlashProgAPI* api = m_flashapi_p;
    for (unsigned char*& m : m_BIMismatch) m = SchemeHostAllocFilled<unsigned char>(api, m_dev_blocks, 0, m_src, __LINE__);
    const std::uint32_t prog = NumBlocksProgGet();
    for (std::uint32_t b = 0; b < prog; ++b) api->BlockSelectSet(1, b, 0);
    ReadHeader();
    ReadTables();
    CheckCodeImages();
    CheckEntries();
    ScanFsImages();
    AllocateLanes();

    bool dummyCovered = false;
    auto select = [&](std::uint64_t from, std::uint64_t to) {
        for (std::uint64_t b = from; b < to; ++b) {
            if (b == 0) dummyCovered = true;
            api->BlockSelectSet(1, static_cast<unsigned long>(b), 1);
        }
    };
    for (std::uint32_t r = 0; r < m_regionCount; ++r) {
        const Region& g = m_regions[r];
        select(g.MapStart(), std::uint64_t{g.MapStart()} + g.mapBlocks + g.DataBlknum);
    }
    for (std::uint32_t j = 0; j < m_bootCnt; ++j)
        select(m_bootTable[j].start, std::uint64_t{m_bootTable[j].start} + m_bootTable[j].blocks);
    for (std::uint32_t i = 0; i < m_codeImageCnt; ++i)
        select(m_imageTable[i].start, std::uint64_t{m_imageTable[i].start} + m_imageTable[i].blocks);
    if (dummyCovered) RaiseUnit(553, __LINE__, "DummyBlk shouldn't be programmed!");
    api->BlockSelectSet(1, 0, 1);
    api->BlockSelectCommit();
    ReadRemarkSettings();
}

void BBMgr_MTK_RJD_V310::ReadHeader()
{
    GetImageWords(0, m_header, 12, true);
    const std::uint32_t versions = m_header[kHdrVersions];
    if ((m_header[kHdrBus] >> 8) != 0 || (versions & 0xFFFFu) != kFdmVersion || (versions >> 16) != kEccVersion ||
        m_header[kHdrImex] != kImexVersion)
        RaiseUnit(553, __LINE__, "IM File is not supported");
    const std::uint64_t blockKb = std::uint64_t{m_pages_per_blk} * m_mainarea_sz_bytes / 1024;
    if ((m_header[kHdrGeometry] >> 16) != blockKb || (m_header[kHdrGeometry] & 0xFFFFu) != m_mainarea_sz_bytes ||
        (m_header[kHdrBus] & 0xFFu) != m_dev_word_bits)
        RaiseUnit(553, __LINE__, "IM File is unmatch with device");
}

void BBMgr_MTK_RJD_V310::ReadTables()
{
    FlashProgAPI* api = m_flashapi_p;
    m_bootCnt = m_header[kHdrCounts] & 0xFFFFu;
    m_imageCnt = m_header[kHdrCounts] >> 16;
    // A table without entries still gets one zeroed entry.
    auto readTable = [&](std::uint64_t at, std::uint32_t count) {
        const std::uint32_t n = count ? count : 1;
        Entry* t = SchemeHostAllocFilled<Entry>(api, sizeof(Entry) * n, 0, m_src, __LINE__);
        std::uint32_t w[4];
        for (std::uint32_t i = 0; i < count; ++i) {
            GetImageWords(at, w, 4, true);
            t[i] = {w[0], w[1], w[2], w[3]};
            at = AfterMain(at, kEntryBytes);
        }
        return t;
    };
    m_bootTable = readTable(m_header[kHdrBootTable], m_bootCnt);
    m_imageTable = readTable(m_header[kHdrImageTable], m_imageCnt);
    m_codeImageCnt = m_imageCnt;
    for (std::uint32_t i = 0; i < m_imageCnt; ++i)
        if (m_imageTable[i].flags & kFlagFs) {
            m_codeImageCnt = i;
            break;
        }
    m_fsImageCnt = m_imageCnt - m_codeImageCnt;

    std::uint32_t size = 0;
    GetImageWords(m_header[kHdrCtrlInfo], &size, 1, true);
    // A count larger than the image could hold would come out short: said
    // before the list is given room.
    if (4ull * size > ImageBytes()) RaiseUnit(553, __LINE__, kSizeUnmatch);
    m_ctrlSize = size;
    m_ctrlInfo = static_cast<std::uint32_t*>(
        SchemeHostAlloc(api, sizeof(std::uint32_t) * (std::uint64_t{size} + 1), m_src, __LINE__));
    // The entries follow the count in the main-area byte run.
    GetImageWords(AfterMain(m_header[kHdrCtrlInfo], 4), m_ctrlInfo, size, true);
    for (std::uint32_t i = 0; i < size; ++i)
        if (m_ctrlInfo[i] >= m_dev_blocks) RaiseUnit(553, __LINE__, kFileError);
}

bool BBMgr_MTK_RJD_V310::LastIsBImage() const
{
    return m_codeImageCnt > 0 && (m_imageTable[m_codeImageCnt - 1].flags & kFlagBImage);
}

void BBMgr_MTK_RJD_V310::CheckCodeImages()
{
    for (std::uint32_t i = 0; i < m_codeImageCnt; ++i) {
        const std::uint32_t flags = m_imageTable[i].flags;
        if ((flags & kFlagBImage) && i + 1 != m_codeImageCnt)
            RaiseUnit(553, __LINE__, "B-Image is not the last code image");
        if (flags & kFlagUImage) {
            if (!LastIsBImage()) RaiseUnit(553, __LINE__, "U-Image is not the last code image");
            m_U_image_index = static_cast<std::int32_t>(i);
        }
    }
}

// Entries the engine never walks, or that the BRLYT and list pages cannot
// hold, are refused: their blocks would stay unprogrammed or their records
// would run past the page.
void BBMgr_MTK_RJD_V310::CheckEntries()
{
    const std::uint64_t prog = NumBlocksProgGet();
    for (std::uint32_t i = 0; i < m_bootCnt + m_imageCnt; ++i) {
        const Entry& e = i < m_bootCnt ? m_bootTable[i] : m_imageTable[i - m_bootCnt];
        if (std::uint64_t{e.start} + e.blocks > prog) RaiseUnit(553, __LINE__, kFileError);
    }
    // BRLYT: entry j's words end at byte 20j + 15; list page: image i's at 16i + 43.
    if (m_bootCnt > 1 && 20ull * (m_bootCnt - 1) + 16 > m_mainarea_sz_bytes) RaiseUnit(553, __LINE__, kFileError);
    if (m_codeImageCnt > 1 && 16ull * (m_codeImageCnt - 1) + 44 > m_mainarea_sz_bytes)
        RaiseUnit(553, __LINE__, kFileError);
}

// Walks every FS image's regions from its start; with store the regions'
// descriptors and block tables are kept. Answers the regions counted.
std::uint32_t BBMgr_MTK_RJD_V310::WalkRegions(bool store)
{
    const std::uint64_t blockBytes = std::uint64_t{m_pages_per_blk} * m_page_sz_bytes;
    const std::uint64_t mapBlockBytes = std::uint64_t{m_pages_per_blk} * m_mainarea_sz_bytes;
    std::uint32_t count = 0;
    std::uint64_t entries = 0;
    std::uint64_t tableAt = 0;
    for (std::uint32_t f = m_codeImageCnt; f < m_imageCnt; ++f) {
        const Entry& fs = m_imageTable[f];
        const std::uint64_t end = std::uint64_t{fs.start} + fs.blocks;
        for (std::uint64_t region = fs.start; region < end;) {
            std::uint32_t d[kDescWords];
            const std::uint64_t at = region * blockBytes;
            for (std::uint32_t w = 0; w < kDescWords; ++w) GetImageWords(at + 4 * w, &d[w], 1, false);
            const std::uint64_t m = CeilDiv(d[kDescD7], mapBlockBytes);
            const std::uint64_t regionEnd = region + d[kDescD0] + m + d[kDescDataBlknum];
            // A region must advance, end inside its image, have groups that
            // fit the use counts and a table that holds its data slots.
            if (regionEnd == region || regionEnd > end || d[kDescGroupNum] == 0 || d[kDescGroupNum] > kMaxGroups ||
                d[kDescD7] < kUseCountBytes || 2ull * d[kDescDataBlknum] > d[kDescD7] ||
                d[kDescDataBlknum] > d[kDescPhysicalBlkNum])
                RaiseUnit(553, __LINE__, kFileError);
            if (at + kDescTable + 4ull * d[kDescPhysicalBlkNum] > ImageBytes()) RaiseUnit(553, __LINE__, kSizeUnmatch);
            if (store) {
                Region& r = m_regions[count];
                r = {static_cast<std::uint32_t>(region), d[kDescD0], d[kDescGroupNum], d[kDescPhysicalBlkNum],
                     d[kDescDataBlknum], d[kDescRvdStart], d[kDescD7], static_cast<std::uint32_t>(m),
                     static_cast<std::uint32_t>(entries), tableAt};
                std::uint32_t* t = m_regionEntries + entries;
                for (std::uint32_t k = 0; k < r.PhysicalBlkNum; ++k) {
                    GetImageWords(at + kDescTable + 4ull * k, &t[k], 1, false);
                    const std::uint32_t group = t[k] & 0xFFu;
                    if ((t[k] >> 8) >= m_dev_blocks || group >= r.GroupNum) RaiseUnit(553, __LINE__, kFileError);
                }
                const std::uint64_t pages = CeilDiv(r.d7, m_mainarea_sz_bytes);
                GetImageData(std::uint64_t{r.MapStart()} * blockBytes, m_mapTableImage + tableAt,
                             pages * m_mainarea_sz_bytes, true, false);
            }
            entries += d[kDescPhysicalBlkNum];
            tableAt += CeilDiv(d[kDescD7], m_mainarea_sz_bytes) * m_mainarea_sz_bytes;
            ++count;
            region = regionEnd;
        }
    }
    if (!store) {
        m_mapTableTotal = tableAt;
        m_regionEntriesTotal = entries;
    }
    return count;
}

void BBMgr_MTK_RJD_V310::ScanFsImages()
{
    if (m_fsImageCnt == 0) return;
    FlashProgAPI* api = m_flashapi_p;
    m_regionCount = WalkRegions(false);
    m_regions = SchemeHostAllocFilled<Region>(api, sizeof(Region) * (std::uint64_t{m_regionCount} + 1), 0, m_src,
                                              __LINE__);
    m_regionEntries = SchemeHostAllocFilled<std::uint32_t>(
        api, sizeof(std::uint32_t) * (std::uint64_t{m_regionEntriesTotal} + 1), 0, m_src, __LINE__);
    m_mapTableImage = SchemeHostAllocFilled<unsigned char>(api, m_mapTableTotal + 1, 0xFF, m_src, __LINE__);
    WalkRegions(true);
}

void BBMgr_MTK_RJD_V310::AllocateLanes()
{
    FlashProgAPI* api = m_flashapi_p;
    const std::uint64_t words = sizeof(std::uint32_t) * std::uint64_t{m_dev_blocks};
    m_shared = SchemeHostAllocFilled<unsigned char>(api, m_page_sz_bytes, 0xFF, m_src, __LINE__);
    for (Lane& l : m_lane) {
        l.m_dwBlockMap = SchemeHostAllocFilled<std::uint32_t>(api, words, 0xFF, m_src, __LINE__);
        l.m_dwCtrlIndex = SchemeHostAllocFilled<std::uint32_t>(api, words, 0xFF, m_src, __LINE__);
        l.m_BadMap = SchemeHostAllocFilled<unsigned char>(api, m_dev_blocks, 0, m_src, __LINE__);
        l.m_MapTableBytes = SchemeHostAllocFilled<std::uint32_t>(api, words, 0, m_src, __LINE__);
        l.page = SchemeHostAllocFilled<unsigned char>(api, m_page_sz_bytes, 0xFF, m_src, __LINE__);
        l.mapTable = SchemeHostAllocFilled<unsigned char>(api, m_mapTableTotal + 1, 0xFF, m_src, __LINE__);
        l.boot = SchemeHostAllocFilled<Record>(api, sizeof(Record) * (std::uint64_t{m_bootCnt} + 1), 0, m_src,
                                               __LINE__);
        l.code = SchemeHostAllocFilled<Record>(api, sizeof(Record) * (std::uint64_t{m_codeImageCnt} + 1), 0,
                                               m_src, __LINE__);
    }
}

// Each job starts from the defaults: a value set for one job does not
// carry over into the next.
void BBMgr_MTK_RJD_V310::ReadRemarkSettings()
{
    static const char* const kText = "MTK: Rmark pattern";
    static const char* const kBi = "MTK: Rmark pattern BI";
    const char* text = "REMARKED BLOCK";
    char* given = nullptr;
    if (m_flashapi_p->SettingStringGet(kText, &given) && given) text = given;
    const std::size_t len = std::strlen(text);
    if (len > kRemarkTextMax) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "Unexpected setting for %s", kText);
        RaiseUnit(553, __LINE__, msg);
    }
    std::memcpy(m_remarkText, text, len);
    m_remarkText[len] = '\0';
    m_remarkLen = static_cast<std::uint32_t>(len);
    unsigned long bi = kDefaultRemarkBi;
    m_flashapi_p->SettingValueGet(kBi, &bi);
    if (bi == 0x0FFFFFFFul) bi = kDefaultRemarkBi;
    m_remarkBi = static_cast<std::uint32_t>(bi & 0xFFFFu);
}

void BBMgr_MTK_RJD_V310::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t p =
            m_lane[s].m_dwBlockMap && logical < m_dev_blocks ? m_lane[s].m_dwBlockMap[logical] : kUnused;
        physical[s] = p == kUnused ? m_dev_blocks - 1 : p;
    }
}

std::uint32_t BBMgr_MTK_RJD_V310::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

std::uint32_t BBMgr_MTK_RJD_V310::NumBlocksReadGet() { return NumBlocksProgGet(); }
