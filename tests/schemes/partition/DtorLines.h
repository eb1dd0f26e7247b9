// The destructor lines a scheme writes as the harness destroys it, in
// order (the harness's final checks run on the way).
#pragma once
#include <string>
#include <vector>

#include "SchemeHarness.h"
#include "OseSim.h"

namespace parttest {

inline std::vector<std::string> DtorLinesOnFinish(schemetest::SchemeHarness& h)
{
    ose_sim::ConsoleClear();
    schemetest::ExpectClean(h);
    std::vector<std::string> dtors;
    for (const std::string& l : ose_sim::ConsoleLines())
        if (l.find(": dtor") != std::string::npos) dtors.push_back(l);
    return dtors;
}

}  // namespace parttest
