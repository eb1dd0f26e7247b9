#include "NandDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {
constexpr std::uint32_t kAllPages = 0xFFFFFFFFu;

std::string Hex(unsigned long v)
{
    char b[32];
    std::snprintf(b, sizeof b, "0x%lX", v);
    return b;
}
}  // namespace

NandGeometry NandGeometry::Part4G() { return NandGeometry{}; }

NandGeometry NandGeometry::LargePage2K()
{
    NandGeometry g;
    g.blocks = 1024;
    g.mainBytes = 2048;
    g.spareBytes = 64;
    g.rowCycles = 2;
    return g;
}

NandGeometry NandGeometry::SmallPage512()
{
    NandGeometry g;
    g.blocks = 4096;
    g.pagesPerBlock = 32;
    g.mainBytes = 512;
    g.spareBytes = 16;
    g.rowCycles = 3;
    g.smallPage = true;
    return g;
}

NandDevice::NandDevice(const SimBus& clock, NandGeometry g) : m_clock(clock), m_geo(g)
{
    if (g.busWidth != 8 && g.busWidth != 16) throw NandContractError("NAND: bus width must be 8 or 16");
    if (g.pagesPerBlock == 0 || (g.pagesPerBlock & (g.pagesPerBlock - 1)))
        throw NandContractError("NAND: pages per block must be a power of two");
    if (g.dies == 0) throw NandContractError("NAND: at least one die");
    m_busyUntil.assign(g.dies, 0);
    m_register.assign(g.PageWords(), ErasedWord());
    m_pageWords = g.PageWords();
}

void NandDevice::Violation(const std::string& what) const { throw NandContractError("NAND: " + what); }

bool NandDevice::Busy() const { return m_stuckBusy || m_clock.NowNs() < m_busyUntil[m_statusDie]; }

std::uint8_t NandDevice::Status() const
{
    if (Busy()) return 0x80;
    return static_cast<std::uint8_t>(0x80 | 0x40 | (m_fail ? 0x01 : 0x00));
}

void NandDevice::StartBusy(unsigned die, std::uint64_t ns)
{
    m_busyUntil.at(die) = m_clock.NowNs() + ns;
    m_statusDie = die;
}

// ---- cycles ----

void NandDevice::WriteCycle(bool cle, bool ale, std::uint16_t value)
{
    if (cle && ale) Violation("CLE and ALE high in the same cycle");
    if (cle)
        Command(static_cast<std::uint8_t>(value));
    else if (ale)
        Address(static_cast<std::uint8_t>(value));
    else
        DataInput(m_geo.busWidth == 8 ? static_cast<std::uint16_t>(value & 0xFF) : value);
}

void NandDevice::ReadBurst(std::uint16_t* dst, std::size_t n)
{
    if (!DataOutReady(n)) {
        for (std::size_t i = 0; i < n; ++i) dst[i] = ReadCycle();
        return;
    }
    m_col += static_cast<std::uint32_t>(n);
    if (m_registerErased) {
        std::fill(dst, dst + n, std::uint16_t{0xFFFF});   // DataLines of an erased word, either width
        return;
    }
    const std::uint16_t* src = m_register.data() + (m_col - n);
    if (m_geo.busWidth == 16) {
        std::copy(src, src + n, dst);
        return;
    }
    // 8-bit bus: the upper data lines float high. Four words at a time; the
    // masks act on each 16-bit word alike in either byte order.
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t w;
        std::memcpy(&w, src + i, sizeof w);
        w = (w & 0x00FF00FF00FF00FFull) | 0xFF00FF00FF00FF00ull;
        std::memcpy(dst + i, &w, sizeof w);
    }
    for (; i < n; ++i) dst[i] = DataLines(src[i]);
}

std::vector<std::uint16_t>& NandDevice::Register()
{
    if (m_registerErased) {
        std::fill(m_register.begin(), m_register.end(), ErasedWord());
        m_registerErased = false;
    }
    return m_register;
}

void NandDevice::WriteBurst(const std::uint16_t* src, std::size_t n)
{
    if (m_mode != Mode::DataIn || m_register.size() - m_col < n) {
        for (std::size_t i = 0; i < n; ++i) WriteCycle(false, false, src[i]);
        return;
    }
    std::uint16_t* dst = Register().data() + m_col;
    if (m_geo.busWidth == 8)
        for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint16_t>(src[i] & 0xFF);
    else
        std::copy(src, src + n, dst);
    m_col += static_cast<std::uint32_t>(n);
}

std::uint16_t NandDevice::SlowReadCycle()
{
    switch (m_mode) {
    case Mode::Status:
        return DataLines(Status());
    case Mode::IdOut: {
        const std::uint8_t b = id.empty() ? 0xFF : id[m_idPos % id.size()];
        ++m_idPos;
        return DataLines(b);
    }
    case Mode::ReadSetup:
        // 0x00 with no address after a status read: back to data output.
        if (!m_addr.empty()) Violation("read cycle in the middle of a read set-up");
        m_mode = Mode::DataOut;
        [[fallthrough]];
    case Mode::DataOut:
        if (Busy()) {
            if (m_stuckBusy) return 0xFFFF;
            Violation("data read while the device is busy");
        }
        if (m_col >= m_register.size()) Violation("read past the end of the page at column " + Hex(m_col));
        return NextDataOut();
    default:
        Violation("read cycle with no data output (last command " + Hex(m_lastCmd) + ")");
    }
}

bool NandDevice::OtpSequence(std::uint8_t cmd)
{
    auto step = [cmd](const std::vector<std::uint8_t>& seq, unsigned& pos) -> int {
        if (seq.empty()) return 0;
        if (cmd == seq[pos])
            ++pos;
        else
            pos = cmd == seq[0] ? 1 : 0;
        if (pos == seq.size()) {
            pos = 0;
            return 2;   // complete
        }
        return pos ? 1 : 0;
    };
    const bool known = cmd == 0x00 || cmd == 0x10 || cmd == 0x30 || cmd == 0x60 || cmd == 0x70 || cmd == 0x80 ||
                       cmd == 0x90 || cmd == 0xD0 || cmd == 0xFF ||
                       (m_geo.smallPage && (cmd == 0x01 || cmd == 0x50));
    int r;
    if (!m_otpMode) {
        r = step(otp.entry, m_otpEntryPos);
        if (r == 2) {
            m_otpMode = true;
            m_otpExitPos = 0;
        }
    } else {
        r = step(otp.exit, m_otpExitPos);
        if (r == 2) m_otpMode = false;
    }
    return r != 0 && !known;
}

void NandDevice::Command(std::uint8_t cmd)
{
    if (OtpSequence(cmd)) {
        m_lastCmd = cmd;
        return;
    }
    if (Busy() && cmd != 0x70 && cmd != 0xFF) {
        if (m_stuckBusy) return;   // a hung device ignores everything
        Violation("command " + Hex(cmd) + " while the device is busy");
    }
    m_lastCmd = cmd;
    switch (cmd) {
    case 0xFF:
        m_mode = Mode::Idle;
        m_otpMode = false;
        m_otpEntryPos = 0;
        m_areaOffset = 0;
        m_fail = false;
        for (unsigned d = 0; d < m_geo.dies; ++d) StartBusy(d, timings.resetNs);
        m_statusDie = 0;
        ++resets;
        break;
    case 0x70:
        if (m_mode != Mode::Status) m_beforeStatus = m_mode;
        m_mode = Mode::Status;
        break;
    case 0x00:
    case 0x01:
    case 0x50:
        if (cmd != 0x00 && !m_geo.smallPage) Violation("command " + Hex(cmd) + " on a large-page device");
        m_mode = Mode::ReadSetup;
        m_addr.clear();
        m_areaOffset = cmd == 0x00 ? 0 : cmd == 0x01 ? 256 / (m_geo.busWidth / 8) : m_geo.MainWords();
        break;
    case 0x30:
        if (m_geo.smallPage) Violation("read confirm 0x30 on a small-page device");
        if (m_mode != Mode::ReadSetup || m_addr.size() != m_geo.ColCycles() + m_geo.rowCycles)
            Violation("read confirm without a complete read address");
        StartRead();
        break;
    case 0x90:
        m_mode = Mode::ReadId;
        m_addr.clear();
        break;
    case 0x80:
        m_mode = Mode::ProgSetup;
        m_addr.clear();
        std::fill(m_register.begin(), m_register.end(), ErasedWord());
        m_registerErased = false;
        break;
    case 0x10:
        if (m_mode != Mode::DataIn) Violation("program confirm without a complete program address");
        ConfirmProgram();
        break;
    case 0x60:
        m_mode = Mode::EraseSetup;
        m_addr.clear();
        break;
    case 0xD0:
        if (m_mode != Mode::EraseSetup || m_addr.size() != m_geo.rowCycles)
            Violation("erase confirm without a complete block address");
        ConfirmErase();
        break;
    default:
        Violation("unknown command " + Hex(cmd));
    }
}

void NandDevice::Address(std::uint8_t a)
{
    const unsigned full = m_geo.ColCycles() + m_geo.rowCycles;
    switch (m_mode) {
    case Mode::ReadId:
        if (a != 0x00) Violation("read ID address " + Hex(a) + " is not modelled");
        m_mode = Mode::IdOut;
        m_idPos = 0;
        return;
    case Mode::ReadSetup:
        if (m_addr.size() >= full) Violation("too many address cycles for a read");
        m_addr.push_back(a);
        if (m_addr.size() == full) {
            if (m_geo.smallPage) {
                StartRead();
            } else {
                (void)DecodeColumn();   // report a bad address where it is sent
                (void)DecodeRow();
            }
        }
        return;
    case Mode::ProgSetup:
        if (m_addr.size() >= full) Violation("too many address cycles for a program");
        m_addr.push_back(a);
        if (m_addr.size() == full) {
            m_col = DecodeColumn();
            m_row = DecodeRow();
            m_mode = Mode::DataIn;
        }
        return;
    case Mode::EraseSetup:
        if (m_addr.size() >= m_geo.rowCycles) Violation("too many address cycles for an erase");
        m_addr.push_back(a);
        return;
    default:
        Violation("address cycle " + Hex(a) + " without a command that takes one (last " + Hex(m_lastCmd) + ")");
    }
}

void NandDevice::DataInput(std::uint16_t v)
{
    if (m_mode != Mode::DataIn) Violation("data write cycle outside a program (last command " + Hex(m_lastCmd) + ")");
    if (m_col >= m_register.size()) Violation("program data past the end of the page");
    Register()[m_col++] = v;
}

std::uint32_t NandDevice::DecodeColumn() const
{
    std::uint32_t col = m_addr[0];
    if (m_geo.ColCycles() == 2) col |= static_cast<std::uint32_t>(m_addr[1]) << 8;
    col += m_areaOffset;
    if (col >= m_geo.PageWords()) Violation("column " + Hex(col) + " beyond the page");
    return col;
}

std::uint32_t NandDevice::DecodeRow() const
{
    const unsigned first = static_cast<unsigned>(m_addr.size()) - m_geo.rowCycles;
    std::uint32_t row = 0;
    for (unsigned i = 0; i < m_geo.rowCycles; ++i) row |= static_cast<std::uint32_t>(m_addr[first + i]) << (8 * i);
    const std::uint32_t limit = m_otpMode ? otp.pages : m_geo.Rows();
    if (row >= limit) Violation(std::string(m_otpMode ? "OTP page " : "row ") + Hex(row) + " out of range");
    return row;
}

void NandDevice::StartRead()
{
    m_col = DecodeColumn();
    m_row = DecodeRow();
    const PageMap& pages = m_otpMode ? m_otpPages : m_pages;
    auto it = pages.find(m_row);
    if (it != pages.end()) {
        m_register = it->second;
        m_registerErased = false;
    } else {
        m_registerErased = true;
    }
    if (!m_otpMode) {
        auto [lo, hi] = m_readFlips.equal_range(m_row);
        for (auto f = lo; f != hi;) {
            Register()[f->second.column] ^= f->second.mask;
            if (f->second.left && --f->second.left == 0)
                f = m_readFlips.erase(f);
            else
                ++f;
        }
    }
    ++reads;
    m_mode = Mode::DataOut;
    StartBusy(m_otpMode ? 0 : DieOf(m_row), timings.readNs);
}

void NandDevice::ConfirmProgram()
{
    const std::uint32_t block = m_row / m_geo.pagesPerBlock;
    const std::uint32_t page = m_row % m_geo.pagesPerBlock;
    const unsigned die = m_otpMode ? 0 : DieOf(m_row);
    m_mode = Mode::Idle;
    ++programs;
    m_fail = !m_otpMode && (m_failProgram.count((std::uint64_t{block} << 32) | page) ||
                            m_failProgram.count((std::uint64_t{block} << 32) | kAllPages));
    if (!m_fail) {
        const std::vector<std::uint16_t>& reg = Register();
        PageMap& pages = m_otpMode ? m_otpPages : m_pages;
        auto it = pages.find(m_row);
        const std::uint16_t erased = ErasedWord();
        std::vector<std::uint16_t> cur =
            it != pages.end() ? it->second : std::vector<std::uint16_t>(m_geo.PageWords(), erased);
        bool any = false;
        for (std::size_t c = 0; c < cur.size(); ++c) {
            // Words sent as all ones leave the cells alone (partial programming,
            // bad-block marks); any other word must not ask a 0 cell for a 1.
            if (reg[c] != erased && (reg[c] & ~cur[c] & erased))
                Violation("program of row " + Hex(m_row) + " would turn a 0 bit back to 1 at column " + Hex(c));
            cur[c] &= reg[c];
            any = any || cur[c] != erased;
        }
        if (any) pages[m_row] = std::move(cur);
    }
    StartBusy(die, timings.programNs);
}

void NandDevice::ConfirmErase()
{
    std::uint32_t row = 0;
    for (unsigned i = 0; i < m_geo.rowCycles; ++i) row |= static_cast<std::uint32_t>(m_addr[i]) << (8 * i);
    if (row >= m_geo.Rows()) Violation("erase row " + Hex(row) + " out of range");
    const std::uint32_t block = row / m_geo.pagesPerBlock;
    m_mode = Mode::Idle;
    ++erases;
    m_fail = m_otpMode || m_failErase.count(block) != 0;
    if (!m_fail)
        for (std::uint32_t p = 0; p < m_geo.pagesPerBlock; ++p) m_pages.erase(block * m_geo.pagesPerBlock + p);
    StartBusy(DieOf(row), timings.eraseNs);
}

// ---- faults and direct access ----

void NandDevice::MarkFactoryBad(std::uint32_t block, std::uint32_t page, std::int64_t column, std::uint16_t value)
{
    const std::uint32_t col = column < 0 ? m_geo.MainWords() : static_cast<std::uint32_t>(column);
    SetWord(block * m_geo.pagesPerBlock + page, col, value);
}

void NandDevice::FailProgramOn(std::uint32_t block, std::int64_t page)
{
    m_failProgram.insert((std::uint64_t{block} << 32) | (page < 0 ? kAllPages : static_cast<std::uint32_t>(page)));
}

void NandDevice::FlipOnRead(std::uint32_t row, std::uint32_t column, std::uint16_t mask, unsigned readsAffected)
{
    if (row >= m_geo.Rows() || column >= m_geo.PageWords()) Violation("bit flip outside the device");
    m_readFlips.insert({row, ReadFlip{column, mask, readsAffected}});
}

void NandDevice::FlipStored(std::uint32_t row, std::uint32_t column, std::uint16_t mask)
{
    SetWord(row, column, static_cast<std::uint16_t>(Word(row, column) ^ mask));
}

std::uint16_t NandDevice::Word(std::uint32_t row, std::uint32_t column) const
{
    if (row >= m_geo.Rows() || column >= m_geo.PageWords()) Violation("word outside the device");
    auto it = m_pages.find(row);
    if (it == m_pages.end()) return ErasedWord();
    return it->second[column];
}

void NandDevice::SetWord(std::uint32_t row, std::uint32_t column, std::uint16_t v)
{
    if (row >= m_geo.Rows() || column >= m_geo.PageWords()) Violation("word outside the device");
    const std::uint16_t erased = ErasedWord();
    auto& page = m_pages[row];
    if (page.empty()) page.assign(m_geo.PageWords(), erased);
    page[column] = static_cast<std::uint16_t>(v & erased);
}

std::vector<std::uint16_t> NandDevice::Page(std::uint32_t row) const
{
    if (row >= m_geo.Rows()) Violation("row outside the device");
    auto it = m_pages.find(row);
    if (it != m_pages.end()) return it->second;
    return std::vector<std::uint16_t>(m_geo.PageWords(), ErasedWord());
}

std::uint16_t NandDevice::OtpWord(std::uint32_t page, std::uint32_t column) const
{
    if (page >= otp.pages || column >= m_geo.PageWords()) Violation("OTP word outside the area");
    auto it = m_otpPages.find(page);
    if (it == m_otpPages.end()) return ErasedWord();
    return it->second[column];
}

}  // namespace sim
