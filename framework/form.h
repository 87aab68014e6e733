// SPDX-License-Identifier: MIT
#pragma once
// TForm: a top-level window of the program with the window operations all windows share.
#include <QAccessible>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* Parent = nullptr);
    ~TForm() override;

    // Visible, in front and activated; on a visible window, to the front and activated again.
    void Show();
    // The close handler first; then the main window ends the event loop, any other hides.
    // Closing a hidden secondary window does nothing.
    void Close();
    // A disabled window takes no mouse or keyboard input; it stays visible and keeps its
    // look. Disabling its widgets would grey them all, so TApplication's notify drops the
    // input instead, and each control keeps its own enabled state.
    void Enable() { FEnabled = true; }
    void Disable() { FEnabled = false; }
    bool Enabled() const { return FEnabled; }
    // Whether Event is input on its way to a control of a disabled window.
    static bool BlocksInput(QObject* Receiver, QEvent* Event);
    // The first window created becomes the main window.
    bool IsMainForm() const;
    // Centres the window on the primary screen; one larger than the screen has its top left
    // at the screen's.
    void CentreOnScreen();
    // Escape does what the window's close label does.
    void CloseOnEscape(std::function<void()> Action);
    // The program has just handed the window the input: its activate handler runs now, once
    // for this activation, not when the desktop's word of it comes, which may be after long
    // work has overwritten what the handler sets.
    void TakeActivation();
    // The error report's box is about to open: losing the input to it
    // and getting it back is no new activation, so what the failed handler left stays.
    static void ReportOpens();

    // What assistive tools are told the window is: the main window a frame, the others dialogs.
    virtual QAccessible::Role AccessibleRole() const;
    // The window's children for assistive tools, when they are not its widgets' tree (a menu's
    // items); empty for the widgets.
    virtual QList<QWidget*> AccessibleItems() const { return {}; }
    // The control that opens the window, for a tool that asks where it belongs; or nullptr.
    virtual QWidget* AccessibleAnchor() const { return nullptr; }

protected:
    // Runs each time the window becomes the program's active window.
    virtual void FormActivate() {}
    // Runs at the start of Close; the window then hides (or, for the main window, ends the run).
    virtual void FormClose() {}

    bool event(QEvent* E) override;
    void setVisible(bool Visible) override;
    void closeEvent(QCloseEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;

private:
    bool FEnabled = true;
    std::function<void()> FEscape;
    // Where the input was when a secondary window last hid; switching its contents off
    // forgets it.
    QPointer<QWidget> FHiddenFocus;
    // The activate handler has run since the window last lost the input.
    bool FActivationHandled = false;
    // Set by ReportOpens until the window's next activation: the desktop's word of the box
    // may come after the box has already closed.
    bool FUnderReport = false;
};

// Mouse, keyboard, wheel, touch, tablet, drag and input-method events: what a user does.
bool IsUserInput(QEvent::Type Type);

// Repaints a control at once, without waiting for the event loop.
void Update(QWidget* Control);
