#include "Pratterly2Layout.h"

namespace pratterly2 {

std::uint32_t Layout::SmallBlocks() const
{
    std::uint32_t n = 0;
    for (const SmallRegion& r : small) n += r.blocks;
    return n;
}

std::uint32_t Layout::LanguageStart(std::uint32_t devBlocks, std::uint32_t languages) const
{
    const std::uint64_t top = std::uint64_t{finalBlocks} + std::uint64_t{kLanguageBlocks} * languages;
    return devBlocks >= top ? static_cast<std::uint32_t>(devBlocks - top) : 0;
}

std::uint32_t Layout::WorkSlots(std::uint32_t languages) const
{
    const std::uint32_t fixedEnd = fixedSlot + kFixedSlots * static_cast<std::uint32_t>(fixedTables.size());
    const std::uint32_t languageEnd = languageSlot + kRegionSlots * languages;
    return fixedEnd > languageEnd ? fixedEnd : languageEnd;
}

bool Layout::Fits(std::uint32_t devBlocks, std::uint32_t languages) const
{
    if (languages == 0 || languages > kMaxLanguages || areas.empty()) return false;
    // The last skip area below the language regions keeps at least a block.
    const std::uint64_t need = std::uint64_t{finalBlocks} + std::uint64_t{kLanguageBlocks} * languages +
                               areas.back().start + 1;
    return devBlocks >= need;
}

LaneMapper::LaneMapper(const Layout& layout, std::uint32_t devBlocks, std::uint32_t languages,
                       const BB_LIST_ENTRY* list, std::uint32_t listed)
    : m_layout(layout),
      m_dev_blocks(devBlocks),
      m_languages(languages),
      m_r0(layout.LanguageStart(devBlocks, languages)),
      m_list(list),
      m_listed(list ? listed : 0)
{
}

bool LaneMapper::Bad(std::uint64_t block) const
{
    for (std::uint32_t i = 0; i < m_listed; ++i)
        if (m_list[i].bad_blk == block) return true;
    return false;
}

std::uint64_t LaneMapper::FirstGood(std::uint64_t from) const
{
    while (Bad(from)) ++from;
    return from;
}

std::uint64_t LaneMapper::GoodRun(std::uint64_t from, std::uint32_t count) const
{
    std::uint64_t v = from;
    for (;;) {
        bool hit = false;
        std::uint64_t highest = 0;
        for (std::uint32_t i = 0; i < m_listed; ++i) {
            const std::uint64_t b = m_list[i].bad_blk;
            if (b >= v && b < v + count && (!hit || b > highest)) {
                hit = true;
                highest = b;
            }
        }
        if (!hit) return v;
        v = highest + 1;
    }
}

std::uint32_t LaneMapper::Bounded(LaneMap& m, std::uint64_t value, std::uint64_t last, std::uint32_t from)
{
    if (value <= last) return static_cast<std::uint32_t>(value);
    if (!m.fault) {
        m.fault = true;
        m.faultFrom = from;
    }
    return static_cast<std::uint32_t>(last);
}

LaneMap LaneMapper::Search() const
{
    LaneMap m;
    m.first1 = Bounded(m, FirstGood(1), kFirstSkipEnd, 1);

    // Each small region from where the one before ends, all below the target.
    std::uint32_t from = kSmallRegionsFrom;
    for (std::size_t i = 0; i < m_layout.small.size() && i < kMaxSmallRegions; ++i) {
        const std::uint32_t size = m_layout.small[i].blocks;
        m.smallStart[i] = Bounded(m, GoodRun(from, size), m_layout.collapseTarget - size, from);
        from = m.smallStart[i] + size;
    }

    for (std::size_t i = 0; i < m_layout.areas.size() && i < kMaxSkipAreas; ++i) {
        const std::uint32_t start = m_layout.areas[i].start;
        const std::uint32_t end = i + 1 < m_layout.areas.size() ? m_layout.areas[i + 1].start : m_r0;
        m.areaGood[i] = Bounded(m, FirstGood(start), end - 1, start);
    }

    for (std::uint32_t k = 0; k < m_languages && k < kMaxLanguages; ++k) {
        const std::uint32_t r = m_r0 + kLanguageBlocks * k;
        const std::uint32_t runEnd = r + kLanguageRunPart - 1;   // the runs end by R_k + 67
        const std::uint32_t last = r + kLanguageBlocks - 1;
        m.a[k] = Bounded(m, GoodRun(r, 2), runEnd - 3, r);
        m.b[k] = Bounded(m, GoodRun(std::uint64_t{m.a[k]} + 2, 2), runEnd - 1, r);
        m.c[k] = Bounded(m, FirstGood(r + kLanguageRunPart), last, r + kLanguageRunPart);
        m.d[k] = Bounded(m, FirstGood(std::uint64_t{m.c[k]} + 1), last, r + kLanguageRunPart);
    }
    return m;
}

Translation LaneMapper::SkipArea(std::uint32_t logical, std::uint32_t start, std::uint32_t last) const
{
    const std::uint64_t p = SkipRuleTranslate(m_list, m_listed, logical, start);
    if (p > last) return {last, false};
    return {static_cast<std::uint32_t>(p), true};
}

Translation LaneMapper::Translate(const LaneMap& m, std::uint32_t logical) const
{
    if (logical == 0) return SkipArea(0, 0, 0);
    if (logical <= kFirstSkipEnd) return SkipArea(logical, 1, kFirstSkipEnd);

    std::uint32_t first = kSmallRegionsFrom;
    for (std::size_t i = 0; i < m_layout.small.size() && i < kMaxSmallRegions; ++i) {
        const std::uint32_t size = m_layout.small[i].blocks;
        if (logical < first + size) return {m.smallStart[i] + (logical - first), true};
        first += size;
    }

    const std::uint32_t target = m_layout.collapseTarget;
    if (logical <= target) return {target, logical == target && !Bad(target)};

    for (std::size_t i = 0; i < m_layout.areas.size(); ++i) {
        const std::uint32_t end = i + 1 < m_layout.areas.size() ? m_layout.areas[i + 1].start : m_r0;
        if (logical < end) return SkipArea(logical, m_layout.areas[i].start, end - 1);
    }

    const std::uint32_t k = (logical - m_r0) / kLanguageBlocks;
    if (k < m_languages && k < kMaxLanguages) {
        const std::uint32_t r = m_r0 + kLanguageBlocks * k;
        const std::uint32_t c = logical - r;
        if (c < 2) return {m.a[k] + c, true};
        if (c < 4) return {m.b[k] + c - 2, true};
        if (c < kLanguageRunPart) {
            const std::uint64_t p = SkipRuleTranslate(m_list, m_listed, std::uint64_t{m.b[k]} + c - 2, m.b[k] + 2);
            if (p >= r + kLanguageRunPart) return {r + kLanguageRunPart - 1, false};
            return {static_cast<std::uint32_t>(p), true};
        }
        return SkipArea(logical, r + kLanguageRunPart, r + kLanguageBlocks - 1);
    }
    return SkipArea(logical, m_dev_blocks - m_layout.finalBlocks, m_dev_blocks - 1);
}

}  // namespace pratterly2
