// SPDX-License-Identifier: MIT
#include "statusbar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPointer>
#include <QtGlobal>
#include <array>
#include <utility>

#include "controls/accessible.h"
#include "controls/bevel.h"
#include "controls/theme.h"

namespace {

// A part of the bar for assistive tools, with no children and no object of its own.
class TAccessibleBarPart : public QAccessibleInterface {
public:
    explicit TAccessibleBarPart(TStatusBar* Bar) : FBar(Bar) {}

    bool isValid() const override { return FBar; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FBar ? FBar->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(FBar); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    QPointer<TStatusBar> FBar;
};

// One panel of the bar, for assistive tools: its text, without the blanks that pad it.
class TAccessiblePanel : public TAccessibleBarPart {
public:
    TAccessiblePanel(TStatusBar* Bar, int Index) : TAccessibleBarPart(Bar), FIndex(Index) {}

    QAccessible::Role role() const override { return QAccessible::StaticText; }

    QString text(QAccessible::Text T) const override
    {
        static const char* const Roles[TStatusBar::PanelCount] = {"activity", "progress", "percentage",
                                                                   "timing", "file count"};
        if (!FBar) return QString();
        if (T == QAccessible::Name || T == QAccessible::Value) return FBar->PanelText(FIndex).trimmed();
        if (T == QAccessible::Description) return QString::fromLatin1(Roles[FIndex]);
        return QString();
    }

    QRect rect() const override
    {
        if (!FBar) return QRect();
        const QRect R = FBar->PanelRect(FIndex);
        return QRect(FBar->mapToGlobal(R.topLeft()), R.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State S;
        S.readOnly = true;
        S.invisible = !FBar || !FBar->isVisible();
        return S;
    }

private:
    int FIndex;
};

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Qt has no announcement before 6.8. A notification that shows is what a screen reader says at
// once, wherever the focus is: the bar's last notice, shown anew with each.
constexpr bool HasNoticeChild = true;

class TAccessibleNotice : public TAccessibleBarPart {
public:
    using TAccessibleBarPart::TAccessibleBarPart;

    QAccessible::Role role() const override { return QAccessible::Notification; }
    QString text(QAccessible::Text T) const override
    {
        return FBar && (T == QAccessible::Name || T == QAccessible::Value) ? FBar->Notice() : QString();
    }
    QRect rect() const override { return QRect(); }
    QAccessible::State state() const override
    {
        QAccessible::State S;
        S.readOnly = true;
        S.invisible = !FBar || FBar->Notice().isEmpty();
        return S;
    }
};
#else
constexpr bool HasNoticeChild = false;
#endif

// The bar with its five panels as children (and the notice where Qt has no announcement); their
// interfaces live as long as the bar's.
class TAccessibleStatusBar : public QAccessibleWidget {
public:
    static constexpr int ChildCount = TStatusBar::PanelCount + (HasNoticeChild ? 1 : 0);

    explicit TAccessibleStatusBar(TStatusBar* Bar) : QAccessibleWidget(Bar, QAccessible::StatusBar)
    {
        for (int I = 0; I < TStatusBar::PanelCount; ++I)
            FChildren[std::size_t(I)] = QAccessible::registerAccessibleInterface(new TAccessiblePanel(Bar, I));
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        FChildren.back() = QAccessible::registerAccessibleInterface(new TAccessibleNotice(Bar));
#endif
    }
    ~TAccessibleStatusBar() override
    {
        for (QAccessible::Id Id : FChildren) QAccessible::deleteAccessibleInterface(Id);
    }

    int childCount() const override { return ChildCount; }
    QAccessibleInterface* child(int Index) const override
    {
        return Index >= 0 && Index < ChildCount ? QAccessible::accessibleInterface(FChildren[std::size_t(Index)])
                                                : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* Child) const override
    {
        for (int I = 0; I < ChildCount; ++I)
            if (child(I) == Child) return I;
        return -1;
    }
    QAccessibleInterface* childAt(int X, int Y) const override
    {
        for (int I = 0; I < TStatusBar::PanelCount; ++I)
            if (child(I)->rect().contains(X, Y)) return child(I);
        return nullptr;
    }

private:
    std::array<QAccessible::Id, ChildCount> FChildren{};
};

} // namespace

TStatusBar::TStatusBar(QWidget* Parent) : QWidget(Parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    InstallAccessibleInterface<TStatusBar, TAccessibleStatusBar>();
}

void TStatusBar::SetPanelText(int Index, const QString& Text)
{
    if (Index < 0 || Index >= PanelCount || FTexts[std::size_t(Index)] == Text) return;
    FTexts[std::size_t(Index)] = Text;
    FChanged |= 1u << Index;
    FUntold |= 1u << Index;
    update(PanelRect(Index));
}

void TStatusBar::TellUntold()
{
    // A screen reader hears a panel's new text ("Sending ...", "Done...") as it is shown, not
    // at each change: a rebuild changes two panels per file, and a signal for each would
    // flood the accessibility bus, delaying every answer behind them.
    const unsigned Untold = std::exchange(FUntold, 0u);
    if (Untold == 0 || !QAccessible::isActive()) return;
    for (int I = 0; I < PanelCount; ++I) {
        if (!(Untold & (1u << I))) continue;
        QAccessibleEvent Changed(this, QAccessible::NameChanged);
        Changed.setChild(I);
        QAccessible::updateAccessibility(&Changed);
    }
}

void TStatusBar::Announce(const QString& Text, bool Urgent)
{
    // Rare enough to be told whether or not a screen reader listens.
    FNotice = Text;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent Told(this, Text);
    Told.setPoliteness(Urgent ? QAccessible::AnnouncementPoliteness::Assertive
                              : QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&Told);
#else
    (void)Urgent; // a notification has no politeness
    QAccessibleInterface* Notice = QAccessible::queryAccessibleInterface(this)->child(PanelCount);
    QAccessibleEvent Renamed(Notice, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&Renamed);
    QAccessibleEvent Shown(Notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&Shown);
#endif
}

void TStatusBar::RepaintChanged()
{
    QRegion Changed;
    for (int I = 0; I < PanelCount; ++I)
        if (FChanged & (1u << I)) Changed += PanelRect(I);
    if (!Changed.isEmpty()) repaint(Changed);
}

QString TStatusBar::PanelText(int Index) const
{
    return Index >= 0 && Index < PanelCount ? FTexts[std::size_t(Index)] : QString();
}

QRect TStatusBar::PanelRect(int Index) const
{
    int X = 0;
    for (int I = 0; I < Index && I < PanelCount; ++I) X += PanelWidths[std::size_t(I)];
    const int W = Index >= 0 && Index < PanelCount ? PanelWidths[std::size_t(Index)] : 0;
    // The last panel runs to the bar's right edge.
    if (Index == PanelCount - 1) return QRect(X, 2, width() - X, height() - 2);
    return QRect(X, 2, W - 2, height() - 2);
}

void TStatusBar::paintEvent(QPaintEvent* E)
{
    static constexpr Qt::Alignment Alignments[PanelCount] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                                             Qt::AlignHCenter, Qt::AlignRight};
    QPainter G(this);
    G.fillRect(rect(), clBtnFace());
    G.setFont(font());
    for (int I = 0; I < PanelCount; ++I) {
        QRect R = PanelRect(I);
        // Each panel draws inside its own rectangle; one outside the region keeps its pixels.
        if (!E->region().intersects(R)) continue;
        FChanged &= ~(1u << I);
        Frame3D(G, R, clBtnHighlight(), clBtnShadow());
        const QRect TextRect = R.adjusted(1, 0, -1, 0);
        const QString& Text = FTexts[std::size_t(I)];
        // The count and timing panels are narrow for this font: rather than lose the leading
        // digits, a text that does not fit is narrowed. The activity text clips as it always did.
        const int Width = I > 0 ? G.fontMetrics().horizontalAdvance(Text) : 0;
        if (Width > TextRect.width()) {
            QFont Narrow = font();
            Narrow.setStretch(std::max(50, TextRect.width() * 100 / Width));
            G.setFont(Narrow);
        }
        G.setPen(clWindowText());
        G.drawText(TextRect, int(Alignments[I] | Qt::AlignVCenter) | Qt::TextSingleLine, Text);
        G.setFont(font());
    }
    G.end();
    TellUntold();
}

void TProgressBar::paintEvent(QPaintEvent* E)
{
    if (maximum() > minimum()) return QProgressBar::paintEvent(E);
    QPainter G(this);
    G.fillRect(rect(), clBtnFace());
    QRect R = rect();
    Frame3D(G, R, clBtnShadow(), clBtnHighlight());
}
