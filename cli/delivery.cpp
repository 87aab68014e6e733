// SPDX-License-Identifier: MIT
#include "cli/delivery.h"

#include <unistd.h>

#include <csignal>
#include <exception>
#include <optional>

#include "base/escape.h"
#include "base/portaddress.h"
#include "cli/progressline.h"

namespace {

const char* ActionName(TGameDoctorAction Action)
{
    switch (Action) {
    case gdaSynchronizing: return "gdaSynchronizing";
    case gdaSynchronized: return "gdaSynchronized";
    case gdaSending: return "gdaSending";
    }
    return "?";
}

volatile std::sig_atomic_t StopSignal = 0;
volatile std::sig_atomic_t LineOnTerminal = 0;

extern "C" void OnStopSignal(int Signal)
{
    if (StopSignal == 0) {
        StopSignal = Signal;
        return;
    }
    // The second one: the program ends at once, its progress line ended first.
    if (LineOnTerminal != 0 && ::write(STDERR_FILENO, "\n", 1) < 0) {}
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
}

// While it lives, SIGINT, SIGTERM and SIGHUP (a terminal that went away) ask the delivery to
// stop before its next byte; a second one ends the program at once, for a user who does not
// want to wait even for that. A signal ignored at the start stays ignored, as nohup and a
// shell's background job rely on.
class TStopSignals {
    using TAction = struct sigaction;
    static constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

public:
    TStopSignals()
    {
        TAction Action{};
        Action.sa_handler = OnStopSignal;
        sigemptyset(&Action.sa_mask);
        for (std::size_t I = 0; I < std::size(Signals); ++I) {
            ::sigaction(Signals[I], nullptr, &FOld[I]);
            if (FOld[I].sa_handler != SIG_IGN) ::sigaction(Signals[I], &Action, nullptr);
        }
    }
    ~TStopSignals()
    {
        for (std::size_t I = 0; I < std::size(Signals); ++I) ::sigaction(Signals[I], &FOld[I], nullptr);
    }
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

private:
    TAction FOld[std::size(Signals)]{};
};

} // namespace

void IgnoreOutputSignals()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool StopAsked() { return StopSignal != 0; }

TDeliveryEnd Deliver(TPortIO& IO, const std::vector<TTransferFile>& Files, const TDeliveryView& View,
                     TOutput& Out)
{
    TGameDoctor GameDoctor(IO);
    GameDoctor.SetBaseAddress(View.Base);
    GameDoctor.PortChoiceHint = CommandLinePortHint;

    // Events on a terminal would tear the progress line apart.
    std::optional<TProgressLine> Line;
    if (!View.Quiet && ::isatty(STDERR_FILENO) && !(View.Events && ::isatty(STDOUT_FILENO)))
        Line.emplace(stderr, Files,
                     "waiting for the unit at " + FormatPortAddress(View.Base) +
                         (View.Simulated ? " (simulated)..." : "..."));
    GameDoctor.OnProgress = [&](TGameDoctorAction Action, std::string FileName, std::uint8_t FileNumber,
                                std::uint8_t Progress) {
        if (View.Events)
            Out.Line(std::string(ActionName(Action)) + " " + std::to_string(FileNumber) + " " +
                     std::to_string(Progress) + " " + EscapeName(FileName));
        if (Line) Line->Show(Action, FileNumber, Progress);
    };

    TDeliveryEnd End;
    try {
        LineOnTerminal = Line.has_value();
        TStopSignals Signals;
        GameDoctor.StopFlag = &StopSignal;
        GameDoctor.SendOpenedFiles(Files);
    } catch (const EInterrupted& E) {
        End.Error = E.what();
        End.Stopped = StopSignal;
    } catch (const std::exception& E) {
        End.Error = E.what();
    }
    if (Line) Line->End();
    return End;
}
