// Algorithm framework: the base classes whose virtual operations the host
// calls, in slot order. Bodies the part does not override raise error 33
// naming this header and the line.
#pragma once
#include <cstdint>

#include "AlgorithmTypes.h"
#include "DevParms.h"
#include "ExcErrorMsg.h"
#include "ProgAPI.h"

#define FLASHALG_SRC "include\\FlashAlg"

class HXAlgorithm : public AlgorithmTypes {
public:
    HXAlgorithm(DEVPARMS* parms, DEVPINS* pins);
    HXAlgorithm(DEVPARMS* parms, DEVPINS* pins, ALGO_TYPE_E type, PROG_API_TYPE_E api);

    virtual void ProgApiPtrSet(ProgAPI* api);
    virtual int Initialize();
    virtual DEVPARMS* GetDevParms() { return m_pDevParms; }
    virtual DEVPINS* GetDevPins() { return m_pDevPins; }
    virtual std::uint32_t AlgoTypeGet() { return m_dwAlgoType; }
    virtual std::uint32_t APITypeGet() { return m_dwApiType; }
    virtual int PowerUp();
    virtual int PowerDown();
    virtual ~HXAlgorithm();

    // Destroys an algorithm object the host holds (signal 4 of the handshake).
    static void AlgorithmDestruct(HXAlgorithm* alg);

    // Marks the object as living in a block of the module pool.
    void MarkPoolObject() { m_dwAlgoType |= ALGO_TYPE_POOL_BIT; }

    // Port word indices filled by Initialize.
    enum { PORT_AUX0, PORT_GANG0, PORT_AUX1, PORT_GANG1, PORT_AUX2, PORT_GANG2,
           PORT_COMPARE, PORT_COMPARE_MASK, PORT_COUNT };

protected:
    // Raises error 33 for an operation this algorithm does not provide.
    [[noreturn]] void NotProvided(const char* file, int line);

    ProgAPI* m_pProgAPI = nullptr;
    DEVPARMS* m_pDevParms = nullptr;
    DEVPINS* m_pDevPins = nullptr;
    std::uint32_t m_dwAlgoType = ALGO_TYPE_PLAIN;
    std::uint32_t m_dwApiType = PROG_API_PLAIN;
    std::uintptr_t m_dwPorts[PORT_COUNT] = {};
};

class FlashAlg : public HXAlgorithm {
public:
    FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors);

    void ProgApiPtrSet(ProgAPI* api) override;
    int PowerUp() override { NotProvided(FLASHALG_SRC, __LINE__); }
    int PowerDown() override { NotProvided(FLASHALG_SRC, __LINE__); }

    virtual int IDCheck() { NotProvided(FLASHALG_SRC, __LINE__); }
    virtual int BlankCheck() { NotProvided(FLASHALG_SRC, __LINE__); }
    virtual int Erase() { NotProvided(FLASHALG_SRC, __LINE__); }
    virtual int Program() { NotProvided(FLASHALG_SRC, __LINE__); }
    virtual int Protect() { NotProvided(FLASHALG_SRC, __LINE__); }
    virtual int Verify() { NotProvided(FLASHALG_SRC, __LINE__); }
    virtual DEVSECTORS* GetDevSectors() { return m_pDevSectors; }
    virtual std::uint32_t GetNumSectors() { return m_pDevParms ? m_pDevParms->dwNumSectors : 0; }
    virtual int Read() { NotProvided(FLASHALG_SRC, __LINE__); }
    virtual int Function1(void*, int) { NotProvided(FLASHALG_SRC, __LINE__); }
    virtual int Function2() { NotProvided(FLASHALG_SRC, __LINE__); }
    virtual int Function3() { NotProvided(FLASHALG_SRC, __LINE__); }
    virtual int Op1(void*, int) { NotProvided(FLASHALG_SRC, __LINE__); }
    virtual int Op2() { NotProvided(FLASHALG_SRC, __LINE__); }
    virtual int Op3() { NotProvided(FLASHALG_SRC, __LINE__); }
    virtual int EraseBlock(int) { NotProvided(FLASHALG_SRC, __LINE__); }
    virtual int ProgramBlock(int) { NotProvided(FLASHALG_SRC, __LINE__); }
    virtual int ProtectBlock(int) { NotProvided(FLASHALG_SRC, __LINE__); }

protected:
    FlashProgAPI* m_pFlashProgAPI = nullptr;
    DEVSECTORS* m_pDevSectors = nullptr;
};
