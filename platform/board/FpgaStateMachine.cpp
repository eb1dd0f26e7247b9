/*
 * Simulates a NAND page program or compare that one register write starts and that then runs in
 * simulated time. Start checks the configuration, copies it into m_op, guards the buffer and sets
 * the first due time; Step carries the transfer from phase to phase, driving the lanes and filling
 * m_flags, m_compQ and m_bitError. No timer is involved: register accesses call Advance, which
 * lets Step catch up with the bus clock. A run of identical control-register polls instead makes
 * SkipAhead move that clock forward. Finish or ResetAll ends the transfer and releases the guard.
 */
#include "FpgaStateMachine.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace sim {

namespace {
constexpr std::uintptr_t kSlotBytes = 0x20;
}  // namespace

FpgaStateMachine::FpgaStateMachine(SimBus& bus, FpgaModel& fpga, FpgaBram& bram, SmLanes& lanes)
    : m_bus(bus), m_fpga(fpga), m_bram(bram), m_lanes(lanes)
{
}

bool FpgaStateMachine::HasBusyWait() const
{
    // The low half is compared as the version, the top byte as the revision: 0x0600F110 passes,
    // 0x0500F110 does not.
    const std::uint32_t v = m_fpga.Numbered(12).value;
    const std::uint32_t version = v & 0xFFFF;
    return (version == 0xF110 || version == 0xF111) && (v >> 24) >= 6;
}

void FpgaStateMachine::Install()
{
    using namespace fpga;
    // Every access first brings the state machine up to the bus time.
    for (std::uintptr_t off : {kSmCount, kSmStartAddr, kSwitchMask1, kSwitchMask2, kSwitchMask3}) {
        FpgaReg& r = m_fpga.At(off);
        r.onRead = [this](FpgaReg& reg) -> std::uint32_t { Advance(); return reg.value; };
        r.onWrite = [this](FpgaReg& reg, std::uint32_t v) { Advance(); reg.Store(v); };
    }
    m_fpga.At(kSmCtrl).onRead = [this](FpgaReg& r) -> std::uint32_t {
        Advance();
        std::uint32_t v = CtrlValue(r);
        // Idle or stalled reads never reach PollRun. After a skip the value is built anew, because
        // the transfer may have ended and dropped its busy bit.
        if (skipPolls && m_op.active && !m_op.stalled && PollRun(v)) {
            SkipAhead();
            v = CtrlValue(r);
        }
        return v;
    };
    m_fpga.At(kSmCtrl).onWrite = [this](FpgaReg& r, std::uint32_t v) { CtrlWrite(r, v); };
    m_fpga.At(kSmCompQ).onRead = [this](FpgaReg&) -> std::uint32_t { Advance(); return m_compQ; };
    m_fpga.At(kBitError).onRead = [this](FpgaReg&) -> std::uint32_t { Advance(); return m_bitError; };
    for (std::uintptr_t off : {kSmCompQ, kBitError})
        m_fpga.At(off).onWrite = [](FpgaReg& r, std::uint32_t) {
            throw BusFault("state machine: result register " + r.name + " is read-only");
        };
    auto busyWaitCheck = [this] {
        if (!HasBusyWait()) throw BusFault("state machine: this FPGA has no busy-wait delay register");
    };
    m_fpga.At(kSmBusyWait).onRead = [busyWaitCheck](FpgaReg& r) -> std::uint32_t { busyWaitCheck(); return r.value; };
    m_fpga.At(kSmBusyWait).onWrite = [busyWaitCheck](FpgaReg& r, std::uint32_t v) { busyWaitCheck(); r.Store(v); };
    auto qsCheck = [this] {
        if (!m_bram.Quickstride())
            throw BusFault("state machine: the buffer offset register exists only on the Quickstride FPGA");
    };
    m_fpga.At(kQsBufOffset).onRead = [qsCheck](FpgaReg& r) -> std::uint32_t { qsCheck(); return r.value; };
    m_fpga.At(kQsBufOffset).onWrite = [this, qsCheck](FpgaReg& r, std::uint32_t v) { qsCheck(); Advance(); r.Store(v); };
}

std::uint32_t FpgaStateMachine::CtrlValue(const FpgaReg& r) const
{
    return (r.value & 0xFFFF0000u) | (m_op.active ? kBusy : 0) | m_flags;
}

bool FpgaStateMachine::PollRun(std::uint32_t value)
{
    // This read is the bus's latest access.
    const std::uint64_t access = m_bus.accessCount;
    // An access count one above the last poll's shows that nothing else used the bus in between.
    // Reads at accesses 10 to 14 with the same value give runs 1 to 5, and the fifth exceeds
    // kPollsBeforeSkip; a gap or a changed value starts again at 1.
    m_pollRun = access == m_pollAccess + 1 && value == m_pollValue ? m_pollRun + 1 : 1;
    m_pollAccess = access;
    m_pollValue = value;
    return m_pollRun > kPollsBeforeSkip;
}

// The module is polling, and nothing it reads changes until the transfer
// ends: the transfer's steps run at once, each at the simulated time it is
// due, while every lane tells when it will be ready, no lane hangs past the
// time-out and the step lies within skipLimitNs of the transfer's start.
// The module's poll loops then behave as on the board: such a transfer ends
// well inside their budgets, so only the number of polls that see it busy
// shrinks. A hung lane, a stalled transfer or the rest of a longer one is
// polled poll by poll, with the board's time-outs and times.
void FpgaStateMachine::SkipAhead()
{
    while (m_op.active && !m_op.stalled) {
        std::uint64_t readyAt = 0;
        if (!LanesReadyAt(readyAt)) return;
        std::uint64_t at = m_op.next;
        if ((m_op.phase == Phase::WaitReady || m_op.phase == Phase::ReadWait) && readyAt > at) {
            if (readyAt > m_op.deadline) return;
            // Samples fall every readyPollNs from the current one, the last at the time-out.
            const std::uint64_t poll = std::max<std::uint64_t>(timing.readyPollNs, 1);
            // Rounds up to whole sampling intervals: with at 1000, readyAt 1450 and poll 200,
            // three intervals give 1600. Without the clamp the sample could fall after the
            // deadline.
            at = std::min(at + (readyAt - at + poll - 1) / poll * poll, m_op.deadline);
        }
        if (at > m_op.startNs + skipLimitNs) return;
        const std::uint64_t now = m_bus.NowNs();
        if (at > now) m_bus.AdvanceNs(at - now);
        m_op.next = at;
        Step();
    }
}

bool FpgaStateMachine::LanesReadyAt(std::uint64_t& readyAt) const
{
    // The slowest selected lane decides. With no lane selected the result stays 0, which SkipAhead
    // takes as ready already.
    readyAt = 0;
    for (unsigned lane = 0; lane < 4; ++lane) {
        if (!(m_op.lanes & (1u << lane))) continue;
        const std::uint64_t r = m_lanes.ReadyAtNs(lane);
        if (r == SmLanes::kUnknown || r == SmLanes::kNever) return false;
        readyAt = std::max(readyAt, r);
    }
    return true;
}

void FpgaStateMachine::CtrlWrite(FpgaReg& r, std::uint32_t value)
{
    // Lets a transfer whose last step is due finish first; otherwise Start would reject the new
    // one as overlapping.
    Advance();
    const std::uint32_t old = r.value;
    r.value = value & 0xFFFF0000u;
    if ((old ^ r.value) & kReset) m_resetEdges.emplace_back(m_bus.NowNs(), (r.value & kReset) != 0);
    if (r.value & kReset) {
        ResetAll();
        return;
    }
    const std::uint32_t starts = value & (kStartWrite | kStartCompare1 | kStartCompare2);
    if (std::popcount(starts) > 1) throw BusFault("state machine: more than one start bit written at once");
    if (starts) Start(starts);
}

// The configuration checks come before a member is changed, so a rejected start keeps the earlier
// results and a requested stall. m_op is assigned last, from a complete local copy.
void FpgaStateMachine::Start(std::uint32_t startBit)
{
    if (m_op.active) throw BusFault("state machine: transfer started while the previous one still runs");
    using namespace fpga;
    const std::uint32_t count = Reg(kSmCount);
    const std::uint32_t startAddr = Reg(kSmStartAddr);
    Op op;
    op.addrBytes = count & 7;
    if (op.addrBytes < 1 || op.addrBytes > 5)
        throw BusFault("state machine: " + std::to_string(op.addrBytes) + " address bytes configured");
    // Bit 0x400 wins and selects 16-bit units; 8-bit units need both 0x100 and 0x200, so one of
    // them alone is refused.
    if (count & 0x400) op.unit = 2;
    else if ((count & 0x300) == 0x300) op.unit = 1;
    else throw BusFault("state machine: no bus width configured");
    op.twoByteRead = (count & 0x10) != 0;
    op.program = startBit == kStartWrite;
    op.verify = !op.program || (count & 0x20) != 0;
    // Bits 12 to 14 hold the wait states: at the default timing, 0x3000 makes a cycle 30 + 3 * 10
    // = 60 ns.
    op.cycleNs = timing.cycleNs + ((count >> 12) & 7) * timing.waitStateNs;
    // Widened to 64 bits first, since the product can exceed 32 bits. A register value of 96 gives
    // 2000 ns.
    op.busyWaitNs = HasBusyWait() ? static_cast<std::uint64_t>(Reg(kSmBusyWait)) * 1000 / 48 : 0;
    op.length = startAddr & 0xFFFF;
    op.slot = (startAddr >> 29) & 1;
    op.lanes = m_lanes.SelectedLanes() & 0xF;
    op.stalled = m_stallNext;
    m_stallNext = false;

    // Where the data lies: the Quickstride FPGA takes the start from its
    // offset register (a ring over the page RAM); the accelerated FPGA uses
    // its second RAM from revision 4, else the half offset inside buffer 0.
    const std::uint32_t bytes = op.length * op.unit;
    FpgaBram::Ranges guard;
    m_ring = m_bram.Quickstride();
    if (m_ring) {
        // The offset counts units, not bytes. The modulo puts the start inside page RAM, but the
        // data may still wrap past its end.
        const std::uint32_t a = static_cast<std::uint32_t>((Reg(kQsBufOffset) * op.unit) % kQsPageRamSize);
        m_dataB = fpga::kQsPageRam + a;
        guard = FpgaBram::PageRamRanges(a, bytes);
    } else {
        if (op.slot == 0) m_dataB = fpga::kPageBuf0;
        else if (m_bram.Revision() >= 4) m_dataB = fpga::kPageBuf1;
        else m_dataB = fpga::kPageBuf0 + ((startAddr >> 16) & 0x1FFF) * op.unit;
        guard.emplace_back(m_dataB, m_dataB + bytes);
    }
    // The address slot is guarded along with the data because Step reads both well after the
    // start, and a verify reads them a second time.
    const std::uintptr_t slotB = fpga::kSmAddrRam + op.slot * kSlotBytes;
    guard.emplace_back(slotB, slotB + kSlotBytes);
    m_bram.Guard(std::move(guard));

    m_flags = 0;
    m_compQ = 0;
    m_bitError = 0;
    // Compare uses this copy, so a mask written during a transfer does not affect it.
    m_switch1 = Reg(kSwitchMask1);
    const std::uint64_t now = m_bus.NowNs();
    // Step issues the whole input sequence at once, so its bus time is charged beforehand. A
    // program with 5 address cycles and 2112 units takes 2 + 5 + 2112 = 2119 cycles, or 63570 ns
    // at 30 ns each; a two-byte read takes 1 + 5 + 1 = 7.
    const std::uint64_t cycles = op.program ? 2u + op.addrBytes + op.length : 1u + op.addrBytes + (op.twoByteRead ? 1 : 0);
    op.next = now + cycles * op.cycleNs;
    op.startNs = now;
    op.phase = Phase::Input;
    op.active = true;
    op.logIndex = m_log.size();
    m_log.push_back(Transfer{op.program, op.verify, startBit, op.slot, op.length, m_dataB, op.lanes, now, 0});
    m_op = op;
}

// One word holds the same address cycle for all four lanes, big-endian. Bytes 0x11 0x22 0x33 0x44
// give 0x11223344; Step's shift then hands 0x44 to lane 0 and 0x11 to lane 3.
std::uint32_t FpgaStateMachine::Slot(unsigned w) const
{
    const std::uintptr_t a = fpga::kSmAddrRam + m_op.slot * kSlotBytes + 4u * w;
    std::uint32_t v = 0;
    for (unsigned i = 0; i < 4; ++i) v = (v << 8) | m_bram.EngineByte(a + i);
    return v;
}

std::uintptr_t FpgaStateMachine::DataByteB(std::uint32_t k, unsigned byte) const
{
    const std::uint64_t off = static_cast<std::uint64_t>(k) * m_op.unit + byte;
    if (m_ring) return fpga::kQsPageRam + (m_dataB - fpga::kQsPageRam + off) % fpga::kQsPageRamSize;
    return m_dataB + static_cast<std::uintptr_t>(off);
}

std::uint16_t FpgaStateMachine::DataUnit(std::uint32_t k) const
{
    if (m_op.unit == 1) return m_bram.EngineByte(DataByteB(k, 0));
    return static_cast<std::uint16_t>((m_bram.EngineByte(DataByteB(k, 0)) << 8) | m_bram.EngineByte(DataByteB(k, 1)));
}

// Takes one sample of the lanes. False means time-out and the caller must finish; true means that
// either the next phase or another sample is scheduled, which only m_op.phase tells apart.
// Readiness is tested before the deadline, so a lane that is ready at the last sample still
// passes.
bool FpgaStateMachine::WaitReady(std::uint64_t now, Phase nextPhase, std::uint64_t nextDelay)
{
    unsigned busy = 0;
    for (unsigned lane = 0; lane < 4; ++lane)
        if ((m_op.lanes & (1u << lane)) && !m_lanes.Ready(lane)) busy |= 1u << lane;
    if (busy == 0) {
        m_op.phase = nextPhase;
        m_op.next += nextDelay;
        return true;
    }
    if (m_op.next >= m_op.deadline) {
        m_flags |= busy << 4;
        return false;
    }
    // Counting from the later of next and now avoids replaying samples missed in a long gap
    // between accesses. The clamp puts the last sample on the deadline itself.
    m_op.next = std::min(std::max(m_op.next, now) + timing.readyPollNs, m_op.deadline);
    return true;
}

bool FpgaStateMachine::FetchData()
{
    const std::size_t bytes = static_cast<std::size_t>(m_op.length) * m_op.unit;
    m_dataBytes.resize(bytes);
    if (m_ring) {
        // The ring may wrap, even more than once for a long transfer.
        std::size_t done = 0;
        std::uintptr_t a = m_dataB - fpga::kQsPageRam;
        while (done < bytes) {
            // The first chunk stops at the ring's end and later ones start at its beginning: 300
            // bytes starting 100 before the end are copied as 100, then 200.
            const std::size_t chunk = std::min<std::size_t>(bytes - done, fpga::kQsPageRamSize - a);
            if (!m_bram.EngineBytes(fpga::kQsPageRam + a, chunk, m_dataBytes.data() + done)) return false;
            done += chunk;
            a = 0;
        }
    } else if (!m_bram.EngineBytes(m_dataB, bytes, m_dataBytes.data())) {
        return false;
    }
    m_data.resize(m_op.length);
    m_dataLines.resize(m_op.length);
    if (m_op.unit == 1) {
        for (std::uint32_t k = 0; k < m_op.length; ++k) {
            m_data[k] = m_dataBytes[k];
            // The upper byte is 0xFF here so that Compare can match whole 16-bit values with
            // memcmp; m_data keeps it zero.
            m_dataLines[k] = static_cast<std::uint16_t>(0xFF00 | m_dataBytes[k]);
        }
    } else {
        for (std::uint32_t k = 0; k < m_op.length; ++k)
            m_data[k] = static_cast<std::uint16_t>((m_dataBytes[2 * k] << 8) | m_dataBytes[2 * k + 1]);
        m_dataLines = m_data;
    }
    return true;
}

void FpgaStateMachine::Compare()
{
    // For 8-bit units this drops the upper byte. Switch mask 0xFFFF with ignore mask 0x0001 then
    // leaves 0xFE.
    const std::uint32_t mask = m_switch1 & ~static_cast<std::uint32_t>(m_lanes.CompareIgnoreMask()) &
                               (m_op.unit == 1 ? 0xFFu : 0xFFFFu);
    if (!FetchData()) {
        CompareByUnit(mask);
        return;
    }
    const auto m16 = static_cast<std::uint16_t>(mask);
    m_got.resize(m_op.length);
    for (unsigned lane = 0; lane < 4; ++lane) {
        if (!(m_op.lanes & (1u << lane))) continue;
        m_lanes.DataOutBurst(lane, m_got.data(), m_got.size());
        // Most pages match: a lane that drove exactly the expected lines has
        // no errors under any mask; only the others are counted bit by bit.
        unsigned errors = 0;
        if (!m_got.empty() && std::memcmp(m_got.data(), m_dataLines.data(), m_got.size() * sizeof m_got[0]) != 0)
            for (std::size_t k = 0; k < m_got.size(); ++k)
                errors += static_cast<unsigned>(std::popcount(static_cast<std::uint16_t>((m_got[k] ^ m_data[k]) & m16)));
        RecordErrors(lane, errors);
    }
}

void FpgaStateMachine::RecordErrors(unsigned lane, unsigned errors)
{
    // The OR relies on Start having zeroed both results and on one call per lane. For lane 2, 20
    // errors set bits 2 and 6 of m_compQ and put 0xF in bits 8 to 11 of m_bitError; exactly 15 set
    // no overflow bit.
    if (errors) m_compQ |= 1u << lane;
    if (errors > 15) m_compQ |= 1u << (lane + 4);
    m_bitError |= std::min(errors, 15u) << (4 * lane);
}

// Unit by unit, as the hardware walks the buffer: a fault hits at the very
// cycle it belongs to.
void FpgaStateMachine::CompareByUnit(std::uint32_t mask)
{
    for (unsigned lane = 0; lane < 4; ++lane) {
        if (!(m_op.lanes & (1u << lane))) continue;
        unsigned errors = 0;
        for (std::uint32_t k = 0; k < m_op.length; ++k) {
            const std::uint32_t got = m_lanes.DataOut(lane);
            errors += static_cast<unsigned>(std::popcount((got ^ DataUnit(k)) & mask));
        }
        RecordErrors(lane, errors);
    }
}

void FpgaStateMachine::Step()
{
    const std::uint64_t now = m_bus.NowNs();
    // One late call may run several phases. Their delays are added to next, not to now, so rare
    // accesses do not stretch those delays.
    while (m_op.active && !m_op.stalled && m_op.next <= now) {
        const std::uint64_t readCycles = 1u + m_op.addrBytes + (m_op.twoByteRead ? 1 : 0);
        switch (m_op.phase) {
        case Phase::Input: {
            // If the bulk fetch fails, command and address cycles still go out, and the unit loop
            // below faults at the byte concerned.
            const bool fetched = m_op.program && FetchData();
            for (unsigned lane = 0; lane < 4; ++lane) {
                if (!(m_op.lanes & (1u << lane))) continue;
                m_lanes.Command(lane, m_op.program ? 0x80 : 0x00);
                for (unsigned w = 0; w < m_op.addrBytes; ++w)
                    m_lanes.Address(lane, static_cast<std::uint8_t>(Slot(w) >> (8 * lane)));
                if (m_op.program) {
                    if (fetched)
                        m_lanes.DataInBurst(lane, m_data.data(), m_data.size());
                    else
                        for (std::uint32_t k = 0; k < m_op.length; ++k) m_lanes.DataIn(lane, DataUnit(k));
                    m_lanes.Command(lane, 0x10);
                } else if (m_op.twoByteRead) {
                    m_lanes.Command(lane, 0x30);
                }
            }
            m_op.phase = Phase::Settle;
            m_op.next += m_op.busyWaitNs;
            break;
        }
        case Phase::Settle:
        case Phase::ReadSettle:
            // The time-out counts from the end of the busy-wait delay, which is why settling is a
            // phase of its own.
            m_op.deadline = m_op.next + timing.readyTimeoutNs;
            m_op.phase = m_op.phase == Phase::Settle ? Phase::WaitReady : Phase::ReadWait;
            break;
        case Phase::WaitReady:
            // Without verify the transfer ends here either way: Output merely marks that the lanes
            // became ready, and no data is read.
            if (m_op.program && !m_op.verify) {
                if (!WaitReady(now, Phase::Output, 0) || m_op.phase == Phase::Output) Finish();
            } else if (m_op.program) {
                // Charges the read-back's command and address cycles now, so that ReadInput can
                // issue them at once. A time-out ends the transfer without a compare.
                if (!WaitReady(now, Phase::ReadInput, readCycles * m_op.cycleNs)) Finish();
            } else if (!WaitReady(now, Phase::Output, m_op.length * m_op.cycleNs)) {
                Finish();
            }
            break;
        case Phase::ReadInput:
            for (unsigned lane = 0; lane < 4; ++lane) {
                if (!(m_op.lanes & (1u << lane))) continue;
                m_lanes.Command(lane, 0x00);
                for (unsigned w = 0; w < m_op.addrBytes; ++w)
                    m_lanes.Address(lane, static_cast<std::uint8_t>(Slot(w) >> (8 * lane)));
                if (m_op.twoByteRead) m_lanes.Command(lane, 0x30);
            }
            m_op.phase = Phase::ReadSettle;
            m_op.next += m_op.busyWaitNs;
            break;
        case Phase::ReadWait:
            if (!WaitReady(now, Phase::Output, m_op.length * m_op.cycleNs)) Finish();
            break;
        case Phase::Output:
            Compare();
            Finish();
            break;
        }
    }
}

void FpgaStateMachine::Finish()
{
    // Records the planned end, not the time of the access that noticed it; at least 1, because 0
    // marks a running transfer.
    m_log[m_op.logIndex].endNs = std::max<std::uint64_t>(m_op.next, 1);
    m_op.active = false;
    m_bram.Unguard();
}

// Cuts the transfer off at the current bus time. This is the way out for a stalled one, which Step
// and SkipAhead pass over.
void FpgaStateMachine::ResetAll()
{
    if (m_op.active) {
        m_log[m_op.logIndex].endNs = m_bus.NowNs();
        m_op.active = false;
        m_bram.Unguard();
    }
    m_flags = 0;
    m_compQ = 0;
    m_bitError = 0;
}

}  // namespace sim
