// Device definitions the simulated programmer can build the engine from:
// the module's own part, and test parts of other shapes (2048 + 64 and
// 512 + 16 pages) so that schemes that refuse this part's page can still
// run whole jobs through the real engine on simulated devices of their
// shape. Only the module's part is a product device; the others exist on
// the stand-in side alone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "DevParms.h"
#include "FlashAlg.h"
#include "LmAlgMain.h"
#include "NandDevice.h"
#include "stdnand.h"

namespace sim {

// What a test part is made of: its shape and identification.
struct DeviceShape {
    std::uint32_t blocks = 2048;
    std::uint32_t pagesPerBlock = 64;
    std::uint32_t mainBytes = 4096;
    std::uint32_t spareBytes = 224;
    unsigned busWidth = 8;             // 8 or 16
    std::uint32_t maxBadBlocks = 40;
    std::uint8_t makerId = 0x98;
    std::uint8_t deviceId = 0xDC;

    std::uint32_t PageBytes() const { return mainBytes + spareBytes; }
    std::uint64_t BlockBytes() const { return std::uint64_t{PageBytes()} * pagesPerBlock; }
    bool SmallPage() const { return mainBytes <= 512; }
};

// The records the engine is built from, and the devices that go into the
// sockets. The engine keeps pointers to the records: a definition must
// outlive the engine built from it.
struct DeviceDef {
    DEVPARMS parms{};
    DEVPINS pins{};
    DEVSECTORS sectors{};
    StdNandParamsPins nand{};
    NandGeometry geometry;
    std::vector<std::uint8_t> idBytes;   // what the devices answer to read ID

    DeviceShape Shape() const;
    std::uint32_t PageBytes() const { return geometry.mainBytes + geometry.spareBytes; }
    std::uint64_t BlockBytes() const { return std::uint64_t{PageBytes()} * geometry.pagesPerBlock; }
};

// The module's part, from copies of its own records.
DeviceDef PartDevice();
// A test part of the given shape: the module part's pins, supplies and
// poll limits, its own geometry, address cycles and identification.
DeviceDef TestDevice(const DeviceShape& shape);
// The usual allowance of bad blocks: one in fifty, at least one.
inline std::uint32_t DefaultMaxBadBlocks(std::uint32_t blocks) { return blocks / 50 ? blocks / 50 : 1; }
// The two test shapes the device model knows (blocks may be cut down).
DeviceShape LargePage2KShape(std::uint32_t blocks = 1024);
DeviceShape SmallPage512Shape(std::uint32_t blocks = 4096);
// Why a shape cannot be simulated; empty when it can.
std::string ShapeProblem(const DeviceShape& shape);

// The engine for a definition, bound to nothing yet; null when it could not
// be created. `imageBlocks` (nonzero) tells the engine how many blocks of
// image data the host holds.
StdNand* CreateEngine(DeviceDef& def, std::uint32_t imageBlocks = 0);
// A factory for the module's handshake that builds the engine from *def
// (kept by the caller); one definition at a time.
LmAlgFactory EngineFactory(DeviceDef* def, std::uint32_t imageBlocks = 0);

}  // namespace sim
