// One-time-programmable pages: parts that have them reach them through an
// entry command sequence; each OTP page is one host sector and is blank
// checked, programmed, verified and read at the end of the main operation.
#include <vector>

#include "ose.h"
#include "stdnand.h"
#include "stdnand_Walk.h"

static const char* const kSrc = "nand\\stdnand_OTP";

namespace {

enum class OtpOp { BlankCheck, Program, Verify, Read };

using nandwalk::BusWord16;

class OtpWalk {
public:
    OtpWalk(StdNand& e, OtpOp op, ImagePageInfo* window) : m_e(e), m_op(op), m_window(window) {}

    int Run()
    {
        const NAND_OTP_Info& info = *m_e.m_otp_info_p;
        if (m_op == OtpOp::BlankCheck) dbgprintf("StdNand::BlankCheckOTP()\n");
        for (std::uint32_t i = 0; i < info.dwCount; ++i) {
            const NAND_OTP_Entry& entry = info.pEntries[i];
            if (!Selected(entry)) continue;
            switch (m_op) {
            case OtpOp::Program: dbgprintf("StdNand::ProgramOTP() sector #%d\n", static_cast<int>(i)); break;
            case OtpOp::Verify: dbgprintf("StdNand_MT29FOTP::VerifyOTP() sector #%d\n", static_cast<int>(i)); break;
            case OtpOp::Read: dbgprintf("StdNand::ReadOTP() sector #%d\n", static_cast<int>(i)); break;
            case OtpOp::BlankCheck: break;
            }
            const int r = Entry(info, entry);
            if (r != 0) return r;
        }
        if (m_op == OtpOp::BlankCheck) dbgprintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
        return 0;
    }

private:
    bool Selected(const NAND_OTP_Entry& entry)
    {
        const bool selected = m_e.Host()->BlockSelectGet(1, entry.dwSector) != 0;
        if (m_op == OtpOp::BlankCheck) return selected || m_e.m_bForceOTPBlankCheck;
        // The window's block fields count host sectors here.
        const std::uint32_t first = m_window->first_block;
        return entry.dwSector >= first && entry.dwSector - first < m_window->num_blocks && selected;
    }

    int FailCode() const
    {
        switch (m_op) {
        case OtpOp::Program: return 6;
        case OtpOp::Verify: return 11;
        case OtpOp::BlankCheck: return 3;
        case OtpOp::Read: break;
        }
        return 12;
    }

    // The entry's data in the window; an irreversible write must never take
    // bytes from outside it.
    unsigned char* DataPlace(std::uint64_t words)
    {
        std::uint64_t start = 0, size = 0, winStart = 0, winSize = 0;
        const std::uint64_t wordBytes = m_e.m_DataWidth / 8;
        if (!m_e.SectorSpanGet(m_sector, start, size) || !m_e.SectorSpanGet(m_window->first_block, winStart, winSize) ||
            start < winStart)
            ExcErrorMsg(40, __LINE__, kSrc, nullptr);
        const std::uint64_t offset = (start - winStart) * m_e.m_DataWidth / 8;
        const std::uintptr_t beg = reinterpret_cast<std::uintptr_t>(m_window->beg_data_p);
        const std::uint64_t have =
            m_window->last_data_p >= beg ? static_cast<std::uint64_t>(m_window->last_data_p - beg) + 1 : 0;
        if (offset > have || words * wordBytes > have - offset) ExcErrorMsg(40, __LINE__, kSrc, nullptr);
        return m_window->beg_data_p + offset;
    }

    int Entry(const NAND_OTP_Info& info, const NAND_OTP_Entry& entry)
    {
        m_sector = entry.dwSector;
        std::uint64_t start = 0, words64 = 0;
        if (!m_e.SectorSpanGet(entry.dwSector, start, words64)) ExcErrorMsg(40, __LINE__, kSrc, nullptr);
        const unsigned long words = static_cast<unsigned long>(words64);
        unsigned char* data = m_op == OtpOp::BlankCheck ? nullptr : DataPlace(words64);

        unsigned long dieBlocks[StdNand::MAX_SOCKET_NUM];
        unsigned long dieIndex[StdNand::MAX_SOCKET_NUM];
        m_e.BlockNumTranslate(entry.dwBlock, nullptr, dieBlocks, dieIndex);
        const unsigned long dies = m_e.DieCount();
        for (unsigned long d = 0; d < dies; ++d) {
            if (!m_e.CheckDieExist(d, dieIndex) || !m_e.SwitchToDie(d, dieIndex)) continue;
            m_e.CELow();
            if (m_e.ResetDie() != 0) return m_op == OtpOp::Program ? 6 : 12;
            if (m_op == OtpOp::Read && m_firstRead) {
                m_e.Host()->TimingValueSet(50000);
                m_firstRead = false;
            }
            m_e.CELow();
            const unsigned n = info.ucEntryLength < sizeof info.ucEntryCmds ? info.ucEntryLength
                                                                          : sizeof info.ucEntryCmds;
            for (unsigned c = 0; c < n; ++c) m_e.CmdCycle(info.ucEntryCmds[c]);
            m_e.CmdCycle(m_op == OtpOp::Program ? StdNand::CMD_PROGRAM : StdNand::CMD_READ);
            if (m_e.GetDevParms()->dwPageFlags & 0x10000u) {
                m_e.CEHigh();
                m_e.CELow();
            }
            Address(entry, dieBlocks);
            if (m_op == OtpOp::Program) {
                Write(data, words);
                if (info.ucFlags & OTP_FLAG_PROG_CONFIRM) m_e.CmdCycle(info.ucProgConfirm);
            } else if (info.ucFlags & OTP_FLAG_READ_CONFIRM) {
                m_e.CmdCycle(info.ucReadConfirm);
            }
            m_e.CELow();
            m_e.Host()->TimingValue2Set(5);

            const unsigned long base = StdNand::DeviceAddrCompute(dieBlocks[0], entry.dwPage) + entry.dwColumn;
            const int r = DataPhase(data, words, base);
            if (r != 0) return r;
        }
        return 0;
    }

    void Address(const NAND_OTP_Entry& entry, const unsigned long* dieBlocks)
    {
        const std::uint32_t style = m_e.m_AleStyle;
        if (style > 7) return;
        const int columnCycles = style <= 1 ? 1 : 2;
        const int cycles = StdNand::AddrCyclesOfStyle(style);
        unsigned char bytes[StdNand::MAX_SOCKET_NUM][8] = {};
        for (int s = 0; s < StdNand::MAX_SOCKET_NUM; ++s) {
            const std::uint32_t row = static_cast<std::uint32_t>(dieBlocks[s] * m_e.m_PagesPerBlk + entry.dwPage);
            int c = 0;
            bytes[s][c++] = static_cast<unsigned char>(entry.dwColumn);
            if (columnCycles == 2) bytes[s][c++] = static_cast<unsigned char>(entry.dwColumn >> 8);
            for (int b = 0; c < cycles; ++b) bytes[s][c++] = static_cast<unsigned char>(row >> (8 * b));
        }
        m_e.AddrCyclesSend(bytes, 0, cycles);
    }

    void Write(unsigned char* data, unsigned long words)
    {
        if (m_e.m_DataWidth == 8) {
            m_e.m_nand_api_p->DataWriteBuff8(data, words);
            return;
        }
        std::vector<unsigned short> w(words ? words : 1);
        for (unsigned long i = 0; i < words; ++i) w[i] = BusWord16(data, i);
        m_e.m_nand_api_p->DataWriteBuff16(w.data(), words);
    }

    int DataPhase(unsigned char* data, unsigned long words, unsigned long base)
    {
        const int address = static_cast<int>(base);
        if (m_op == OtpOp::Program) {
            // The write cannot be undone: wait for it and read its pass/fail
            // before anything else reaches the device.
            if (m_e.BusyWait(static_cast<int>(m_e.GetDevParms()->dwProgPolls), AlgorithmTypes::DEV_OP_PROGRAM, address,
                             true) != 0)
                return 6;
            nandwalk::StatusCompareSet(m_e);
            const unsigned short m = m_e.m_nand_api_p->m_pGangPort.Read();
            if (m != 0 &&
                m_e.MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, static_cast<unsigned char>(m), base,
                               m_e.ComparePortGet()) == 0)
                return 6;
            return 0;
        }
        // The page is being loaded after the read address; data comes out
        // only once the device is ready again.
        if (m_e.BusyWait(static_cast<int>(m_e.m_read_timeout), AlgorithmTypes::DEV_OP_READ, address, true) != 0)
            return FailCode();
        m_e.CmdCycle(StdNand::CMD_READ);

        const hw::Reg16 single = m_e.m_nand_api_p->m_pSinglePort;
        const hw::Reg16 gang = m_e.m_nand_api_p->m_pGangPort;
        const bool bus8 = m_e.m_DataWidth == 8;
        switch (m_op) {
        case OtpOp::Read:
            for (unsigned long i = 0; i < words; ++i) {
                const unsigned short v = single.Read();
                if (bus8) {
                    data[i] = static_cast<unsigned char>(v);
                } else {
                    data[2 * i] = static_cast<unsigned char>(v >> 8);
                    data[2 * i + 1] = static_cast<unsigned char>(v);
                }
            }
            return 0;
        case OtpOp::Verify:
            m_e.CompareMaskSet(m_e.m_DefBBMarkCompMask);
            for (unsigned long i = 0; i < words; ++i) {
                m_e.ComparePortSet(bus8 ? data[i] : BusWord16(data, i));
                const unsigned short m = gang.Read();
                if (m != 0 &&
                    m_e.MisCompare(AlgorithmTypes::DEV_OP_VERIFY, static_cast<unsigned char>(m), base + i,
                                   m_e.ComparePortGet()) == 0)
                    return 11;
            }
            return 0;
        case OtpOp::BlankCheck:
            m_e.CompareMaskSet(m_e.m_DefBBMarkCompMask);
            m_e.ComparePortSet(0xFFFF);
            for (unsigned long i = 0; i < words; ++i) {
                const unsigned short m = gang.Read();
                if (m != 0 &&
                    m_e.MisCompare(AlgorithmTypes::DEV_OP_BLANKCHECK, static_cast<unsigned char>(m), base + i, 0xFFFF) ==
                        0)
                    return 3;
            }
            return 0;
        case OtpOp::Program: break;
        }
        return 0;
    }

    StdNand& m_e;
    OtpOp m_op;
    ImagePageInfo* m_window;
    unsigned long m_sector = 0;
    bool m_firstRead = true;
};

}  // namespace

int StdNand::BlankCheckOTP()
{
    if (!m_otp_info_p) return 0;
    return OtpWalk(*this, OtpOp::BlankCheck, nullptr).Run();
}

int StdNand::ProgramOTP(ImagePageInfo& window)
{
    if (!m_otp_info_p) return 0;
    return OtpWalk(*this, OtpOp::Program, &window).Run();
}

int StdNand::VerifyOTP(ImagePageInfo& window)
{
    if (!m_otp_info_p) return 0;
    return OtpWalk(*this, OtpOp::Verify, &window).Run();
}

int StdNand::ReadOTP(ImagePageInfo& window)
{
    if (!m_otp_info_p) return 0;
    return OtpWalk(*this, OtpOp::Read, &window).Run();
}
