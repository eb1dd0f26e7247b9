// The QMP layout (16 partitions in blocks, Start 0xFFFFFFFF unused, used
// partitions first, ascending, without overlap, each skip-mapped on its
// own, the step-down selection) repeated on BBMgr_Qualcomm by schemes that
// change only its setting names, shortage line, mark array and how it is
// offered, or keep the blocks after the last partition's data selected.
//
// QmpCopyStyle holds those differences. This base adds no virtual slot and
// writes no destructor line of its own (the style's class name is the one
// written), so each registered class keeps the slots and the trace of a
// class derived from BBMgr_Qualcomm directly.
#pragma once
#include <cstdint>

#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"

struct QmpCopyStyle {
    enum Marks {
        kSpareBytes,  // one entry per spare byte, from the mark trio
        kFixed64,     // 64 entries, from the mark trio
        kByMainArea,  // 16, 64 or 224 entries for 512, 2048 or 4096 main bytes, from the mark trio
        kSeven,       // factory marks in spare words 0 and 5 (18 bytes)
        kInfinion,    // 55 entries: spare bytes 0, 52 and 53 (words 0, 26, 27)
    };
    enum Offer { kAlways, kAboveSmallPage, kNever };

    const char* className;     // the destructor line
    const char* src;           // source name of its errors
    const char* prefix;        // "<prefix> 1 Start" ...
    const char* shortageLine;  // PartitionCore::kShortageSkt or kShortageDut
    bool keepTail;             // blocks after the last entry's data stay selected; one commit
    Marks marks;
    Offer offer;
};

class QmpCopyScheme : public PartitionScheme<BBMgr_Qualcomm> {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static constexpr std::uint32_t kSmallPageWords = 512;

    // The style, then the fourteen constructor values of BadBlockMgr.
    template <class... Args>
    explicit QmpCopyScheme(const QmpCopyStyle& style, Args... args)
        : PartitionScheme({style.prefix, kPartitions, style.shortageLine}, style.src, args...), m_style(style)
    {
    }

    ~QmpCopyScheme() override;

    void Initialize() override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;
    // With the tail kept selected, lanes without a block inside the
    // partition get no data, and blank check asks for the lanes with data.
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BBMDisturbBlankCheck() override;

    // The array built, whether offered or not.
    const unsigned short* MarkArray() const { return m_pwSpecialBBmark; }

protected:
    // Between reading the table and the selection.
    virtual void ReadMoreSettings() {}
    void BuildMarks();

    const QmpCopyStyle& m_style;
    unsigned short* m_pwSpecialBBmark = nullptr;
};
