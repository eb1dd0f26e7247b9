// The pin engine's page state machine: from its registers (offsets 0x80 to
// 0xB0 from B) it runs a page program or a page compare on every selected
// lane by itself, in simulated time:
//   program: 0x80, the address cycles of the address slot, the page data
//            from the page buffer, 0x10, the busy-wait delay, ready wait;
//            with interleaved verify the page is then read back and compared;
//   compare: 0x00, the address cycles, 0x30 (two-byte read command), the
//            busy-wait delay, ready wait, data out compared lane by lane
//            under switch mask 1 (the data mask).
// A lane still busy at the state machine's own time-out sets its flag in
// control bits 4-7. A compare leaves the failing lanes in SM_COMP_Q_REG
// bits 0-3 (bits 4-7: more errors than the 4-bit counter holds) and each
// lane's bit errors in a nibble of the bit-error register.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FpgaBram.h"
#include "FpgaModel.h"
#include "SimBus.h"

namespace sim {

// What the state machine drives: the NAND buses of the four lanes. The
// device models behind it take the simulated time from the bus.
class SmLanes {
public:
    virtual ~SmLanes() = default;
    // Lanes the transfer runs on (chip enable low and a device present).
    virtual unsigned SelectedLanes() = 0;
    virtual void Command(unsigned lane, std::uint8_t cmd) = 0;
    virtual void Address(unsigned lane, std::uint8_t cycle) = 0;
    virtual void DataIn(unsigned lane, std::uint16_t value) = 0;
    virtual std::uint16_t DataOut(unsigned lane) = 0;
    // A page's worth of data cycles on one lane: the same as n DataIn or
    // DataOut calls in a row.
    virtual void DataInBurst(unsigned lane, const std::uint16_t* src, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) DataIn(lane, src[i]);
    }
    virtual void DataOutBurst(unsigned lane, std::uint16_t* dst, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) dst[i] = DataOut(lane);
    }
    // The lane's ready/busy line now.
    virtual bool Ready(unsigned lane) = 0;
    // When the line goes high, as far as the lane can tell ahead while only
    // the state machine drives it: kNever for a hung device; kUnknown makes
    // the state machine sample it step by step.
    static constexpr std::uint64_t kNever = UINT64_MAX;
    static constexpr std::uint64_t kUnknown = UINT64_MAX - 1;
    virtual std::uint64_t ReadyAtNs(unsigned) { return kUnknown; }
    // Data bits the compare-mask port tells the pin engine to ignore.
    virtual std::uint16_t CompareIgnoreMask() { return 0; }
};

class FpgaStateMachine {
public:
    static constexpr std::uint32_t kBusy = fpga::kSmBusy;
    static constexpr std::uint32_t kStartWrite = 0x100;
    static constexpr std::uint32_t kStartCompare1 = 0x200;
    static constexpr std::uint32_t kStartCompare2 = 0x400;
    static constexpr std::uint32_t kReset = fpga::kSmReset;

    struct Timing {
        std::uint64_t cycleNs = 30;          // one command, address or data cycle at 0 wait states
        std::uint64_t waitStateNs = 10;      // added per configured wait state
        std::uint64_t readyPollNs = 200;     // how often the ready lines are sampled
        std::uint64_t readyTimeoutNs = 2000000;
    };
    // Consecutive control-register reads, with no other board access among
    // them and all finding the same running transfer, that make the module's
    // poll loop: the next one moves simulated time ahead (see SkipAhead).
    static constexpr unsigned kPollsBeforeSkip = 4;

    // One transfer as it was started, for tests.
    struct Transfer {
        bool program;
        bool verify;             // a compare ran (compare start or interleaved verify)
        unsigned startBit;
        unsigned slot;
        std::uint32_t length;    // data units
        std::uintptr_t dataB;    // first data byte, from B (page RAM: ring start)
        unsigned lanes;
        std::uint64_t startNs;
        std::uint64_t endNs;     // 0 while running
    };

    FpgaStateMachine(SimBus& bus, FpgaModel& fpga, FpgaBram& bram, SmLanes& lanes);

    // Puts the state machine behind its registers in the FPGA model's table.
    void Install();

    // Runs every step whose time has come. Inline: the module polls the
    // control register for every transfer, and most polls find nothing due.
    void Advance()
    {
        if (m_op.active && !m_op.stalled && m_op.next <= m_bus.NowNs()) Step();
    }
    bool Running() const { return m_op.active; }
    // The busy-wait delay register exists (0xF110/0xF111 from revision 6).
    bool HasBusyWait() const;

    // ---- fault injection ----
    // The next transfer never ends (until a reset).
    void StallNextTransfer() { m_stallNext = true; }

    Timing timing;
    // Off: every poll costs its bus access, as the board spends it.
    bool skipPolls = true;
    // How far from its start a transfer's polls may be moved over: the
    // state machine's own ready time-out, which the module's poll budgets
    // for a transfer cover several times.
    std::uint64_t skipLimitNs = 2000000;
    const std::vector<Transfer>& Transfers() const { return m_log; }
    // Times the reset bit went up and down, in order.
    const std::vector<std::pair<std::uint64_t, bool>>& ResetEdges() const { return m_resetEdges; }

private:
    enum class Phase { Input, Settle, WaitReady, ReadInput, ReadSettle, ReadWait, Output };
    struct Op {
        bool active = false;
        bool program = false;
        bool verify = false;
        bool stalled = false;
        unsigned lanes = 0;
        unsigned slot = 0;
        std::uint32_t length = 0;
        unsigned unit = 1;
        unsigned addrBytes = 0;
        bool twoByteRead = false;
        std::uint64_t cycleNs = 0;
        std::uint64_t busyWaitNs = 0;
        Phase phase = Phase::Input;
        std::uint64_t next = 0;
        std::uint64_t deadline = 0;
        std::uint64_t startNs = 0;
        std::size_t logIndex = 0;
    };

    void Step();
    // The value a control-register read shows now.
    std::uint32_t CtrlValue(const FpgaReg& r) const;
    // Counts a control-register read into the current run of identical polls;
    // true once the run is long enough to skip.
    bool PollRun(std::uint32_t value);
    void SkipAhead();
    // When every lane of the transfer is ready; false when a lane hangs or
    // cannot tell ahead.
    bool LanesReadyAt(std::uint64_t& readyAt) const;
    void Start(std::uint32_t startBit);
    void Finish();
    void ResetAll();
    bool WaitReady(std::uint64_t now, Phase nextPhase, std::uint64_t nextDelay);
    void Compare();
    void CompareByUnit(std::uint32_t mask);
    // A lane's bit errors into SM_COMP_Q_REG and the bit-error register.
    void RecordErrors(unsigned lane, unsigned errors);
    // The transfer's data units from block RAM in one go; false where a byte
    // would fault (no RAM, a load still filling it).
    bool FetchData();
    std::uintptr_t DataByteB(std::uint32_t k, unsigned byte) const;
    std::uint16_t DataUnit(std::uint32_t k) const;
    std::uint32_t Slot(unsigned w) const;

    std::uint32_t Reg(std::uintptr_t offB) { return m_fpga.At(offB).Effective(); }
    void CtrlWrite(FpgaReg& r, std::uint32_t value);

    SimBus& m_bus;
    FpgaModel& m_fpga;
    FpgaBram& m_bram;
    SmLanes& m_lanes;

    std::uint32_t m_flags = 0;     // lane time-outs, bits 4-7
    std::uint32_t m_compQ = 0;
    std::uint32_t m_bitError = 0;
    std::uint32_t m_switch1 = 0;   // data mask of the running transfer
    std::uintptr_t m_dataB = 0;    // where this transfer's data starts
    bool m_ring = false;           // data in the Quickstride page RAM ring

    Op m_op;
    std::uint64_t m_pollAccess = 0;   // bus access count at the last control read
    std::uint32_t m_pollValue = 0;    // what it showed
    unsigned m_pollRun = 0;           // identical reads in a row
    std::vector<std::uint8_t> m_dataBytes;   // scratch of FetchData
    std::vector<std::uint16_t> m_data;       // the running transfer's data units
    std::vector<std::uint16_t> m_dataLines;  // the same as an 8-bit lane drives them
    std::vector<std::uint16_t> m_got;        // one lane's data out
    bool m_stallNext = false;
    std::vector<Transfer> m_log;
    std::vector<std::pair<std::uint64_t, bool>> m_resetEdges;
};

}  // namespace sim
