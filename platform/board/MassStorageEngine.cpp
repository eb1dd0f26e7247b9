/*
 * Simulates loads of host stream sectors into the page-RAM ring that take simulated time.
 * StartLoad reads the stream at once but holds the bytes back in m_loadBytes; Advance copies them
 * to page RAM at the first register access once the load's end time has come. A load begins either
 * with a control write that has the load bit set or in FollowStream, which refills the current
 * buffer when the host has moved the stream.
 */
#include "MassStorageEngine.h"

#include <algorithm>
#include <string>

#include "SimBoard.h"

namespace sim {

namespace {
constexpr std::uint32_t kRam = static_cast<std::uint32_t>(fpga::kQsPageRamSize);
}  // namespace

void MassStorageEngine::Install()
{
    FpgaReg& a = m_fpga.At(fpga::kMsPageRamAddr);
    a.onRead = [this](FpgaReg&) -> std::uint32_t { return AddrRegRead(); };
    a.onWrite = [this](FpgaReg&, std::uint32_t v) { AddrRegWrite(v); };
    FpgaReg& c = m_regs.At(board::kMsCtrl);
    c.onRead = [this](FpgaReg&) -> std::uint32_t { return CtrlRead(); };
    c.onWrite = [this](FpgaReg&, std::uint32_t v) { CtrlWrite(v); };
    m_regs.At(board::kMsLen1).onRead = [this](FpgaReg&) -> std::uint32_t { Advance(); return m_len1; };
    m_regs.At(board::kMsLen1).onWrite = [this](FpgaReg&, std::uint32_t v) { Advance(); m_len1 = v; };
    m_regs.At(board::kMsLen2).onRead = [this](FpgaReg&) -> std::uint32_t { Advance(); return m_len2; };
    m_regs.At(board::kMsLen2).onWrite = [this](FpgaReg&, std::uint32_t v) { Advance(); m_len2 = v; };
}

void MassStorageEngine::Advance()
{
    if (m_busy && !m_stall && m_bus.NowNs() >= m_doneNs) {
        m_ram.ClearPendingLoad();
        // In stretches up to the ring's end; byte by byte only where the
        // bulk form declines (the page RAM gone), so the fault stays put.
        std::size_t i = 0;
        while (i < m_loadBytes.size()) {
            // A 2048-byte load that begins 512 bytes before the ring's end is stored as 512 and
            // then 1536 bytes.
            const std::uint32_t a = static_cast<std::uint32_t>((m_loadAt + i) % kRam);
            const std::size_t chunk = std::min<std::size_t>(m_loadBytes.size() - i, kRam - a);
            if (!m_ram.EngineSetBytes(fpga::kQsPageRam + a, m_loadBytes.data() + i, chunk)) break;
            i += chunk;
        }
        for (; i < m_loadBytes.size(); ++i)
            m_ram.EngineSetByte(fpga::kQsPageRam + (m_loadAt + i) % kRam, m_loadBytes[i]);
        m_loadBytes.clear();
        m_errors = m_failFlags;
        m_failFlags = 0;
        m_busy = false;
    }
}

void MassStorageEngine::FollowStream()
{
    Advance();
    // The board refills the current buffer after every seek of the host's
    // stream (also one to where it already is) and whenever the stream has
    // moved under it, and once when it is first used.
    if (m_host && m_ram.Quickstride() && !m_busy &&
        (!m_primed || m_host->StreamPosition() != m_expectPos || m_host->Seeks() != m_seeks)) {
        m_primed = true;
        m_seeks = m_host->Seeks();
        ++m_fills;
        // During a control write these are still the old settings, since CtrlWrite stores the new
        // value afterwards. The page field holds the count less one, so 0 loads one sector. Unlike
        // a commanded load, a refill leaves m_addr alone.
        const std::uint32_t at = (m_ctrl & kCurBuf) ? 0x2000 : 0;
        StartLoad(at, ((m_ctrl >> kPagesShift) & 0x3F) + 1, false);
    }
}

void MassStorageEngine::StartLoad(std::uint32_t at, unsigned sectors, bool wrap)
{
    const std::uint32_t bytes = sectors * kSector;
    if (!wrap && at + bytes > kRam)
        throw BusFault("mass storage: load of " + std::to_string(sectors) + " sectors at page-RAM offset " + HexText(at) +
                       " runs past the end of the page RAM without wrap mode");
    if (!m_host) throw BusFault("mass storage: no host stream attached to the board");
    m_loadBytes.assign(bytes, 0);
    m_host->StreamRead(m_loadBytes.data(), bytes);
    // Taken after the read, so that the load's own progress is not mistaken for a move by the
    // host.
    m_expectPos = m_host->StreamPosition();
    m_loadAt = at % kRam;
    m_ram.SetPendingLoad(FpgaBram::PageRamRanges(m_loadAt, bytes));
    m_busy = true;
    m_doneNs = m_bus.NowNs() + sectors * sectorNs;
    m_errors = 0;
    m_sectors += sectors;
}

std::uint32_t MassStorageEngine::CtrlRead()
{
    FollowStream();
    return (m_ctrl & (kMuxMask | (0x3Fu << kPagesShift) | kWrap | kCurBuf)) | m_errors | (m_busy ? kBusy : 0);
}

void MassStorageEngine::CtrlWrite(std::uint32_t value)
{
    FollowStream();
    m_ctrl = value & (kMuxMask | (0x3Fu << kPagesShift) | kWrap | kCurBuf);
    if (!(value & kLoad)) return;
    if (m_busy) throw BusFault("mass storage: load started while the previous one runs");
    const unsigned sectors = ((m_ctrl >> kPagesShift) & 0x3F) + 1;
    const bool wrap = (m_ctrl & kWrap) != 0;
    const std::uint32_t at = m_addr;
    StartLoad(at, sectors, wrap);
    // Moves past the loaded sectors, so that consecutive loads fill the ring without a new
    // address; a load that throws leaves it unchanged.
    m_addr = (at + sectors * kSector) % kRam;
}

std::uint32_t MassStorageEngine::AddrRegRead()
{
    Advance();
    // The register shows twice the address: 0x204 reads as 0x408 plus a value in bits 0 to 2 that
    // changes with each read, so a reader has to mask them.
    m_junk = (m_junk + 3) & 7;   // bits 0-2 mean nothing
    return ((m_addr * 2) & ~7u) | m_junk;
}

void MassStorageEngine::AddrRegWrite(std::uint32_t value)
{
    Advance();
    const std::uint32_t a = value / 2;
    // The exact end of page RAM is accepted and stored as 0.
    if (a > kRam) throw BusFault("mass storage: page-RAM address " + HexText(a) + " beyond the page RAM");
    m_addr = a % kRam;
}

}  // namespace sim
