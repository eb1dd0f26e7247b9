// Bodies of the algorithm framework classes.
#include "FlashAlg.h"
#include "FlashAlg64.h"
#include "LM_Phapi.h"
#include "ose.h"

HXAlgorithm::HXAlgorithm(DEVPARMS* parms, DEVPINS* pins)
    : HXAlgorithm(parms, pins, ALGO_TYPE_PLAIN, PROG_API_PLAIN)
{
}

HXAlgorithm::HXAlgorithm(DEVPARMS* parms, DEVPINS* pins, ALGO_TYPE_E type, PROG_API_TYPE_E api)
    : m_pDevParms(parms), m_pDevPins(pins), m_dwAlgoType(type), m_dwApiType(api)
{
    dbgprintf("HXAlgorithm Constructed\n");
}

HXAlgorithm::~HXAlgorithm() = default;

void HXAlgorithm::ProgApiPtrSet(ProgAPI* api)
{
    m_pProgAPI = api;
    if (APITypeGet() == PROG_API_FLASH) LM_Phapi::LMRegisterAPI(static_cast<FlashProgAPI*>(api));
}

int HXAlgorithm::Initialize()
{
    if (!m_pProgAPI) return 0;
    const std::uintptr_t aux = m_pProgAPI->AuxPortAddrGet();
    const std::uintptr_t gang = m_pProgAPI->GangPortAddrGet();
    m_dwPorts[PORT_AUX0] = aux;
    m_dwPorts[PORT_GANG0] = gang;
    m_dwPorts[PORT_AUX1] = aux;
    m_dwPorts[PORT_GANG1] = gang;
    m_dwPorts[PORT_AUX2] = aux;
    m_dwPorts[PORT_GANG2] = gang;
    m_dwPorts[PORT_COMPARE] = m_pProgAPI->ComparePortAddrGet();
    m_dwPorts[PORT_COMPARE_MASK] = m_pProgAPI->Aux2PortAddrGet();
    dbgprintf("HXAlgorithm Initialized\n");
    return 0;
}

int HXAlgorithm::PowerUp()
{
    if (!m_pProgAPI || !m_pDevParms) return 0;
    m_pProgAPI->Supply1Set(m_pDevParms->wSupply1, 1);
    m_pProgAPI->Supply2Set(m_pDevParms->wSupply2, 1);
    m_pProgAPI->Supply3Set(m_pDevParms->wSupply3, 1);
    return 0;
}

int HXAlgorithm::PowerDown()
{
    if (!m_pProgAPI) return 0;
    m_pProgAPI->Supply1Set(0, 1);
    m_pProgAPI->Supply2Set(0, 1);
    m_pProgAPI->Supply3Set(0, 1);
    return 0;
}

void HXAlgorithm::NotProvided(const char* file, int line)
{
    if (m_pProgAPI && m_dwApiType == PROG_API_FLASH)
        static_cast<FlashProgAPI*>(m_pProgAPI)->ExceptionThrow(33, line, file, nullptr);
    ExcErrorMsg(33, line, file, nullptr);
}

void HXAlgorithm::AlgorithmDestruct(HXAlgorithm* alg)
{
    if (!alg) return;
    // The pool bit says where the object lives, not what it is.
    const std::uint32_t type = alg->AlgoTypeGet();
    switch (type & ~ALGO_TYPE_POOL_BIT) {
    case ALGO_TYPE_3:
    case ALGO_TYPE_4:
    case ALGO_TYPE_6:
        delete alg;
        break;
    case ALGO_TYPE_NAND:
    case ALGO_TYPE_8:
    case ALGO_TYPE_9:
        if (type & ALGO_TYPE_POOL_BIT) {
            void* whole = dynamic_cast<void*>(alg);
            dbgprintf("HXAlg Destruct: manual delete from LM_Phapi buffer\n");
            alg->~HXAlgorithm();
            LM_Phapi::AlignedBufFree(whole);
        } else {
            delete alg;
        }
        break;
    default:
        break;
    }
}

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors)
    : HXAlgorithm(parms, pins, ALGO_TYPE_FLASH, PROG_API_FLASH), m_pDevSectors(sectors)
{
}

void FlashAlg::ProgApiPtrSet(ProgAPI* api)
{
    HXAlgorithm::ProgApiPtrSet(api);
    m_pFlashProgAPI = static_cast<FlashProgAPI*>(api);
}
