/*
 * Simulates a NAND part cycle by cycle against simulated time. WriteCycle sorts each cycle into
 * command, address or data; the command picks m_mode, address bytes gather in m_addr, and a
 * confirm command (or the last address cycle of a small-page read) runs the read, program or
 * erase. Data pass through one page register, which m_regBytes points at and which may only refer
 * to a stored page until something writes to it. Each operation takes effect at once on the stored
 * pages and then marks its die busy, so a caller has to wait before the next command or data read.
 * Sequences the part does not allow throw NandContractError.
 */
#include "NandDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {
// Stands for the whole block in the m_failProgram keys; ConfirmProgram looks up both this key and
// the exact page's.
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

// The bus width is checked before PageWords is called, because PageWords divides by busWidth / 8,
// which is 0 for a width below 8.
NandDevice::NandDevice(const SimBus& clock, NandGeometry g, std::shared_ptr<NandPageStore> store)
    : m_clock(clock), m_geo(g), m_store(store ? std::move(store) : std::make_shared<NandPageStore>())
{
    if (g.busWidth != 8 && g.busWidth != 16) throw NandContractError("NAND: bus width must be 8 or 16");
    // x & (x - 1) clears the lowest set bit, so only a power of two gives 0: 64 & 63 is 0, but 48
    // & 47 is 32.
    if (g.pagesPerBlock == 0 || (g.pagesPerBlock & (g.pagesPerBlock - 1)))
        throw NandContractError("NAND: pages per block must be a power of two");
    if (g.dies == 0) throw NandContractError("NAND: at least one die");
    m_busyUntil.assign(g.dies, 0);
    m_regOwn.assign(g.PageBytes(), 0xFF);
    m_regBytes = m_regOwn.data();
    m_pageWords = g.PageWords();
}

void NandDevice::Violation(const std::string& what) const { throw NandContractError("NAND: " + what); }

// Looks only at the die that was last made busy, not at the others. A stuck device is busy
// whatever the clock says.
bool NandDevice::Busy() const { return m_stuckBusy || m_clock.NowNs() < m_busyUntil[m_statusDie]; }

std::uint64_t NandDevice::ReadyAtNs() const { return m_stuckBusy ? UINT64_MAX : m_busyUntil[m_statusDie]; }

// 0x40 is the ready bit and 0x01 the fail bit of the last program or erase: 0x80 while busy, 0xC0
// when ready, 0xC1 when ready after a failure. The fail bit shows only once the busy time is over.
std::uint8_t NandDevice::Status() const
{
    if (Busy()) return 0x80;
    return static_cast<std::uint8_t>(0x80 | 0x40 | (m_fail ? 0x01 : 0x00));
}

// Also moves the status to this die, so Busy, Status and ReadyAtNs follow the latest operation.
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

// The fast path needs the whole burst to be readable now. Otherwise it goes cycle by cycle, so
// that status and ID reads work and a fault is raised at the exact word that causes it.
void NandDevice::ReadBurst(std::uint16_t* dst, std::size_t n)
{
    if (!DataOutReady(n)) {
        for (std::size_t i = 0; i < n; ++i) dst[i] = ReadCycle();
        return;
    }
    const std::uint32_t first = m_col;
    m_col += static_cast<std::uint32_t>(n);
    if (!m_regBytes) {
        std::fill(dst, dst + n, std::uint16_t{0xFFFF});   // DataLines of an erased word, either width
        return;
    }
    if (m_geo.busWidth == 16) {
        for (std::size_t i = 0; i < n; ++i) dst[i] = UnitAt(m_regBytes, first + static_cast<std::uint32_t>(i));
        return;
    }
    // 8-bit bus: the upper data lines float high.
    const std::uint8_t* src = m_regBytes + first;
    for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint16_t>(0xFF00 | src[i]);
}

// Writes one bus word at a word column. On a 16-bit part column 3 is bytes 6 and 7, low byte
// first, matching UnitAt.
void NandDevice::SetUnit(std::uint8_t* bytes, std::uint32_t column, std::uint16_t v) const
{
    if (m_geo.busWidth == 8) {
        bytes[column] = static_cast<std::uint8_t>(v);
    } else {
        bytes[2 * column] = static_cast<std::uint8_t>(v);
        bytes[2 * column + 1] = static_cast<std::uint8_t>(v >> 8);
    }
}

// Must be called before anything writes to the register: m_regBytes may point into a page shared
// through the store, and writing there would change the array itself.
std::uint8_t* NandDevice::Register()
{
    std::uint8_t* own = m_regOwn.data();
    if (m_regBytes != own) {
        // The copy comes before m_regPage is released, since m_regBytes points into the page which
        // that reference keeps alive.
        if (m_regBytes)
            std::copy(m_regBytes, m_regBytes + m_regOwn.size(), own);
        else
            std::fill(m_regOwn.begin(), m_regOwn.end(), std::uint8_t{0xFF});
        m_regPage.reset();
        m_regBytes = own;
    }
    return own;
}

void NandDevice::RegisterErased()
{
    m_regPage.reset();
    m_regBytes = nullptr;
}

// Bursts that do not fit the rest of the page, or come outside a program, go word by word: the
// words that fit are taken and the first bad one throws. m_col never passes m_pageWords, so the
// subtraction cannot wrap.
void NandDevice::WriteBurst(const std::uint16_t* src, std::size_t n)
{
    if (m_mode != Mode::DataIn || m_pageWords - m_col < n) {
        for (std::size_t i = 0; i < n; ++i) WriteCycle(false, false, src[i]);
        return;
    }
    std::uint8_t* reg = Register();
    if (m_geo.busWidth == 8) {
        std::uint8_t* dst = reg + m_col;
        for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint8_t>(src[i]);
    } else {
        for (std::size_t i = 0; i < n; ++i) SetUnit(reg, m_col + static_cast<std::uint32_t>(i), src[i]);
    }
    m_col += static_cast<std::uint32_t>(n);
}

std::uint16_t NandDevice::SlowReadCycle()
{
    switch (m_mode) {
    case Mode::Status:
        return DataLines(Status());
    case Mode::IdOut: {
        // The ID bytes repeat: with five of them, the sixth read cycle gives the first again. An
        // empty list reads as 0xFF.
        const std::uint8_t b = id.empty() ? 0xFF : id[m_idPos % id.size()];
        ++m_idPos;
        return DataLines(b);
    }
    case Mode::ReadSetup:
        // 0x00 with no address after a status read: back to data output.
        if (!m_addr.empty()) Violation("read cycle in the middle of a read set-up");
        // m_col was not touched by the status read or by 0x00, so output goes on at the column
        // where it stopped.
        m_mode = Mode::DataOut;
        [[fallthrough]];
    case Mode::DataOut:
        if (Busy()) {
            // A hung device leaves the lines high instead of throwing, so the caller's own timeout
            // handling can be exercised.
            if (m_stuckBusy) return 0xFFFF;
            Violation("data read while the device is busy");
        }
        if (m_col >= m_pageWords) Violation("read past the end of the page at column " + Hex(m_col));
        return NextDataOut();
    default:
        Violation("read cycle with no data output (last command " + Hex(m_lastCmd) + ")");
    }
}

// Follows the configured OTP entry or exit sequence one command at a time, and returns true when
// the byte belongs only to that sequence and must not be decoded further. Ordinary commands that
// are part of a sequence advance it and are still carried out.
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
            // Exit matching starts afresh on each entry, so progress left from an earlier visit
            // cannot count.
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
    // Status and reset are accepted while busy, as polling and recovery depend on them. A reset
    // does not clear m_stuckBusy, so a hung device still reports busy afterwards.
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
        // StartBusy left the status on the last die; after a reset it reports on die 0.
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
        // The offset is in bus words: 0x01 gives 256 on an 8-bit part and 128 on a 16-bit one, and
        // 0x50 gives the first spare word. It stays in force for a following 0x80, so on an 8-bit
        // small page 0x50, 0x80 and column 5 program word 517.
        m_areaOffset = cmd == 0x00 ? 0 : cmd == 0x01 ? 256 / (m_geo.busWidth / 8) : m_geo.MainWords();
        break;
    case 0x30:
        if (m_geo.smallPage) Violation("read confirm 0x30 on a small-page device");
        // Anything but an exact set of address cycles is refused here, since DecodeColumn and
        // DecodeRow index m_addr without checking its size.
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
        // The register starts as all ones, so words that are never sent leave their cells
        // unchanged when the program is confirmed.
        std::fill(m_regOwn.begin(), m_regOwn.end(), std::uint8_t{0xFF});
        m_regPage.reset();
        m_regBytes = m_regOwn.data();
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

// Takes one address byte for the command in progress. Reads and programs send the column bytes
// first and then the row bytes, low byte first in both; an erase sends row bytes only.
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
                // Small-page parts have no read confirm, so the last address cycle starts the read
                // itself.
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
            // Data are accepted only from here on, which is also how 0x10 knows that the address
            // was complete.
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
    if (m_col >= m_pageWords) Violation("program data past the end of the page");
    SetUnit(Register(), m_col++, v);
}

// Needs a complete address in m_addr. Bytes 0x05, 0x01 give column 0x105 on a large-page part; on
// a small-page part the pointer offset is added to the single byte.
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
    // The row is the last rowCycles bytes, whatever number of column bytes precedes them. Bytes
    // 0x42, 0x00, 0x00 give row 0x42, which is page 2 of block 1 at 64 pages per block.
    const unsigned first = static_cast<unsigned>(m_addr.size()) - m_geo.rowCycles;
    std::uint32_t row = 0;
    for (unsigned i = 0; i < m_geo.rowCycles; ++i) row |= static_cast<std::uint32_t>(m_addr[first + i]) << (8 * i);
    const std::uint32_t limit = m_otpMode ? otp.pages : m_geo.Rows();
    if (row >= limit) Violation(std::string(m_otpMode ? "OTP page " : "row ") + Hex(row) + " out of range");
    return row;
}

// Loads the register by reference, without copying the page, and starts the busy time. The data
// are in place at once; the busy check is what holds back the data cycles until readNs has passed.
void NandDevice::StartRead()
{
    m_col = DecodeColumn();
    m_row = DecodeRow();
    const PageMap& pages = m_otpMode ? m_otpPages : m_pages;
    auto it = pages.find(m_row);
    if (it != pages.end()) {
        m_regPage = it->second;
        m_regBytes = m_regPage->data();
    } else {
        RegisterErased();
    }
    if (!m_otpMode) {
        auto [lo, hi] = m_readFlips.equal_range(m_row);
        for (auto f = lo; f != hi;) {
            // Gives the register its own bytes first, so the flip shows in this read while the
            // stored page stays right.
            std::uint8_t* reg = Register();
            const std::uint32_t c = f->second.column;
            // Flips are XORed, so two entries that hit the same bit cancel out. The mask is cut to
            // the bus width.
            SetUnit(reg, c, static_cast<std::uint16_t>(UnitAt(reg, c) ^ (f->second.mask & ErasedWord())));
            // A count of 1 is used up by this read and the entry is removed; 0 skips the countdown
            // and stays for good.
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

// Programming can only clear bits, so onto a stored page the result is the old word ANDed with the
// new one. An injected failure leaves the page as it was and sets the fail bit, but the device is
// still busy for the full program time.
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
        const std::uint8_t* reg = Register();
        PageMap& pages = m_otpMode ? m_otpPages : m_pages;
        // OTP page 3 and array row 3 are different pages, so the extra bit keeps their store keys
        // apart.
        const std::uint64_t key = m_otpMode ? (kOtpKey | m_row) : m_row;
        auto it = pages.find(m_row);
        const std::size_t n = m_regOwn.size();
        if (it == pages.end()) {
            // Onto erased cells the page becomes what was sent.
            if (std::any_of(reg, reg + n, [](std::uint8_t b) { return b != 0xFF; })) Hold(pages, key, m_row, reg);
        } else {
            const std::uint8_t* cur = it->second->data();
            const std::uint16_t erased = ErasedWord();
            m_scratch.resize(n);
            for (std::uint32_t c = 0; c < m_pageWords; ++c) {
                // Words sent as all ones leave the cells alone (partial programming,
                // bad-block marks); any other word must not ask a 0 cell for a 1.
                const std::uint16_t w = UnitAt(reg, c), old = UnitAt(cur, c);
                // Finds bits that are 1 in the new word but 0 in the cell. Over 0xF0, sending 0x30
                // is allowed and leaves 0x30, while 0x0F throws. The result is built in m_scratch,
                // so a throw leaves the stored page untouched.
                if (w != erased && (w & ~old & erased))
                    Violation("program of row " + Hex(m_row) + " would turn a 0 bit back to 1 at column " + Hex(c));
                SetUnit(m_scratch.data(), c, static_cast<std::uint16_t>(old & w));
            }
            // A program that changes nothing keeps the page already held, without another trip to
            // the store.
            if (std::memcmp(m_scratch.data(), cur, n) != 0) Hold(pages, key, m_row, m_scratch.data());
        }
    }
    StartBusy(die, timings.programNs);
}

// The page bits of the address are ignored: with 64 pages per block, row 130 erases block 2, rows
// 128 to 191. Erasing drops the pages from the map, since a missing entry reads as all ones.
void NandDevice::ConfirmErase()
{
    std::uint32_t row = 0;
    for (unsigned i = 0; i < m_geo.rowCycles; ++i) row |= static_cast<std::uint32_t>(m_addr[i]) << (8 * i);
    if (row >= m_geo.Rows()) Violation("erase row " + Hex(row) + " out of range");
    const std::uint32_t block = row / m_geo.pagesPerBlock;
    m_mode = Mode::Idle;
    ++erases;
    // An erase in OTP mode reports failure and changes nothing.
    m_fail = m_otpMode || m_failErase.count(block) != 0;
    if (!m_fail)
        for (std::uint32_t p = 0; p < m_geo.pagesPerBlock; ++p) m_pages.erase(block * m_geo.pagesPerBlock + p);
    StartBusy(DieOf(row), timings.eraseNs);
}

// Replaces the map's reference rather than the bytes, so a register or another device that still
// refers to the old page keeps its contents.
void NandDevice::Hold(PageMap& pages, std::uint64_t key, std::uint32_t row, const std::uint8_t* bytes)
{
    pages[row] = m_store->Intern(key, bytes, m_regOwn.size());
}

// ---- faults and direct access ----

void NandDevice::MarkFactoryBad(std::uint32_t block, std::uint32_t page, std::int64_t column, std::uint16_t value)
{
    // A negative column means the first spare word: 4096 with the default geometry. The mark goes
    // in through SetWord, so it takes no simulated time and an erase of the block removes it.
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

// Applying the same mask twice restores the word. Flipping an erased page makes it a stored one.
void NandDevice::FlipStored(std::uint32_t row, std::uint32_t column, std::uint16_t mask)
{
    SetWord(row, column, static_cast<std::uint16_t>(Word(row, column) ^ mask));
}

void NandDevice::CheckWord(std::uint32_t row, std::uint32_t column, std::uint32_t rows, const char* what) const
{
    if (row >= rows || column >= m_pageWords) Violation(what);
}

std::uint16_t NandDevice::Word(std::uint32_t row, std::uint32_t column) const
{
    CheckWord(row, column, m_geo.Rows(), "word outside the device");
    auto it = m_pages.find(row);
    return it == m_pages.end() ? ErasedWord() : UnitAt(it->second->data(), column);
}

// Sets the word directly, without the rule that bits only go from 1 to 0, and without busy time or
// injected failures.
void NandDevice::SetWord(std::uint32_t row, std::uint32_t column, std::uint16_t v)
{
    CheckWord(row, column, m_geo.Rows(), "word outside the device");
    const auto value = static_cast<std::uint16_t>(v & ErasedWord());
    auto it = m_pages.find(row);
    // After a read the page register holds a second reference, so the page is then copied instead
    // of changed in place, and the data being read out stay as they were when the read began.
    if (it != m_pages.end() && it->second.use_count() == 1) {
        SetUnit(it->second->data(), column, value);   // no other device or register sees it
        return;
    }
    // An erased page has no bytes to copy, so the new page starts as all ones.
    m_scratch.assign(m_regOwn.size(), 0xFF);
    if (it != m_pages.end()) std::copy(it->second->begin(), it->second->end(), m_scratch.begin());
    SetUnit(m_scratch.data(), column, value);
    Hold(m_pages, row, row, m_scratch.data());
}

// Returns a copy, with all ones for an erased page; later changes to the array do not reach it.
std::vector<std::uint16_t> NandDevice::Page(std::uint32_t row) const
{
    if (row >= m_geo.Rows()) Violation("row outside the device");
    std::vector<std::uint16_t> words(m_pageWords, ErasedWord());
    auto it = m_pages.find(row);
    if (it != m_pages.end())
        for (std::uint32_t c = 0; c < m_pageWords; ++c) words[c] = UnitAt(it->second->data(), c);
    return words;
}

// Works whether or not the device is in OTP mode. The limit is otp.pages, so with no OTP area
// configured every page number throws.
std::uint16_t NandDevice::OtpWord(std::uint32_t page, std::uint32_t column) const
{
    CheckWord(page, column, otp.pages, "OTP word outside the area");
    auto it = m_otpPages.find(page);
    return it == m_otpPages.end() ? ErasedWord() : UnitAt(it->second->data(), column);
}

}  // namespace sim
