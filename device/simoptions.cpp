// SPDX-License-Identifier: MIT
#include "simoptiontable.h"

std::vector<TOptionSpec> SimOptionSpecs()
{
    // A pace above a second per access would take days per image.
    return {{"simulate"},
            {"absent"},
            {"no-port"},
            {"stall-after", 0, TArgKind::Number},
            {"pace", 0, TArgKind::Number, 1000000000}};
}

std::string ReadSimOptions(const TParsedArgs& Args, TSimOptions& Out, const std::vector<std::string>& Also)
{
    Out.Simulate = Args.Has("simulate");
    int Modes = 0;
    if (Args.Has("absent")) Out.Mode = TSimMode::Absent, ++Modes;
    if (Args.Has("no-port")) Out.Mode = TSimMode::NoPort, ++Modes;
    if (Args.Has("stall-after")) Out.Mode = TSimMode::StallAfter, ++Modes;
    Out.StallAfter = Args.Number("stall-after").value_or(0);
    Out.Pace = Args.Number("pace");

    std::vector<std::string> NeedSimulate{"absent", "no-port", "stall-after", "pace"};
    NeedSimulate.insert(NeedSimulate.end(), Also.begin(), Also.end());
    bool Given = false;
    std::string Named;
    for (std::size_t I = 0; I < NeedSimulate.size(); ++I) {
        Given = Given || Args.Has(NeedSimulate[I]);
        Named += (I == 0 ? "--" : I + 1 == NeedSimulate.size() ? " and --" : ", --") + NeedSimulate[I];
    }
    if (Given && !Out.Simulate) return Named + " need --simulate";
    if (Modes > 1) return "--absent, --no-port and --stall-after exclude each other";
    return {};
}
