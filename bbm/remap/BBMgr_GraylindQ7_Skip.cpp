/*
 * Lays the image out in three partitions that skip bad blocks, and puts a generated system block,
 * which lists those bad blocks, into the first pages of block 0. Initialize checks the device and
 * the partition sizes, allocates a block map, a system image and coded pages per lane, and
 * switches the gaps between partitions out. After a bad-block scan BadBlocksReadNotify starts
 * BMPBufferGenerate, which fills all three buffers lane by lane. Translation then reads only the
 * map, and PageDataGet hands out the coded pages in place of the image's.
 */
#include "BBMgr_GraylindQ7_Skip.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "GraylindRs.h"
#include "PageBytes.h"
#include "ReserveArea.h"
#include "SchemeHostMem.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_GraylindQ7_Skip";

BB_SCHEME_REGISTER(BBMgr_GraylindQ7_Skip, 103, 0x76, "Graylind Bad Block Management")

namespace {

// Partitions (drives): 0 boot and DMSS code from block 0, 1 data 1 from
// 384, 2 data 2 from 1024; gap blocks are switched out below 2047.
constexpr std::uint32_t kData1Start = 384;
constexpr std::uint32_t kData2Start = 1024;
constexpr std::uint32_t kDeselectEnd = 2047;
// Each limit is the distance to the next boundary: 384 - 0, 1024 - 384 = 640 and 2047 - 1024 =
// 1023.
constexpr std::uint32_t kMaxBoot = 384, kMaxData1 = 640, kMaxData2 = 1023;
// Four 0xFF bytes, so a freshly allocated map, filled with 0xFF, already reads as unused
// throughout.
constexpr std::uint32_t kUnused = 0xFFFFFFFFu;

// The system block image: 16384 bytes, 0xFF where nothing is written,
// numbers 32-bit little-endian.
//
//   0      "OKNFS_SYS_FAT_100S\0"
//   512    3, 13, 11              (524..527 stay 0xFF)
//   528    65537, 16, 6128
//   692    65537, 6144, 10240
//   856    65537, 16384, 16384
//   2560 + 2048d   "OKNFS1S0", count of drive d, its bad blocks x 16
//   4600 + 2048d   "OKNFS1S0"
//   15872  "OKNFS_SYS_FAT_100S\0"
constexpr std::uint32_t kSysBytes = 16384;
constexpr char kFsSignature[] = "OKNFS_SYS_FAT_100S";
constexpr char kDriveSignature[] = "OKNFS1S0";
constexpr std::uint32_t kFsSignatureAt = 0, kFsSignatureCopyAt = 15872;
constexpr std::uint32_t kParams[][4] = {   // at, three values
    {512, 3, 13, 11}, {528, 65537, 16, 6128}, {692, 65537, 6144, 10240}, {856, 65537, 16384, 16384}};
constexpr std::uint32_t kDriveAt = 2560, kDriveStride = 2048;
constexpr std::uint32_t kDriveCountAt = 8, kDriveListAt = 12, kDriveEndSignatureAt = 2040;
constexpr std::uint32_t kDriveListEntries = (kDriveEndSignatureAt - kDriveListAt) / 4;   // 507
constexpr std::uint32_t kBadBlockUnits = 16;   // a bad block is listed as block x 16
// The last drive area ends at 2560 + 2 x 2048 + 2040 + 8 = 8704, well below the signature copy at
// 15872.
static_assert(kDriveAt + 2 * kDriveStride + kDriveEndSignatureAt + 8 <= kFsSignatureCopyAt);

// Block 0 pages 0 to 7: image page i (2048 bytes) in four 528-byte sectors
// of 512 data bytes, each put through the sector code (520 bytes, each
// group of four reversed, then 8 check bytes). Pages 0 and 1 move image
// bytes 2000..2003 into sector 0's spare (512..515) and keep byte 2048,
// the factory-mark byte of a 2 KB page, erased.
constexpr std::uint32_t kSysPages = 8;
constexpr std::uint32_t kImagePageBytes = 2048;
constexpr std::uint32_t kSysPageBytes = 2112;
constexpr std::uint32_t kSectorBytes = 528, kSectorData = 512, kSectorCoded = 520, kSectors = 4;
constexpr std::uint32_t kMovedFrom = 2000, kMovedTo = 512, kMovedBytes = 4, kMarkByte = 2048;
static_assert(kSectors * kSectorBytes == kSysPageBytes && kSysPages * kImagePageBytes == kSysBytes);

}  // namespace

BBMgr_GraylindQ7_Skip::BBMgr_GraylindQ7_Skip(unsigned long dev_blocks, unsigned long img_blocks,
                                             unsigned long pages_per_blk, unsigned long blk_bad_max,
                                             unsigned long page_size, unsigned long spare_size,
                                             FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                             unsigned long die_start_addr, unsigned long die_img_start_addr,
                                             unsigned long die_end_addr, unsigned long die_img_end_addr,
                                             unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, dev_word_bits,
                  die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr, dev_max_img_size,
                  bb_mark_offset)
{
}

BBMgr_GraylindQ7_Skip::~BBMgr_GraylindQ7_Skip()
{
    dbgprintf("BBMgr_GraylindQ7_Skip: dtor\n");
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        SchemeHostFree(m_flashapi_p, m_sys_image[lane]);
        SchemeHostFree(m_flashapi_p, m_sys_pages[lane]);
        SchemeHostFree(m_flashapi_p, m_map[lane]);
    }
}

// Device, page and size checks come first, so a layout that cannot fit throws before memory is
// allocated or the block selection is changed. The base Initialize runs last, after the selection
// is committed.
void BBMgr_GraylindQ7_Skip::Initialize()
{
    FlashProgAPI* api = m_flashapi_p;
    // The partitions end at fixed blocks and the system block needs eight
    // pages of 2112 bytes: a smaller device cannot take the layout.
    if (m_dev_blocks < kData2Start)
        api->ExceptionThrow(553, __LINE__, kSrc, "Device too small for the Graylind partitions (1024 blocks needed)");
    if (m_page_sz_bytes < kSysPageBytes || m_pages_per_blk < kSysPages)
        api->ExceptionThrow(553, __LINE__, kSrc, "Page or block too small for the Graylind system block");
    // Each drive's list holds 507 blocks.
    if (m_blk_bad_max > kDriveListEntries)
        api->ExceptionThrow(553, __LINE__, kSrc, "Too many bad blocks for the Graylind system block");

    // One row per size setting: its name, the highest value accepted, the error text and the
    // member it goes to.
    struct Size {
        const char* name;
        std::uint32_t limit;
        const char* text;
        std::uint32_t* value;
    };
    const Size sizes[] = {
        {"Graylind_Skip: Boot and DMSS Size (in blocks)", kMaxBoot, "Too many bytes in Boot and DMSS Code", &m_boot_blocks},
        {"Graylind_Skip: Data 1 Size (in blocks)", kMaxData1, "Data 1 Size too large", &m_data1_blocks},
        {"Graylind_Skip: Data 2 Size (in blocks)", kMaxData2, "Data 2 Size too large", &m_data2_blocks},
    };
    for (const Size& s : sizes) {
        unsigned long v = 0;   // an absent setting leaves 0
        api->SettingValueGet(s.name, &v);
        // The limit itself is allowed: a boot size of 384 passes and 385 throws.
        if (v > s.limit) api->ExceptionThrow(553, __LINE__, kSrc, s.text);
        *s.value = static_cast<std::uint32_t>(v);
    }

    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!m_map[lane]) m_map[lane] = SchemeHostAllocFilled<std::uint32_t>(api, 4u * m_dev_blocks, 0xFF, kSrc, __LINE__);
        if (!m_sys_image[lane]) m_sys_image[lane] = SchemeHostAllocFilled<unsigned char>(api, kSysBytes, 0xFF, kSrc, __LINE__);
        if (!m_sys_pages[lane])
            m_sys_pages[lane] = SchemeHostAllocFilled<unsigned char>(api, std::size_t{kSysPages} * m_page_sz_bytes, 0xFF,
                                                                     kSrc, __LINE__);
    }

    // With boot 100, data 1 300 and data 2 500 blocks, this deselects 100 to 383, 684 to 1023 and
    // 1524 to 2046. A partition at its limit leaves its loop empty.
    for (std::uint32_t b = m_boot_blocks; b < kData1Start; ++b) api->BlockSelectSet(1, b, 0);
    for (std::uint32_t b = kData1Start + m_data1_blocks; b < kData2Start; ++b) api->BlockSelectSet(1, b, 0);
    for (std::uint32_t b = kData2Start + m_data2_blocks; b < kDeselectEnd; ++b) api->BlockSelectSet(1, b, 0);
    // Block 0 carries the system block whatever the boot size.
    api->BlockSelectSet(1, 0, 1);
    api->BlockSelectCommit();

    BadBlockMgr::Initialize();
    dbgprintf("Initialize Function Out\n");
}

std::uint32_t BBMgr_GraylindQ7_Skip::NumBlocksProgGet()
{
    // Cannot wrap once Initialize has passed: the bad-block maximum is at most 507 and the device
    // has at least 1024 blocks.
    const std::uint32_t room = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < room ? m_img_blocks : room;
}

std::uint32_t BBMgr_GraylindQ7_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_GraylindQ7_Skip::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const std::uint32_t n = ListedInList(lane);
        // A list exactly at the maximum is still accepted; a longer one fails its own lane only.
        if (n <= m_blk_bad_max) continue;
        char line[96];
        std::snprintf(line, sizeof line, "Reserved block array too small, need:%d blocks on DUT%d \n", static_cast<int>(n),
                      static_cast<int>(SocketNumChange(static_cast<unsigned long>(lane) + 1)));
        if (ReportLane(lane, line)) noneLeft = true;
    }
    // Maps and system blocks are built only while a socket is left in the job.
    if (!noneLeft) BMPBufferGenerate();
    return noneLeft;
}

// The order is fixed: clear the buffers, write signatures and zero the counters, map the blocks
// while collecting the bad ones, then code the finished image. The drive counters are shared by
// all lanes, so one lane must be finished before the next begins.
void BBMgr_GraylindQ7_Skip::BMPBufferGenerate()
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        init_system_block(lane);
        fill_q7_system_parameters(lane);
        MapBlocks(lane);
        gen_nand_system_block_image(lane);
    }
}

void BBMgr_GraylindQ7_Skip::init_system_block(int lane)
{
    // Without this, bad blocks listed by an earlier scan would remain behind a shorter new list.
    std::memset(m_sys_image[lane], 0xFF, kSysBytes);
    std::memset(m_sys_pages[lane], 0xFF, std::size_t{kSysPages} * m_page_sz_bytes);
}

void BBMgr_GraylindQ7_Skip::fill_q7_system_parameters(int lane)
{
    unsigned char* sys = m_sys_image[lane];
    // sizeof takes the terminating zero along, 19 bytes in all. The drive signature below is
    // copied as 8 bytes without it, because the drive's count follows directly at offset 8.
    std::memcpy(sys + kFsSignatureAt, kFsSignature, sizeof kFsSignature);
    std::memcpy(sys + kFsSignatureCopyAt, kFsSignature, sizeof kFsSignature);
    // The first number of a row is the position, and the three values follow 4 bytes apart: 65537,
    // 16 and 6128 go to 528, 532 and 536.
    for (const auto& p : kParams)
        for (int k = 0; k < 3; ++k) PutLe32(sys + p[0] + 4 * k, p[1 + k]);
    for (std::uint32_t d = 0; d < 3; ++d) {
        unsigned char* drive = sys + kDriveAt + kDriveStride * d;
        std::memcpy(drive, kDriveSignature, 8);
        std::memcpy(drive + kDriveEndSignatureAt, kDriveSignature, 8);
        m_drive_count[d] = 0;
    }
}

int BBMgr_GraylindQ7_Skip::getLogicalPartion(std::uint32_t block)
{
    // Kept as the device software lists them: 384 and 1024 count with the
    // partition below.
    return block > kData2Start ? 2 : block > kData1Start ? 1 : 0;
}

// Appends to one drive's list in the system image. The first entry of drive 1 goes to 2560 + 2048
// + 12 = 4620, and block 5 is stored as 80.
void BBMgr_GraylindQ7_Skip::add_bad_block(int lane, int drive, std::uint32_t block)
{
    std::uint32_t& n = m_drive_count[drive];
    if (n >= kDriveListEntries) return;   // bounded by the bad-block maximum checked in Initialize
    PutLe32(m_sys_image[lane] + kDriveAt + kDriveStride * static_cast<std::uint32_t>(drive) + kDriveListAt + 4 * n,
            block * kBadBlockUnits);
    ++n;
}

bool BBMgr_GraylindQ7_Skip::Listed(int lane, std::uint64_t block) const
{
    const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    // Required by the look-up but not used: this scheme skips a bad block instead of replacing it.
    std::uint32_t replacement = 0;
    return ListedReplacement(list, list ? ListedInList(lane) : 0, block, &replacement);
}

// Maps logical blocks first to end - 1 onto the good blocks from phys upwards and returns the
// block after the last one used. Three blocks from 0 with block 1 bad become 0, 2 and 3, and 4 is
// returned. Bad blocks behind the last mapped one are not reached and so not listed; an empty run
// returns phys unchanged.
std::uint64_t BBMgr_GraylindQ7_Skip::MapRun(int lane, std::uint32_t first, std::uint32_t end, std::uint64_t phys)
{
    for (std::uint32_t l = first; l < end; ++l) {
        while (Listed(lane, phys)) {
            add_bad_block(lane, getLogicalPartion(static_cast<std::uint32_t>(phys)), static_cast<std::uint32_t>(phys));
            ++phys;
        }
        m_map[lane][l] = static_cast<std::uint32_t>(phys++);
    }
    return phys;
}

void BBMgr_GraylindQ7_Skip::MapBlocks(int lane)
{
    std::uint32_t* map = m_map[lane];
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kUnused;
    // The result is one past the last block used, so exactly 384 still fits. A full boot partition
    // of 384 with one bad block returns 385 and throws.
    if (MapRun(lane, 0, m_boot_blocks, 0) > kData1Start)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Device Block in block map exceeds device FS start.");
    // Block 0 holds the system block even without a boot partition.
    if (m_boot_blocks == 0) map[0] = 0;
    if (MapRun(lane, kData1Start, kData1Start + m_data1_blocks, kData1Start) > kData2Start)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Device Block in block map exceeds device FS start.");
    const std::uint32_t n = NumBlocksProgGet();
    // This run goes up to the program count, not to the data 2 size, which only shapes the block
    // selection. On 2048 blocks with a maximum of 40 bad, the count is at most 2008, so logical
    // 2007 lands no higher than 2047.
    if (n > kData2Start) MapRun(lane, kData2Start, n, kData2Start);
    // The counts are written after all runs because a run can add to another drive's list: a bad
    // block 384 met while mapping data 1 is counted for drive 0.
    for (std::uint32_t d = 0; d < 3; ++d)
        PutLe32(m_sys_image[lane] + kDriveAt + kDriveStride * d + kDriveCountAt, m_drive_count[d]);
}

void BBMgr_GraylindQ7_Skip::gen_nand_system_block_image(int lane)
{
    const unsigned char* sys = m_sys_image[lane];
    for (std::uint32_t i = 0; i < kSysPages; ++i) {
        const unsigned char* img = sys + kImagePageBytes * i;
        unsigned char scratch[kSysPageBytes];
        std::memset(scratch, 0xFF, sizeof scratch);
        // Sector s takes 512 bytes from image position 512s to 528s, which leaves 16 bytes behind
        // the data at 0xFF.
        for (std::uint32_t s = 0; s < kSectors; ++s) std::memcpy(scratch + kSectorBytes * s, img + kSectorData * s, kSectorData);
        // Byte 2048 lies in sector 3 at 2048 - 1584 = 464, which holds image byte 1536 + 464 =
        // 2000; that is why 2000 to 2003 are the bytes moved away. Clearing all four keeps the
        // mark byte at 0xFF even though the sector code reverses each group of four.
        if (i < 2) {
            std::memcpy(scratch + kMovedTo, img + kMovedFrom, kMovedBytes);
            std::memset(scratch + kMarkByte, 0xFF, kMovedBytes);
        }
        // Pages are one device page apart, and bytes beyond 2112 keep the 0xFF from
        // init_system_block.
        unsigned char* page = m_sys_pages[lane] + std::size_t{m_page_sz_bytes} * i;
        for (std::uint32_t s = 0; s < kSectors; ++s) shm_gen_ecc520(scratch + kSectorBytes * s, page + kSectorBytes * s);
    }
}

// Tells whether a block lies between partitions, judged by the sizes alone and thus alike for
// every lane. With boot 100 and data 1 300, the gaps are 100 to 383 and 684 to 1023. Block 0 never
// counts, as it holds the system block.
bool BBMgr_GraylindQ7_Skip::InGap(std::uint32_t logical) const
{
    if (logical == 0 || logical >= kData2Start) return false;
    return logical < kData1Start ? logical >= m_boot_blocks : logical >= kData1Start + m_data1_blocks;
}

void BBMgr_GraylindQ7_Skip::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    if (logical >= m_dev_blocks) m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
    const std::uint32_t l = static_cast<std::uint32_t>(logical);
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        // A lane whose map is not allocated yet is treated as unmapped.
        const std::uint32_t p = m_map[lane] ? m_map[lane][l] : kUnused;
        if (p != kUnused) {
            physical[lane] = p;
        } else if (InGap(l)) {
            // Reads walk every logical block, selected or not: a gap block
            // stands for itself and is not read (PageDataGetRead).
            physical[lane] = l;
        } else {
            // Reached by blocks from 1024 up that MapBlocks left unmapped, such as those at or
            // above the program count, which are kept as room for skipping.
            m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "A bad block (unused) padding sector is being translated.");
        }
    }
}

int BBMgr_GraylindQ7_Skip::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                       ImagePageInfo& window)
{
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
    dbgprintf("PageDataGet Function Out BlockNum = %d, PageNum = %d\n", static_cast<int>(block), static_cast<int>(page));
    const int r = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    // From page 8 on, block 0 carries the image's data again.
    if (block != 0 || page >= kSysPages) return r;
    mode = DATA_MODE_PER_SOCKET;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        // The pointer leads straight into the lane's coded pages, so they must stay unchanged
        // while the caller uses it.
        data[lane] = m_sys_pages[lane] + std::size_t{m_page_sz_bytes} * page;
        TracePage(lane, data[lane]);
    }
    return r;
}

unsigned char* BBMgr_GraylindQ7_Skip::PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                                      ImagePageInfo& window)
{
    // The range test comes first because block is used as an index into the map. Lane 0 can speak
    // for all lanes, since a gap depends only on the partition sizes.
    if (block < m_dev_blocks && InGap(static_cast<std::uint32_t>(block)) && m_map[0] &&
        m_map[0][block] == kUnused) {
        dest = nullptr;
        return nullptr;
    }
    return BadBlockMgr::PageDataGetRead(block, page, dest, window);
}

// Prints the 2112 bytes of a system page as 132 lines of 16.
void BBMgr_GraylindQ7_Skip::TracePage(int lane, const unsigned char* page) const
{
    dbgprintf("\n\n\n SKT num = %d\n\n", lane);
    constexpr std::uint32_t kPerLine = 16;
    for (std::uint32_t at = 0; at < kSysPageBytes; at += kPerLine) {
        // A line needs 10 characters for the position, 3 for each of the 16 bytes and a
        // terminator, 59 in all, and the buffer has 66.
        char line[16 + 3 * kPerLine + 2];
        int n = std::snprintf(line, sizeof line, "%08X :", static_cast<unsigned>(at));
        for (std::uint32_t k = 0; k < kPerLine; ++k) n += std::snprintf(line + n, sizeof line - n, "%02X ", page[at + k]);
        dbgprintf("%s\n", line);
    }
}
