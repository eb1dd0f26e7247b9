// A NAND flash device on one socket: decodes the command, address and data
// cycles the pin engine sends, keeps its pages sparsely (an erased page costs
// nothing; an 8-bit part stores bytes; pages equal on several devices of a
// board are stored once, see NandPageStore) and is busy for simulated time
// after a read, program, erase or reset. Faults are configuration. A cycle the part's contract does not allow
// (address out of range, data past the page end, a 0 bit programmed back to 1,
// a command while busy) throws NandContractError.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "FpgaModel.h"
#include "NandPageStore.h"
#include "SimBus.h"

namespace sim {

class NandContractError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

struct NandGeometry {
    std::uint32_t blocks = 2048;          // per die
    std::uint32_t pagesPerBlock = 64;     // a power of two
    std::uint32_t mainBytes = 4096;
    std::uint32_t spareBytes = 224;
    unsigned busWidth = 8;                // 8 or 16
    unsigned dies = 1;                    // dies share the chip enable; the row selects the die
    unsigned rowCycles = 3;
    // Small-page parts (512-byte pages): one column cycle, pointer commands
    // 0x00/0x01/0x50 and no read confirm.
    bool smallPage = false;

    std::uint32_t PageWords() const { return (mainBytes + spareBytes) / (busWidth / 8); }
    std::uint32_t PageBytes() const { return mainBytes + spareBytes; }
    std::uint32_t MainWords() const { return mainBytes / (busWidth / 8); }
    unsigned ColCycles() const { return smallPage ? 1 : 2; }
    std::uint32_t Rows() const { return blocks * dies * pagesPerBlock; }

    static NandGeometry Part4G();           // the module's part (default)
    static NandGeometry LargePage2K();      // 2048 + 64
    static NandGeometry SmallPage512();     // 512 + 16
};

struct NandTimings {
    std::uint64_t readNs = 25000;
    std::uint64_t programNs = 300000;
    std::uint64_t eraseNs = 3000000;
    std::uint64_t resetNs = 5000;
};

struct NandOtp {
    std::vector<std::uint8_t> entry;    // command cycles that enter the OTP area (empty: none)
    std::vector<std::uint8_t> exit;     // command cycles that leave it (reset always does)
    std::uint32_t pages = 0;            // OTP pages, addressed as rows 0..pages-1
};

class NandDevice : public NandLane {
public:
    // store: where the pages live, shared with the other devices of a board
    // (null: a store of the device's own).
    explicit NandDevice(const SimBus& clock, NandGeometry g = NandGeometry::Part4G(),
                        std::shared_ptr<NandPageStore> store = nullptr);

    // ---- configuration ----
    const NandGeometry& Geometry() const { return m_geo; }
    NandTimings timings;
    // Bytes answered after read ID (0x90, address 0x00), repeating.
    std::vector<std::uint8_t> id = {0x98, 0xDC, 0x90, 0x26, 0x76};
    NandOtp otp;

    // ---- faults ----
    // A factory bad-block mark: value at column (default: first spare word)
    // of page in block.
    void MarkFactoryBad(std::uint32_t block, std::uint32_t page = 0, std::int64_t column = -1,
                        std::uint16_t value = 0x00);
    void SetStuckBusy(bool on) { m_stuckBusy = on; }
    void FailProgramOn(std::uint32_t block, std::int64_t page = -1);   // -1: every page of the block
    void FailEraseOn(std::uint32_t block) { m_failErase.insert(block); }
    // Bit flips in what a read delivers (the stored data stay right). reads: how many
    // page reads show them (0: every read).
    void FlipOnRead(std::uint32_t row, std::uint32_t column, std::uint16_t mask, unsigned reads = 0);
    // Bit flips in the stored data themselves.
    void FlipStored(std::uint32_t row, std::uint32_t column, std::uint16_t mask);

    // ---- direct view of the array ----
    std::uint16_t Word(std::uint32_t row, std::uint32_t column) const;
    void SetWord(std::uint32_t row, std::uint32_t column, std::uint16_t v);
    std::vector<std::uint16_t> Page(std::uint32_t row) const;
    bool PageErased(std::uint32_t row) const { return m_pages.find(row) == m_pages.end(); }
    std::size_t PagesStored() const { return m_pages.size(); }
    std::uint16_t OtpWord(std::uint32_t page, std::uint32_t column) const;
    bool InOtpMode() const { return m_otpMode; }
    bool Busy() const;
    std::uint8_t Status() const;
    // When the die the status reports on becomes ready (never while stuck busy).
    std::uint64_t ReadyAtNs() const;

    // Counters for tests.
    unsigned reads = 0, programs = 0, erases = 0, resets = 0;

    // ---- NandLane ----
    void WriteCycle(bool cle, bool ale, std::uint16_t value) override;
    std::uint16_t ReadCycle() override { return DataOutReady(1) ? NextDataOut() : SlowReadCycle(); }
    void ReadBurst(std::uint16_t* dst, std::size_t n) override;
    void WriteBurst(const std::uint16_t* src, std::size_t n) override;

private:
    enum class Mode { Idle, ReadSetup, ReadId, ProgSetup, EraseSetup, Status, DataOut, IdOut, DataIn };
    using PageMap = std::unordered_map<std::uint32_t, NandPageStore::Page>;
    // Store keys: the row, with this bit for the OTP area.
    static constexpr std::uint64_t kOtpKey = std::uint64_t{1} << 32;

    // n data-out cycles can be served straight from the page register:
    // the common case of a read, with every check of ReadCycle passed.
    bool DataOutReady(std::size_t n) const
    {
        return m_mode == Mode::DataOut && !m_stuckBusy && m_pageWords - m_col >= n &&
               m_clock.NowNs() >= m_busyUntil[m_statusDie];
    }
    std::uint16_t NextDataOut()
    {
        const std::uint16_t v = m_regBytes ? UnitAt(m_regBytes, m_col) : ErasedWord();
        ++m_col;
        return DataLines(v);
    }
    std::uint16_t ErasedWord() const { return m_geo.busWidth == 8 ? 0xFF : 0xFFFF; }
    // Word column of a page's bytes (a 16-bit word low byte first).
    std::uint16_t UnitAt(const std::uint8_t* bytes, std::uint32_t column) const
    {
        return m_geo.busWidth == 8 ? bytes[column]
                                   : static_cast<std::uint16_t>(bytes[2 * column] | (bytes[2 * column + 1] << 8));
    }
    void SetUnit(std::uint8_t* bytes, std::uint32_t column, std::uint16_t v) const;
    // The page register as writes see it: its own bytes (filled from an
    // erased or stored page it only referred to until now).
    std::uint8_t* Register();
    void RegisterErased();
    std::uint16_t SlowReadCycle();
    void Command(std::uint8_t cmd);
    void Address(std::uint8_t a);
    void DataInput(std::uint16_t v);
    bool OtpSequence(std::uint8_t cmd);
    void StartRead();
    void ConfirmProgram();
    void ConfirmErase();
    std::uint32_t DecodeColumn() const;
    std::uint32_t DecodeRow() const;
    unsigned DieOf(std::uint32_t row) const { return row / (m_geo.blocks * m_geo.pagesPerBlock); }
    void StartBusy(unsigned die, std::uint64_t ns);
    [[noreturn]] void Violation(const std::string& what) const;
    std::uint16_t DataLines(std::uint16_t v) const { return m_geo.busWidth == 8 ? (0xFF00 | (v & 0xFF)) : v; }
    void CheckWord(std::uint32_t row, std::uint32_t column, std::uint32_t rows, const char* what) const;
    // Makes bytes row's contents (store key: row, or row | kOtpKey).
    void Hold(PageMap& pages, std::uint64_t key, std::uint32_t row, const std::uint8_t* bytes);

    const SimBus& m_clock;
    NandGeometry m_geo;
    std::shared_ptr<NandPageStore> m_store;
    PageMap m_pages;
    PageMap m_otpPages;

    Mode m_mode = Mode::Idle;
    Mode m_beforeStatus = Mode::Idle;
    std::uint8_t m_lastCmd = 0xFF;
    std::vector<std::uint8_t> m_addr;
    unsigned m_areaOffset = 0;               // small-page pointer: 0, 256 or main size
    // The page register: after a read it only refers to the stored page
    // (m_regPage; null and m_regBytes null: erased); a write or a read flip
    // gives it its own bytes (m_regOwn). m_regBytes points at what it holds.
    NandPageStore::Page m_regPage;
    std::vector<std::uint8_t> m_regOwn;
    const std::uint8_t* m_regBytes = nullptr;
    std::uint32_t m_pageWords = 0;           // its size in words
    std::vector<std::uint8_t> m_scratch;     // a page being programmed
    std::uint32_t m_col = 0;
    std::uint32_t m_row = 0;
    unsigned m_idPos = 0;
    unsigned m_statusDie = 0;
    bool m_fail = false;
    bool m_otpMode = false;
    unsigned m_otpEntryPos = 0;
    unsigned m_otpExitPos = 0;
    std::vector<std::uint64_t> m_busyUntil;
    bool m_stuckBusy = false;
    std::set<std::uint64_t> m_failProgram;   // (block << 32) | page, page 0xFFFFFFFF: all
    std::set<std::uint32_t> m_failErase;
    struct ReadFlip {
        std::uint32_t column;
        std::uint16_t mask;
        unsigned left;   // 0: always
    };
    std::multimap<std::uint32_t, ReadFlip> m_readFlips;
};

}  // namespace sim
