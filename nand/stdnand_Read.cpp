// Read: every page the scheme names is copied from the device into the
// image window, so that a master device can be read into an image.
#include "ose.h"
#include "stdnand.h"

static const char* const kSrc = "nand\\stdnand_Read";

int StdNand::Read(ImagePageInfo& window)
{
    const unsigned long first = window.first_block;
    const unsigned long stop = first + window.num_blocks;
    const unsigned long limit = m_bb_mgr_p->NumBlocksReadGet();
    const unsigned long end = stop < limit ? stop : limit;
    dbgprintf("StdNand::Read()  blk %d to %d\n", static_cast<int>(first), static_cast<int>(end) - 1);
    m_bReadDone = true;
    SwitchToDie(0, nullptr);
    CELow();

    const hw::Reg16 single = m_nand_api_p->m_pSinglePort;
    const unsigned long wordBytes = m_DataWidth / 8;
    const std::uintptr_t winBeg = reinterpret_cast<std::uintptr_t>(window.beg_data_p);
    const std::uintptr_t winLast = window.last_data_p;
    int result = 0;
    const unsigned long dies = DieCount();
    for (unsigned long k = first; k < end && result == 0; ++k) {
        if (Host()->SystemEventCheck() != 0) {
            result = 1;
            break;
        }
        unsigned long phys[MAX_SOCKET_NUM];
        unsigned long dieBlocks[MAX_SOCKET_NUM];
        unsigned long dieIndex[MAX_SOCKET_NUM];
        BlockNumTranslate(k, phys, dieBlocks, dieIndex);
        for (unsigned long d = 0; d < dies && result == 0; ++d) {
            if (!CheckDieExist(d, dieIndex) || !SwitchToDie(d, dieIndex)) continue;
            for (unsigned long p = 0; p < m_PagesPerBlk && result == 0; ++p) {
                const unsigned long words = m_bb_mgr_p->NumWordsReadPerPageGet(k, p);
                unsigned char* dst = nullptr;
                m_bb_mgr_p->PageDataGetRead(k, p, dst, window);
                if (!dst) continue;
                // The page goes into the host's window and nowhere else.
                const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(dst);
                const std::uint64_t bytes = static_cast<std::uint64_t>(words) * wordBytes;
                if (at < winBeg || at > winLast || (bytes && bytes - 1 > winLast - at))
                    ExcErrorMsg(40, __LINE__, kSrc, nullptr);

                Host()->ReadPhaseNotify(1);
                if (PageReadSetup(k, dieBlocks, p) != 0) result = 12;
                Host()->ReadPhaseNotify(2);
                if (result != 0) break;
                if (wordBytes == 1) {
                    for (unsigned long i = 0; i < words; ++i) dst[i] = static_cast<unsigned char>(single.Read());
                } else {
                    // Stored in the controller's byte order, high byte first.
                    for (unsigned long i = 0; i < words; ++i) {
                        const unsigned short w = single.Read();
                        dst[2 * i] = static_cast<unsigned char>(w >> 8);
                        dst[2 * i + 1] = static_cast<unsigned char>(w);
                    }
                }
            }
        }
    }
    if (result == 0 && m_otp_info_p) result = ReadOTP(window);
    Host()->ReadPhaseNotify(1);
    if (ResetDevice() != 0) result = 12;
    Host()->ReadPhaseNotify(2);
    if (result == 0) m_bb_mgr_p->NewImageDataNotify();
    return result;
}
