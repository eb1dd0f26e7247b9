// Read: every page the scheme names is copied from the device into the
// image window, so that a master device can be read into an image.
#include "ose.h"
#include "stdnand.h"
#include "stdnand_Walk.h"

static const char* const kSrc = "nand\\stdnand_Read";

int StdNand::Read(ImagePageInfo& window)
{
    nandwalk::BlockWalk walk;
    walk.first = window.first_block;
    walk.end = nandwalk::WindowEnd(window, m_bb_mgr_p->NumBlocksReadGet());
    walk.ask = nandwalk::Ask::AbortOnly;
    dbgprintf("StdNand::Read()  blk %d to %d\n", static_cast<int>(walk.first), static_cast<int>(walk.end) - 1);
    m_bReadDone = true;
    SwitchToDie(0, nullptr);
    CELow();

    const hw::Reg16 single = m_nand_api_p->m_pSinglePort;
    const unsigned long wordBytes = m_DataWidth / 8;
    const std::uintptr_t winBeg = reinterpret_cast<std::uintptr_t>(window.beg_data_p);
    const std::uintptr_t winLast = window.last_data_p;
    walk.die = [&](unsigned long k, unsigned long*, unsigned long* dieBlocks) {
        for (unsigned long p = 0; p < m_PagesPerBlk; ++p) {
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
            const int setup = PageReadSetup(k, dieBlocks, p);
            Host()->ReadPhaseNotify(2);
            if (setup != 0) return 12;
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
        return 0;
    };
    int result = nandwalk::Run(*this, walk);
    if (result == 0 && m_otp_info_p) result = ReadOTP(window);
    Host()->ReadPhaseNotify(1);
    if (ResetDevice() != 0) result = 12;
    Host()->ReadPhaseNotify(2);
    if (result == 0) m_bb_mgr_p->NewImageDataNotify();
    return result;
}
