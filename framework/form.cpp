// SPDX-License-Identifier: MIT
#include "form.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "application.h"
#include "longwork.h"

namespace {
// The first window created is the main window for the rest of the run.
TForm* MainForm = nullptr;

// A window as its kind, with the children it names for itself where it does.
class TAccessibleForm : public QAccessibleWidget {
public:
    explicit TAccessibleForm(TForm* Form) : QAccessibleWidget(Form) {}

    QAccessible::Role role() const override { return Form()->AccessibleRole(); }

    int childCount() const override
    {
        const QList<QWidget*> Items = Form()->AccessibleItems();
        return Items.isEmpty() ? QAccessibleWidget::childCount() : int(Items.size());
    }
    QAccessibleInterface* child(int Index) const override
    {
        const QList<QWidget*> Items = Form()->AccessibleItems();
        if (Items.isEmpty()) return QAccessibleWidget::child(Index);
        return Index >= 0 && Index < Items.size() ? QAccessible::queryAccessibleInterface(Items[Index])
                                                  : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* Child) const override
    {
        const QList<QWidget*> Items = Form()->AccessibleItems();
        if (Items.isEmpty()) return QAccessibleWidget::indexOfChild(Child);
        return Child ? int(Items.indexOf(qobject_cast<QWidget*>(Child->object()))) : -1;
    }
    QAccessibleInterface* childAt(int X, int Y) const override
    {
        const QList<QWidget*> Items = Form()->AccessibleItems();
        if (Items.isEmpty()) return QAccessibleWidget::childAt(X, Y);
        for (QWidget* W : Items)
            if (QRect(W->mapToGlobal(QPoint(0, 0)), W->size()).contains(X, Y))
                return QAccessible::queryAccessibleInterface(W);
        return nullptr;
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation Match) const override
    {
        auto Found = QAccessibleWidget::relations(Match);
        if (QWidget* Anchor = Form()->AccessibleAnchor(); Anchor && (Match & QAccessible::Controller))
            Found.append({QAccessible::queryAccessibleInterface(Anchor), QAccessible::Controller});
        return Found;
    }

private:
    TForm* Form() const { return static_cast<TForm*>(widget()); }
};
} // namespace

TForm::TForm(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    static const bool Installed = [] {
        QAccessible::installFactory([](const QString& ClassName, QObject* Object) -> QAccessibleInterface* {
            if (ClassName != QLatin1String(TForm::staticMetaObject.className()) || !Object) return nullptr;
            return new TAccessibleForm(static_cast<TForm*>(Object));
        });
        return true;
    }();
    (void)Installed;
    if (!MainForm) MainForm = this;
    if (!IsMainForm()) setEnabled(false);
}

// A secondary window's contents are switched off while it is hidden: an assistive tool's
// action (a press, a toggle) reaches a control without any event the notify could drop, and
// Qt's own controls refuse it only when switched off. Hidden, nothing of the look shows.
void TForm::setVisible(bool Visible)
{
    if (Visible && !IsMainForm() && !isEnabled()) {
        setEnabled(true);
        if (FHiddenFocus && FHiddenFocus->window() == this) FHiddenFocus->setFocus(Qt::OtherFocusReason);
    }
    QWidget::setVisible(Visible);
    if (!Visible && !IsMainForm() && isEnabled()) {
        FHiddenFocus = focusWidget();
        setEnabled(false);
    }
}

TForm::~TForm()
{
    if (MainForm == this) MainForm = nullptr;
}

bool TForm::IsMainForm() const { return MainForm == this; }

QAccessible::Role TForm::AccessibleRole() const
{
    return IsMainForm() ? QAccessible::Window : QAccessible::Dialog;
}

void TForm::CentreOnScreen()
{
    if (const QScreen* S = QGuiApplication::primaryScreen()) {
        const QRect R = S->geometry();
        // A window larger than the screen at its scale keeps its top left, and with it the
        // title bar, on the screen, clear of the desktop's panels.
        const QRect Free = S->availableGeometry();
        move(std::max(Free.left(), R.left() + (R.width() - width()) / 2),
             std::max(Free.top(), R.top() + (R.height() - height()) / 2));
    }
}

void TForm::CloseOnEscape(std::function<void()> Action) { FEscape = std::move(Action); }

void TForm::keyPressEvent(QKeyEvent* E)
{
    // As a dialog takes it: the key a control did not use itself, so that an open drop-down
    // list closes on its Escape and the window stays. A shortcut would still match then.
    if (FEscape && E->key() == Qt::Key_Escape && E->modifiers() == Qt::NoModifier) {
        Guarded(FEscape);
        return;
    }
    QWidget::keyPressEvent(E);
}

void TForm::Show()
{
    show();
    raise();
    activateWindow();
}

void TForm::Close()
{
    if (!IsMainForm() && isHidden()) return;
    FormClose();
    // exit, not quit: quit would first offer a close to every window, running their close
    // handlers a second time.
    if (IsMainForm()) {
        QCoreApplication::exit(0);
        return;
    }
    const bool WasActive = isActiveWindow();
    hide();
    // Input goes back to the main window, as the desktop would hand it on, unless a secondary
    // window is about to take it (the main window is disabled then).
    if (WasActive && MainForm && MainForm->isVisible() && MainForm->Enabled()) {
        MainForm->activateWindow();
        MainForm->TakeActivation();
    }
}

void TForm::TakeActivation()
{
    if (std::exchange(FActivationHandled, true)) return;
    Guarded([this] { FormActivate(); });
}

bool IsUserInput(QEvent::Type Type)
{
    switch (Type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod: return true;
    default: return false;
    }
}

bool TForm::BlocksInput(QObject* Receiver, QEvent* Event)
{
    if (!IsUserInput(Event->type())) return false;
    if (!Receiver->isWidgetType()) return false;
    const auto* Form = qobject_cast<const TForm*>(static_cast<QWidget*>(Receiver)->window());
    if (!Form || Form->FEnabled) return false;
    // Taken as an override, so that no shortcut of the window fires on the key either.
    if (Event->type() == QEvent::ShortcutOverride) Event->accept();
    return true;
}

bool TForm::event(QEvent* E)
{
    if (E->type() == QEvent::WindowActivate) {
        if (!FActivationHandled) {
            if (TLongWork::Active()) {
                // The activation handler runs once the work is done, if the window is still active.
                QPointer<TForm> Self(this);
                TLongWork::AfterWork([Self] {
                    if (Self && Self->isActiveWindow()) Self->TakeActivation();
                });
            } else {
                TakeActivation();
            }
        }
        FUnderReport = false;
    }
    if (E->type() == QEvent::WindowDeactivate && !FUnderReport) FActivationHandled = false;
    return QWidget::event(E);
}

void TForm::ReportOpens()
{
    // Every window, not only the active one: the desktop's word of which is active may still
    // be on its way, and a window's next activation clears the mark anyway.
    for (QWidget* W : QApplication::topLevelWidgets())
        if (auto* Form = qobject_cast<TForm*>(W)) Form->FUnderReport = true;
}

void TForm::closeEvent(QCloseEvent* E)
{
    // The window manager's close goes the same way as the program's own; Close decides
    // whether the window hides or the run ends.
    E->ignore();
    // A disabled window cannot be closed by the user (the window manager's close, Alt+F4).
    if (!FEnabled) return;
    Guarded([this] { Close(); });
}

void Update(QWidget* Control)
{
    if (Control) Control->repaint();
}
