// SPDX-License-Identifier: MIT
#include "longwork.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <chrono>
#include <utility>
#include <vector>

#include "form.h"

namespace {
using TClock = std::chrono::steady_clock;
// Well inside the second a window manager allows for a ping, and below what a person sees
// as a stalled repaint.
constexpr auto KeepAliveInterval = std::chrono::milliseconds(25);

int Depth = 0;
TClock::time_point LastHandOver;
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
    if (Depth++ == 0) LastHandOver = TClock::now();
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
    if (Now - LastHandOver < KeepAliveInterval) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    LastHandOver = TClock::now();
}
