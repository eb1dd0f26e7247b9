// The programmer host's programming interface, as the module sees it.
// The host owns the object; the module reaches it only through these
// virtual operations, in this slot order.
#pragma once
#include <cstddef>
#include <cstdint>

class ProgAPI {
public:
    virtual int Supply1Set(unsigned level, int apply) = 0;   // level 0 switches off
    virtual int Supply2Set(unsigned level, int apply) = 0;
    virtual int Supply3Set(unsigned level, int apply) = 0;
    virtual int PinLevelSet(unsigned pin, unsigned level, unsigned a, unsigned b) = 0;
    virtual int SystemEventCheck() = 0;                      // nonzero: abort pending
    virtual int PinConfigSet(unsigned pin, unsigned mode, unsigned level) = 0;
    virtual int TimingValueSet(unsigned long value) = 0;
    virtual int TimingValue2Set(unsigned long value) = 0;
    virtual std::uintptr_t AuxPortAddrGet() = 0;
    virtual std::uintptr_t GangPortAddrGet() = 0;
    virtual std::uintptr_t ComparePortAddrGet() = 0;
    virtual std::uintptr_t Aux2PortAddrGet() = 0;
    virtual const char* InfoStringGet(int n) = 0;            // 18: image size, decimal
    virtual int SystemFlagGet(int n) = 0;                    // 8: 16-bit data in device order
    virtual std::uintptr_t SinglePortAddrGet() = 0;
    virtual int PinGroupSet(unsigned group) = 0;

protected:
    ~ProgAPI() = default;
};

class FlashProgAPI : public ProgAPI {
public:
    // Reports failing lanes; 0 when no socket is left in the job.
    virtual int DutFailReport(int op, unsigned char laneMask, std::uint64_t address,
                              std::uint64_t value) = 0;
    // map 0: erase; map 1: program, verify and blank check.
    virtual int BlockSelectGet(int map, unsigned long block) = 0;
    virtual int BlockSelectSet(int map, unsigned long block, int on) = 0;
    virtual int BusTimingSet(unsigned value) = 0;
    virtual void* MemAlloc(std::size_t bytes) = 0;           // null when none is left
    virtual void MemFree(void* p) = 0;
    // Nonzero when the setting exists; *value untouched otherwise.
    virtual int SettingValueGet(const char* name, unsigned long* value) = 0;
    virtual int SettingStringGet(const char* name, char** text) = 0;
    virtual void EvtLogPost(const char* text) = 0;
    virtual int PinExists(unsigned pin) = 0;
    [[noreturn]] virtual void ExceptionThrow(int code, int line, const char* file,
                                             const char* text) = 0;
    virtual int SocketStateSet(int state, int socket) = 0;   // 1 active, 4 suspended
    virtual const std::uint32_t* CurrentOpGet() = 0;         // first word: operation code
    virtual int SocketStateGet(int socket) = 0;              // socket 1..4 as shown to users
    // Host scratch area: its address into *address, its size as the answer.
    virtual unsigned long WorkSpaceGet(unsigned char** address) = 0;
    // Copies image bytes from an image offset into *buffer; answers bytes delivered.
    virtual unsigned long ImageDataGet(std::uint64_t offset, unsigned char** buffer,
                                       unsigned long length) = 0;
    virtual void ReadPhaseNotify(int phase) = 0;             // 1 before, 2 after a read
    virtual std::uintptr_t FPGARegAddrGet(int index) = 0;
    virtual void ScanModeSet(int on) = 0;
    virtual void DriversEnable(int on) = 0;
    virtual int BlockSelectCommit() = 0;
    virtual int JobTypeGet() = 0;                            // 1: program job
    // Quickstride stream control: 1 query, 2 report position, 3 seek.
    virtual int MassStorageCtrl(int code, std::uint64_t& state, std::uint64_t& position,
                                std::uint64_t& third) = 0;

    // The same operation as WorkSpaceGet, under the name several schemes use.
    unsigned long ImageBaseGet(unsigned char** address) { return WorkSpaceGet(address); }

protected:
    ~FlashProgAPI() = default;
};

// Operation codes of the host's current-operation record.
constexpr std::uint32_t HOST_OP_PROGRAM = 3;
constexpr std::uint32_t HOST_OP_PROGRAM_JOB = 10;
constexpr std::uint32_t HOST_OP_VERIFY_JOB = 13;
