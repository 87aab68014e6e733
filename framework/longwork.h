// SPDX-License-Identifier: MIT
#pragma once
// Long work on the one thread (a delivery, a catalogue rebuild) while the windows stay alive
// for the desktop: repaints and the window manager's liveness checks are answered, but
// nothing the user does meanwhile has any effect, then or afterwards.
#include <QEvent>
#include <cstddef>
#include <functional>

struct pollfd;

class QObject;

class TLongWork {
public:
    TLongWork();
    ~TLongWork();
    TLongWork(const TLongWork&) = delete;
    TLongWork& operator=(const TLongWork&) = delete;

    // Whether any TLongWork lives.
    static bool Active();
    // For the application's notify, before anything else: true when Event must not be
    // delivered now. User input is dropped; a request to close a window is refused; a
    // request to quit is held and carried out once the last work has ended.
    static bool Intercepts(QObject* Receiver, QEvent* Event);
    // Runs Action from the event loop once the last work has ended (queued at once when none
    // lives), so that it never runs inside the handler doing the work.
    static void AfterWork(std::function<void()> Action);
    // While this work lives, Escape and a request to close a window call Stop (the work is asked
    // to end early) instead of being dropped; every other input still is.
    void StopOnEscapeOrClose(std::function<void()> Stop);
};

// Cheap enough to call from the innermost loop of the work. While a TLongWork lives, hands
// the pending events to Qt at most every few tens of milliseconds; while a screen reader
// listens, its questions in between, every few milliseconds.
void KeepAlive();

// poll(2) on Fds with no time limit, for work that waits on another process. While a TLongWork
// lives, the windows get their turn as each event comes instead (a repaint, a window manager's
// ping, a screen reader's question), so none waits for the descriptors.
int WaitForInput(pollfd* Fds, std::size_t Count);
