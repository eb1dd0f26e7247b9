/*
 * Builds device definitions and creates engines from them. A definition starts as a copy of the
 * part's records; TestDevice then overwrites whatever depends on the shape, in the engine's
 * records and the device model's geometry alike, so that both describe the same device. TestDevice
 * does not validate, so callers should ask ShapeProblem first. EngineFactory leaves its arguments
 * in file-level variables, which the returned function reads when it is called.
 */
#include "DeviceDefs.h"

#include "TOS_TC58NVG2S0FTA00_TSOP-48_K412.h"

namespace sim {

namespace {

// Address cycles: one column cycle on a small-page part, two on a large
// one; two row cycles up to 65536 pages, else three. The engine's style
// numbers for those (0: 3 cycles, 1: 1 column + 3 rows, 2: 2 columns + 2
// rows, 6: 2 columns + 3 rows).
unsigned RowCycles(const DeviceShape& s) { return std::uint64_t{s.blocks} * s.pagesPerBlock > 0x10000 ? 3 : 2; }
std::uint32_t AleStyle(const DeviceShape& s)
{
    // 2048 blocks of 64 pages are 131072 pages and need three row cycles, so a large-page part
    // gets style 6. With 1024 blocks the count is exactly 65536, two cycles still reach it, and
    // the style is 2.
    const bool threeRows = RowCycles(s) == 3;
    if (s.SmallPage()) return threeRows ? 1 : 0;
    return threeRows ? 6 : 2;
}

DeviceDef* g_factoryDef = nullptr;
std::uint32_t g_factoryImageBlocks = 0;

HXAlgorithm* BuildFromFactoryDef()
{
    // Uses the definition set last, even if the factory was obtained earlier. A null result means
    // that no definition is set or that the engine could not be created.
    if (!g_factoryDef) return nullptr;
    StdNand* e = CreateEngine(*g_factoryDef, g_factoryImageBlocks);
    return e ? e->HostInterface() : nullptr;
}

}  // namespace

// Gathers the shape from three records: dimensions from the geometry, the bad-block limit from the
// engine's parameters and the IDs, cut to their low byte, from the device parameters.
DeviceShape DeviceDef::Shape() const
{
    DeviceShape s;
    s.blocks = geometry.blocks;
    s.pagesPerBlock = geometry.pagesPerBlock;
    s.mainBytes = geometry.mainBytes;
    s.spareBytes = geometry.spareBytes;
    s.busWidth = geometry.busWidth;
    s.maxBadBlocks = nand.dwMaxBadBlocks;
    s.makerId = static_cast<std::uint8_t>(parms.wMakerID);
    s.deviceId = static_cast<std::uint8_t>(parms.wDeviceID);
    return s;
}

DeviceDef PartDevice()
{
    DeviceDef d;
    d.parms = TC58NVG2S0FTA00_DevParms;
    d.pins = TC58NVG2S0FTA00_DevPins;
    d.sectors = TC58NVG2S0FTA00_DevSectors;
    d.nand = TC58NVG2S0FTA00_NandParams;
    d.geometry = NandGeometry::Part4G();
    d.idBytes = {0x98, 0xDC, 0x90, 0x26, 0x76};
    return d;
}

namespace {
// A shape the device model knows, cut to `blocks` blocks, with the usual
// allowance of bad blocks.
DeviceShape ShapeOf(const NandGeometry& g, std::uint32_t blocks, std::uint8_t maker, std::uint8_t device)
{
    // The bus width is not taken from the geometry; it keeps the default of 8.
    DeviceShape s;
    s.blocks = blocks;
    s.pagesPerBlock = g.pagesPerBlock;
    s.mainBytes = g.mainBytes;
    s.spareBytes = g.spareBytes;
    // 1024 blocks allow 20 bad ones; below 50 blocks the allowance is 1.
    s.maxBadBlocks = DefaultMaxBadBlocks(blocks);
    s.makerId = maker;
    s.deviceId = device;
    return s;
}
}  // namespace

DeviceShape LargePage2KShape(std::uint32_t blocks) { return ShapeOf(NandGeometry::LargePage2K(), blocks, 0xEC, 0xF1); }

DeviceShape SmallPage512Shape(std::uint32_t blocks) { return ShapeOf(NandGeometry::SmallPage512(), blocks, 0xEC, 0x76); }

std::string ShapeProblem(const DeviceShape& s)
{
    // v & (v - 1) clears the lowest set bit, so only a power of two leaves zero: 64 & 63 is 0, but
    // 96 & 95 is 64. Zero would pass that test and is excluded separately.
    const auto pow2 = [](std::uint32_t v) { return v && (v & (v - 1)) == 0; };
    if (s.busWidth != 8 && s.busWidth != 16) return "bus width must be 8 or 16";
    if (s.blocks < 2 || s.blocks > 0x10000) return "blocks must be 2 to 65536";
    if (!pow2(s.pagesPerBlock) || s.pagesPerBlock > 256) return "pages per block must be a power of two up to 256";
    if (s.mainBytes != 512 && s.mainBytes != 2048 && s.mainBytes != 4096 && s.mainBytes != 8192)
        return "main bytes must be 512, 2048, 4096 or 8192";
    if (s.spareBytes == 0 || s.spareBytes > s.mainBytes / 8) return "spare bytes must be 1 to main bytes / 8";
    const unsigned wordBytes = s.busWidth / 8;
    // The width check above has to come first: it ensures that wordBytes is 1 or 2, never a zero
    // divisor.
    if (s.mainBytes % wordBytes || s.spareBytes % wordBytes) return "main and spare bytes must be whole bus words";
    if (s.maxBadBlocks >= s.blocks) return "at most blocks - 1 bad blocks";
    if (std::uint64_t{s.blocks} * s.pagesPerBlock > 0x1000000) return "more than 2^24 pages";
    // Spare bytes count too. The product is formed in 64 bits and must fit the 32-bit dwTotalBytes
    // that TestDevice fills.
    if (s.BlockBytes() * s.blocks > 0xFFFFFFFFull) return "more than 4 GiB on one device";
    return {};
}

DeviceDef TestDevice(const DeviceShape& s)
{
    DeviceDef d = PartDevice();
    const unsigned wordBytes = s.busWidth / 8;
    // Words, not bytes: a block of 64 pages of 4320 bytes is 276480 words on an 8-bit bus and
    // 138240 on a 16-bit one.
    const std::uint32_t blockWords = static_cast<std::uint32_t>(s.BlockBytes() / wordBytes);
    d.parms.wMakerID = s.makerId;
    d.parms.wDeviceID = s.deviceId;
    d.parms.ucDataWidth = static_cast<std::uint8_t>(s.busWidth);
    d.parms.dwTotalBytes = static_cast<std::uint32_t>(s.BlockBytes() * s.blocks);
    d.parms.dwNumSectors = s.blocks;
    d.parms.dwPageFlags = s.SmallPage() ? 0 : LARGE_PAGE;
    // Sector addresses count device words; each sector is one block.
    d.sectors = {0, blockWords - 1, (s.blocks - 1) * blockWords, s.blocks * blockWords - 1};
    d.nand.dwBlocks = s.blocks;
    d.nand.dwImgBlocks = s.blocks;
    d.nand.dwPagesPerBlk = s.pagesPerBlock;
    d.nand.dwMaxBadBlocks = s.maxBadBlocks;
    d.nand.dwMainWords = s.mainBytes / wordBytes;
    d.nand.dwSpareWords = s.spareBytes / wordBytes;
    // The engine's address style and the model's rowCycles both derive from RowCycles, so the two
    // agree on the length of an address.
    d.nand.dwAleStyle = AleStyle(s);
    d.geometry.blocks = s.blocks;
    d.geometry.pagesPerBlock = s.pagesPerBlock;
    d.geometry.mainBytes = s.mainBytes;
    d.geometry.spareBytes = s.spareBytes;
    d.geometry.busWidth = s.busWidth;
    d.geometry.rowCycles = RowCycles(s);
    d.geometry.smallPage = s.SmallPage();
    d.idBytes = {s.makerId, s.deviceId, 0x00, 0x15, 0x00};
    return d;
}

StdNand* CreateEngine(DeviceDef& def, std::uint32_t imageBlocks)
{
    // Capped at the device size: 3000 image blocks on a 2048-block part become 2048. The result is
    // written into the caller's definition, so a later call with 0 keeps it.
    if (imageBlocks) def.nand.dwImgBlocks = imageBlocks < def.nand.dwBlocks ? imageBlocks : def.nand.dwBlocks;
    return StdNand::CreateObj(&def.parms, &def.pins, &def.sectors, &def.nand, 0, 0, 0, 0, 0, false);
}

LmAlgFactory EngineFactory(DeviceDef* def, std::uint32_t imageBlocks)
{
    g_factoryDef = def;
    g_factoryImageBlocks = imageBlocks;
    return &BuildFromFactoryDef;
}

}  // namespace sim
