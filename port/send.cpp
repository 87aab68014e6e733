// SPDX-License-Identifier: MIT
// The real port's part of skarvello-cli send: the permission, the lock, the grant, and the
// delivery with every capability given up.
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "base/portaddress.h"
#include "cli/delivery.h"
#include "cli/output.h"
#include "device/gdsend.h"
#include "device/portlock.h"
#include "port/commands.h"

namespace {

struct TPortSend {
    std::optional<std::uint16_t> Base;
    TDeliveryView View;
    bool ToUnitOrder = false;
    std::vector<std::string> Files;
};

// Only the form skarvello-cli writes: its own parser has given every message about the user's
// words already.
std::optional<TPortSend> ReadArgs(const std::vector<std::string>& Args)
{
    TPortSend S;
    std::size_t I = 0;
    for (; I < Args.size() && Args[I] != "--"; ++I) {
        const std::string& A = Args[I];
        if (A == "--events")
            S.View.Events = true;
        else if (A == "--quiet")
            S.View.Quiet = true;
        else if (A == "--to-unit-order")
            S.ToUnitOrder = true;
        else if (A.rfind("--port=", 0) == 0 && !S.Base)
            S.Base = ParsePortAddress(A.substr(7));
        else
            return std::nullopt;
    }
    if (!S.Base || I == Args.size()) return std::nullopt;
    S.View.Base = *S.Base;
    S.Files.assign(Args.begin() + static_cast<std::ptrdiff_t>(I) + 1, Args.end());
    if (S.Files.empty() || S.Files.size() > 255) return std::nullopt;
    return S;
}

// Where the kernel refused the grant: the delivery goes as far as it would on a port, and its
// first register access reports why.
class TDeniedPort : public TPortIO {
public:
    explicit TDeniedPort(std::string Message) : FMessage(std::move(Message)) {}
    std::uint8_t In(std::uint16_t) override { throw Exception(FMessage); }
    void Out(std::uint16_t, std::uint8_t) override { throw Exception(FMessage); }

private:
    std::string FMessage;
};

int Finish(const TDeliveryEnd& End, TOutput& Out)
{
    Out.Flush();
    if (!End.Error.empty()) ReportError(End.Error);
    if (Out.Failed())
        std::fprintf(stderr, "Cannot write to standard output: %s.\n", std::strerror(Out.Error()));
    if (End.Stopped != 0) return 128 + End.Stopped;
    return End.Error.empty() && !Out.Failed() ? 0 : 1;
}

} // namespace

int RunPortSend(TPortAccess& Access, const std::vector<std::string>& Args)
{
    const std::optional<TPortSend> S = ReadArgs(Args);
    if (!S) {
        std::fputs(
            "usage: skarvello-port send [--events] [--quiet] [--to-unit-order] --port=BASE -- FILE...\n"
            "(run by skarvello-cli send; not meant to be run by hand)\n",
            stderr);
        return 2;
    }
    if (const std::optional<std::string> Refused = Access.Refusal(*S->Base)) {
        ReportError(*Refused);
        return 1;
    }
    // From before the first register access to the end of the delivery.
    const TPortLock Lock = TPortLock::Take(*S->Base);
    if (Lock.State() != TPortLock::TState::Held) {
        ReportError(Lock.Message());
        return 1;
    }
    const std::optional<TPortDenial> Denied = Access.Acquire({*S->Base}).front();
    // Every capability is gone: only now the user's files and output.
    IgnoreOutputSignals();
    TOutput Out(stdout);
    const std::vector<TTransferFile> Files = OpenTransferFiles(S->Files, S->ToUnitOrder);
    const std::unique_ptr<TPortIO> Port =
        Denied ? std::make_unique<TDeniedPort>(Denied->Message) : Access.Open(*S->Base);
    return Finish(Deliver(*Port, Files, S->View, Out), Out);
}
