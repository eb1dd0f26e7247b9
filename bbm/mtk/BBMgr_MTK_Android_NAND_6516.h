// "MTK Android Nand Writer 6516": the skip layout from block 0 plus one
// logical block more, the table block, which always lies on the device's
// last physical block on every socket.
//
// Table block pages (P = pages per block, M = main-area bytes):
//
//   P-1             list page, per socket: the socket's listed bad blocks
//                   as big-endian u32 from byte 0, the rest 0x00 (the
//                   image's page until detection has run)
//   0, 1, P-2, P-4  mark pages:
//                     0 ... 40          MARK with its terminating zero
//                     M + 2 x position  0x00 (a spare byte)
//                     all others        0xFF
//   every other     0xFF
//
// On a 16-bit bus the mark page's first 42 bytes and the whole list page
// go out with the bytes of each pair exchanged.
#pragma once
#include <cstdint>

#include "BBMgr_Skip.h"

class BBMgr_MTK6516 : public BBMgr_Skip {
public:
    static constexpr char MARK[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
    static_assert(sizeof MARK == 41, "the mark is 40 characters and its zero");
    // The setting's value that stands for the default spare word.
    static constexpr std::uint32_t kMarkPositionDefault = 0x0FFFFFFFu;
    static constexpr std::uint32_t kMarkPositionDefaultWord = 24;

    using BBMgr_Skip::BBMgr_Skip;
    ~BBMgr_MTK6516() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK6516>(params); }

    void Initialize() override;
    std::uint32_t NumBlocksProgGet() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start) override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    bool NeedBBMStyleErase() override;

    // Exchanges the two bytes of every pair at an even offset below n.
    virtual void SwapBuff(unsigned char* buf, unsigned long n);

private:
    void BuildFixedPages();
    void BuildListPage(int lane);
    // Fails the lanes whose layout collides with the table block or whose
    // list does not fit the list page; true when no socket is left.
    bool CheckLanes();

    std::uint32_t m_table_blk = 0;
    bool m_bSetBBTable = false;
    std::uint32_t m_mark_pos = 0;
    unsigned char* m_list_buf[MAX_SOCKET_NUM] = {};
    unsigned char* m_mark_page = nullptr;
    unsigned char* m_ff_page = nullptr;
};
