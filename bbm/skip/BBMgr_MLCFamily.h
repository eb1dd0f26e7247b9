// The skip schemes for multi-level-cell devices. They place blocks by the
// ordinary skip rule (with the skip scheme's three-argument translation
// slot) and differ from the plain skip scheme only in which
// pages they leave unprogrammed: a fixed set of pages of logical block 0,
// or, while programming, every page whose image data are all 0xFF. Each
// registered scheme is a thin class on this one with its own rule and name.
#pragma once
#include <cstddef>
#include <cstdint>

#include "SkipSchemeBase.h"

class BBMgr_MLCFamily : public SkipSlotSchemeBase {
public:
    // Which pages get no data: the listed pages of logical block 0, or
    // (blankPages) any page that is all 0xFF during a program operation.
    struct Rule {
        const std::uint32_t* block0Pages;
        std::size_t block0PageCount;
        bool blankPages;
    };
    static const Rule kMLCRule;     // block 0, pages 2 to 5, 126, 127
    static const Rule kMLC2Rule;    // block 0, pages 4 to 9, 126, 127
    static const Rule kBlankRule;   // erased pages while programming

    // The image page, or no data on any socket for a page the rule leaves
    // erased. Read-back keeps the default lookup, so it covers every page.
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    ~BBMgr_MLCFamily() override;

protected:
    // The rule, the class name of the destructor's trace line, then the
    // fourteen constructor values of BadBlockMgr.
    BBMgr_MLCFamily(const Rule& rule, const char* className, unsigned long dev_blocks, unsigned long img_blocks,
                    unsigned long pages_per_blk, unsigned long blk_bad_max, unsigned long page_size,
                    unsigned long spare_size, FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                    unsigned long die_start_addr, unsigned long die_img_start_addr, unsigned long die_end_addr,
                    unsigned long die_img_end_addr, unsigned long dev_max_img_size, unsigned long bb_mark_offset);

private:
    bool Block0PageListed(unsigned long page) const;

    const Rule* m_rule;
    const char* m_className;
    // Blank-page rule: one whole page of 0xFF from the module heap.
    unsigned char* m_pbBlankPage;
};
