// What the Qualcomm EFS schemes share: a boot/code partition skip-mapped
// from block 0, the image's file system (from image block "EFS: Image Start
// block") moved to start at device block "EFS: Device Start block", and the
// image blocks between the two switched out of programming. The device
// blocks between the code partition and the device FS start are padding
// that absorbs the code area's bad blocks.
//
//   device  0 .. code ..| padding (m_dwPaddingBlocks) | FS from m_dwEFSDeviceStart ..
//   image   0 .. code ..| gap, not programmed ..      | FS from m_dwEFSImageStart ..
//
// The base adds no virtual operation and writes no destructor line, so each
// registered class keeps the slot layout and trace of BBMgr_Qualcomm's
// direct descendant. Each lane's map holds one entry per device block.
#pragma once
#include <cstddef>
#include <cstdint>

#include "BBMgr_Qualcomm.h"

class QualcommEfsBase : public BBMgr_Qualcomm {
public:
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

    using BBMgr_Qualcomm::BBMgr_Qualcomm;
    ~QualcommEfsBase() override;

    void Initialize() override;
    // The lane's map entry; an unmapped one falls back on the entry before
    // the image FS start. A file-system block past the device: error 40.
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;

    std::uint32_t PaddingBlocks() const { return m_dwPaddingBlocks; }
    const std::uint32_t* Map(int lane) const { return m_dwBlockMap[lane]; }

protected:
    // The detection answer of the EFS schemes: the base checks, then each
    // lane for which failLine(lane, text, size) writes a line is failed
    // with it; the maps are built while a socket is left. True when none is.
    template <class FailLine>
    bool CheckLanesThenMap(FailLine&& failLine, bool skipGap)
    {
        if (BadBlockMgr::BadBlocksReadNotify()) return true;
        bool noneLeft = false;
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
            char text[128];
            if (failLine(lane, text, sizeof text) && ReportLane(lane, text)) noneLeft = true;
        }
        if (!noneLeft) MapLanes(skipGap);
        return noneLeft;
    }
    // The lane's listed bad blocks at or below `block`.
    std::uint32_t ListedUpTo(int lane, std::uint32_t block) const;
    bool Listed(int lane, std::uint32_t block) const;
    // The padding line when the lane has more bad blocks at or below the
    // device FS start than padding blocks; false (text untouched) otherwise.
    bool PaddingShort(int lane, char* text, std::size_t size) const;
    // The maps of the EFS layout; with `skipGap` the gap continues the code
    // partition's walk up to the device FS start, and gap blocks left
    // without a block are switched out of the erase selection (one commit).
    void MapLanes(bool skipGap);

    std::uint32_t m_dwEFSImageStart = 1023;
    std::uint32_t m_dwEFSDeviceStart = 1023;
    std::uint32_t m_dwPaddingBlocks = 0;
    std::uint32_t m_dwCodePartitionSize = 900;
    const char* m_pszDeviceStartName = "EFS: Device Start block";
    const char* m_pszImageStartName = "EFS: Image Start block";
    const char* m_pszCodeSizeName = "EFS: Boot/Code Partition Size";
    std::uint32_t* m_dwBlockMap[MAX_SOCKET_NUM] = {};

private:
    // Raises 553 "Unexpected setting for <name>" from this unit.
    [[noreturn]] void BadSetting(int line, const char* name) const;
};
