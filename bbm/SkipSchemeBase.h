// The skip machinery shared by the skipping schemes: the strict skip
// translation (a result past the device on any lane, in the job or not, is
// refused) and the number of blocks a skip layout offers.
//
// SkipSchemeBase adds no virtual operation and writes no destructor line,
// so a scheme on it keeps the slot layout and the console trace of a class
// derived from BadBlockMgr directly. Its three overrides are the plain skip
// layout from block 0; a scheme replaces them where it differs.
//
// SkipSlotSchemeBase adds the three-argument translation slot, in the
// position BBMgr_Skip has it, and routes the two-argument form through it;
// again without a destructor line of its own.
#pragma once
#include "BadBlockMgr.h"

class SkipSchemeBase : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;

protected:
    // The skip rule from `start` on every lane; error 40 (no text) when a
    // lane's result reaches the device block count.
    void SkipTranslate(unsigned long logical, unsigned long* physical, unsigned long start);
    // The smaller of the image blocks and the device blocks less the
    // bad-block maximum (unsigned on purpose: a maximum beyond the device
    // offers the image size).
    std::uint32_t SkipBlocksOffered() const;
};

class SkipSlotSchemeBase : public SkipSchemeBase {
public:
    using SkipSchemeBase::SkipSchemeBase;

    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;

    // The skip rule from a start block.
    virtual void BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start);
};
