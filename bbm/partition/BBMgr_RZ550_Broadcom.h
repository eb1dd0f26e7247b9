// "BroadCom XOR Remapping" (0x56): the QMP layout (16 partitions, step-down
// selection) in the block numbers a SoC sees through an XOR window. With
// B the main-area bytes of a block, D = B x device blocks and X =
// 0x1FC00000, the window starts at S = 0x18000000 (D <= 128 MiB),
// 0x10000000 (D <= 256 MiB) or 0; a device block b has window number
//
//     r(b) = ((b x B) XOR X - S) / B,   and back:  p(k) = ((k x B + S) XOR X) / B.
//
// Partitions and logical blocks are window numbers: each lane's bad blocks
// are translated with r and sorted, the skip walk runs over them, and the
// map hands out p of the block found. No mark array.
#pragma once
#include <cstdint>

#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"

class BBMgr_RZ550_Broadcom : public PartitionScheme<BBMgr_Qualcomm> {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static constexpr std::uint64_t kWindowXor = 0x1FC00000u;
    static constexpr std::uint64_t kWindowBytes = 0x20000000u;  // the window's 512 MiB
    static const PartitionLayout kLayout;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_RZ550_Broadcom(Args... args) : PartitionScheme(kLayout, "bbm\\BBMgr_RZ550_Broadcom", args...)
    {
        m_core.SetDeviceBlocks(&DeviceBlockOf, this);
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_RZ550_Broadcom>(params); }

    ~BBMgr_RZ550_Broadcom() override;

    void Initialize() override;
    bool BadBlocksReadNotify() override;

    std::uint32_t StartOffset() const { return m_dwStartOffset; }
    // Device block to window number and back (64-bit, so nothing wraps).
    std::uint64_t Remapped(std::uint64_t block) const;
    std::uint64_t Physical(std::uint64_t window) const;
    // A lane's bad blocks as window numbers, ascending.
    const BB_LIST_ENTRY* RemappedBadBlocks(int lane) const { return m_pdwRemappedBadBlocks[lane]; }

private:
    static std::uint32_t DeviceBlockOf(std::uint32_t window, const void* self);
    std::uint64_t BlockBytes() const;
    void ComputeStartOffset();
    // Every used partition inside the window and on the device.
    void CheckWindow() const;

    BB_LIST_ENTRY* m_pdwRemappedBadBlocks[MAX_SOCKET_NUM] = {};
    std::uint32_t m_dwStartOffset = 0;
};
