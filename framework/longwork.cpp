// SPDX-License-Identifier: MIT
#include "longwork.h"

#include <QCoreApplication>
#include <QAccessible>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QWidget>
#include <poll.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "form.h"

namespace {
using TClock = std::chrono::steady_clock;
// Well inside the second a window manager allows for a ping, and below what a person sees
// as a stalled repaint.
constexpr auto KeepAliveInterval = std::chrono::milliseconds(25);
// A screen reader asks one question after another, each waiting for the previous answer, to
// say a single object.
constexpr auto ListenedInterval = std::chrono::milliseconds(4);

int Depth = 0;
TClock::time_point LastHandOver, LastAnswers;
std::vector<std::function<void()>> Held;
std::function<void()> StopRequest; // of the work that asked for one
const TLongWork* StopOwner = nullptr;

void Queue(std::function<void()> Action)
{
    QMetaObject::invokeMethod(qApp, std::move(Action), Qt::QueuedConnection);
}
} // namespace

TLongWork::TLongWork()
{
    if (Depth++ == 0) LastHandOver = LastAnswers = TClock::now();
}

TLongWork::~TLongWork()
{
    if (StopOwner == this) {
        StopOwner = nullptr;
        StopRequest = nullptr;
    }
    if (--Depth > 0) return;
    for (std::function<void()>& Action : std::exchange(Held, {})) Queue(std::move(Action));
}

bool TLongWork::Active() { return Depth > 0; }

bool TLongWork::Intercepts(QObject* Receiver, QEvent* Event)
{
    if (Depth == 0) return false;
    const QEvent::Type Type = Event->type();
    if (IsUserInput(Type)) {
        // Accepted, so that no shortcut fires and the event is not offered to the parents.
        if (Type == QEvent::ShortcutOverride) Event->accept();
        if (Type == QEvent::KeyPress && StopRequest && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape)
            StopRequest();
        return true;
    }
    // Refused rather than held: carried out later, a close would surprise a user who has
    // long given up on it. The window manager's close reaches the widget itself.
    if (Type == QEvent::Close && Receiver->isWidgetType() && static_cast<QWidget*>(Receiver)->isWindow()) {
        Event->ignore();
        if (StopRequest) StopRequest();
        return true;
    }
    // A quit comes from the session or the system, which will not ask twice.
    if (Type == QEvent::Quit && Receiver == QCoreApplication::instance()) {
        Event->ignore();
        AfterWork([] { QCoreApplication::quit(); });
        return true;
    }
    return false;
}

void TLongWork::AfterWork(std::function<void()> Action)
{
    if (Depth > 0)
        Held.push_back(std::move(Action));
    else
        Queue(std::move(Action));
}

void TLongWork::StopOnEscapeOrClose(std::function<void()> Stop)
{
    StopOwner = this;
    StopRequest = std::move(Stop);
}

void KeepAlive()
{
    if (Depth == 0) return;
    const TClock::time_point Now = TClock::now();
    if (Now - LastHandOver >= KeepAliveInterval) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        LastHandOver = LastAnswers = TClock::now();
        return;
    }
    // Between turns, only the questions: the bus's thread posts each to this one as a call,
    // which needs none of the repaints a turn brings.
    if (Now - LastAnswers < ListenedInterval || !QAccessible::isActive()) return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    LastAnswers = TClock::now();
}

int WaitForInput(pollfd* Fds, std::size_t Count)
{
    if (Depth == 0) return ::poll(Fds, Count, -1);
    // The descriptors wake the event loop as its own sources do; their input is read here.
    std::vector<std::unique_ptr<QSocketNotifier>> Wake;
    for (std::size_t I = 0; I < Count; ++I)
        if (Fds[I].fd >= 0) Wake.push_back(std::make_unique<QSocketNotifier>(Fds[I].fd, QSocketNotifier::Read));
    for (;;) {
        const int Ready = ::poll(Fds, Count, 0);
        if (Ready != 0) return Ready;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        LastHandOver = TClock::now();
    }
}
