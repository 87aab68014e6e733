// SPDX-License-Identifier: MIT
#include "about.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "framework/application.h"
#include "forms/mainform.h"
#include "framework/linklauncher.h"
#include "controls/accessible.h"
#include "controls/theme.h"
#include "version.h"
#include "windowset.h"

namespace {
TLinkOpener& Opener()
{
    static TLinkOpener Value;
    return Value;
}

const QColor clBlue(0x00, 0x00, 0xFF);
const QColor clRed(0xFF, 0x00, 0x00);

// A link to assistive tools: its text, the address it opens, and an action that opens it as
// Return does, and only where Return could.
class TAccessibleLink : public QAccessibleWidget {
public:
    explicit TAccessibleLink(TLinkLabel* Label) : QAccessibleWidget(Label, QAccessible::Link) {}

    static QString ActivateAction() { return QStringLiteral("activate"); }

    QString text(QAccessible::Text T) const override
    {
        if (T == QAccessible::Name && widget()->accessibleName().isEmpty()) return Label()->text();
        if (T == QAccessible::Description) return QUrl(Label()->text()).toString();
        return QAccessibleWidget::text(T);
    }

    QAccessible::State state() const override
    {
        QAccessible::State S = QAccessibleWidget::state();
        S.linked = true;
        S.traversed = Label()->FontColor() == clRed;
        return S;
    }

    QStringList actionNames() const override
    {
        return QStringList{ActivateAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& Action) override
    {
        if (Action != ActivateAction()) return QAccessibleWidget::doAction(Action);
        // From the event loop, as a key press comes, not from inside the tool's request.
        QPointer<TLinkLabel> Target = Label();
        QMetaObject::invokeMethod(
            Target,
            [Target] {
                const auto* Form = qobject_cast<const TForm*>(Target->window());
                if (Target->isVisible() && Form && Form->Enabled()) Target->Open();
            },
            Qt::QueuedConnection);
    }

private:
    TLinkLabel* Label() const { return static_cast<TLinkLabel*>(widget()); }
};
} // namespace

void SetLinkOpener(TLinkOpener O) { Opener() = std::move(O); }

TLinkLabel::TLinkLabel(QWidget* Parent, const QString& Link, QRect Geometry) : QLabel(Parent)
{
    // Before the first change a tool may hear of, which makes the label's interface.
    InstallAccessibleInterface<TLinkLabel, TAccessibleLink>();
    setText(Link);
    setGeometry(Geometry);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::TabFocus);
    setFont(AboutTextFont(true));
    SetFontColor(clBlue);
    // Hovering a link changes nothing, not even the panel beneath it.
    setAttribute(Qt::WA_NoMousePropagation);
}

void TLinkLabel::SetFontColor(const QColor& Color)
{
    QPalette P = palette();
    for (QPalette::ColorGroup G : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        P.setColor(G, QPalette::WindowText, Color);
    setPalette(P);
}

QColor TLinkLabel::FontColor() const { return palette().color(QPalette::WindowText); }

void TLinkLabel::mousePressEvent(QMouseEvent* E)
{
    SetFontColor(clInactiveCaption());
    E->accept();
}

// The pointer is held by the label while a button is down, so a release away from it still
// lands here and opens the link.
void TLinkLabel::mouseReleaseEvent(QMouseEvent* E)
{
    E->accept();
    Open();
}

void TLinkLabel::keyPressEvent(QKeyEvent* E)
{
    if ((E->key() != Qt::Key_Return && E->key() != Qt::Key_Enter) || (E->modifiers() & ~Qt::KeypadModifier))
        return QLabel::keyPressEvent(E);
    E->accept();
    Open();
}

void TLinkLabel::paintEvent(QPaintEvent* E)
{
    QLabel::paintEvent(E);
    if (!hasFocus()) return;
    // The dotted frame around the link's text, not the whole width of the label.
    const QFontMetrics M(font());
    const int Width = std::min(width(), M.horizontalAdvance(text()) + 4);
    QStyleOptionFocusRect Focus;
    Focus.initFrom(this);
    Focus.rect = QRect((width() - Width) / 2, 0, Width, std::min(height(), M.height() + 2));
    QPainter P(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &Focus, &P, this);
}

void TLinkLabel::Open()
{
    SetFontColor(clRed);
    const QUrl Link(text());
    if (Opener())
        Opener()(Link);
    else
        // Not QDesktopServices: the opener it starts would hold this program's port grant.
        LaunchLink(text().toStdString());
}

QStringList TFAbout::MemoLines()
{
    // The notice and the credit are settings of whoever builds the program.
    return {QString::fromUtf8(ProductName) + QStringLiteral(" v64"),
            QString(),
            QString::fromUtf8(NoticeLine),
            QString::fromUtf8(CreditLine),
            QString(),
            QString(),
            QStringLiteral("Please visit our homepage"),
            QStringLiteral("for more info about the"),
            QStringLiteral("nicest send util you've"),
            QStringLiteral("ever seen and get more"),
            QStringLiteral("info about Nintendo 64"),
            QStringLiteral("and the Doctor v64"),
            QString()};
}

namespace {
// The logo's layers, back to front.
void DrawSky(QPainter& P)
{
    // Night sky over the sea.
    QLinearGradient Sky(0, 0, 0, 250);
    Sky.setColorAt(0.0, QColor(0x05, 0x10, 0x30));
    Sky.setColorAt(0.62, QColor(0x18, 0x40, 0x70));
    Sky.setColorAt(0.63, QColor(0x06, 0x22, 0x30));
    Sky.setColorAt(1.0, QColor(0x02, 0x0A, 0x10));
    P.fillRect(QRect(4, 4, 207, 242), Sky);
    QRadialGradient Moon(150, 60, 26);
    Moon.setColorAt(0.0, QColor(0xFF, 0xF6, 0xD8));
    Moon.setColorAt(0.7, QColor(0xF0, 0xE0, 0xA0));
    Moon.setColorAt(1.0, QColor(0xF0, 0xE0, 0xA0, 0));
    P.setPen(Qt::NoPen);
    P.setBrush(Moon);
    P.drawEllipse(QPointF(150, 60), 26, 26);
}

void DrawCormorant(QPainter& P)
{
    // A cormorant on a rock, drying its wings: the bird the program is named after (the
    // same figure as the desktop icon, drawn in the icon's units).
    P.save();
    P.translate(107, 150);
    P.scale(2.4, 2.4);
    P.translate(-64, -68);
    P.setBrush(QColor(0x15, 0x19, 0x1D));
    P.drawEllipse(QPointF(64, 70), 22, 6);
    P.setBrush(QColor(0x05, 0x07, 0x0A));
    const QPolygonF LeftWing(
        {{60, 68}, {60, 50}, {46, 44}, {32, 30}, {36, 42}, {30, 40}, {38, 50}, {56, 58}, {59, 58}});
    const QPolygonF RightWing(
        {{68, 68}, {68, 50}, {82, 44}, {96, 30}, {92, 42}, {98, 40}, {90, 50}, {72, 58}, {69, 58}});
    P.drawPolygon(LeftWing);
    P.drawPolygon(RightWing);
    QPainterPath Body;
    Body.moveTo(58, 68);
    Body.cubicTo(56, 60, 57, 52, 60, 47);
    Body.cubicTo(61, 42, 62, 38, 62, 34);
    Body.cubicTo(62, 30, 65, 28, 68, 29);
    Body.lineTo(76, 31);
    Body.lineTo(68, 33);
    Body.cubicTo(67, 37, 67, 42, 68, 47);
    Body.cubicTo(71, 52, 72, 60, 70, 68);
    Body.closeSubpath();
    P.drawPath(Body);
    P.restore();
}

void DrawRipples(QPainter& P)
{
    // Ripples of moonlight.
    P.setPen(QPen(QColor(0xC8, 0xD8, 0xE8, 160), 1.2));
    for (int I = 0; I < 5; ++I) P.drawLine(QLineF(132 - I * 6, 168 + I * 8, 168 + I * 6, 168 + I * 8));
}

void DrawName(QPainter& P)
{
    // The name.
    QFont F = AboutTextFont();
    F.setPixelSize(26);
    P.setFont(F);
    P.setPen(QColor(0x00, 0x00, 0x00));
    P.drawText(QRect(4, 194, 207, 32), Qt::AlignCenter, QStringLiteral("Skarvello"));
    P.setPen(QColor(0xE8, 0xF4, 0xFF));
    P.drawText(QRect(2, 192, 207, 32), Qt::AlignCenter, QStringLiteral("Skarvello"));
    QFont Small = FormFont(true);
    P.setFont(Small);
    P.setPen(QColor(0x9C, 0xC4, 0xE8));
    P.drawText(QRect(4, 224, 207, 14), Qt::AlignCenter, QStringLiteral("image sender for the Doctor V64"));
}

void DrawBorder(QPainter& P)
{
    P.setPen(QColor(0x40, 0x60, 0x80));
    P.setBrush(Qt::NoBrush);
    P.setRenderHint(QPainter::Antialiasing, false);
    P.drawRect(QRect(4, 4, 206, 241));
}

} // namespace

QPixmap TFAbout::Logo()
{
    QPixmap Pix(215, 250);
    Pix.fill(Qt::black);
    QPainter P(&Pix);
    P.setRenderHint(QPainter::Antialiasing);
    DrawSky(P);
    DrawCormorant(P);
    DrawRipples(P);
    DrawName(P);
    DrawBorder(P);
    P.end();
    return Pix;
}

TFAbout::TFAbout(QWidget* Parent) : TForm(Parent)
{
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(562, 296);
    setWindowTitle(QStringLiteral("About ") + QString::fromUtf8(ProductName));
    CloseOnEscape([this] { Label3Click(); });
    CentreOnScreen();

    Panel1 = new TPanel(this, QRect(0, 0, 562, 296), bvRaised, bvLowered, 2);
    Panel2 = new TPanel(Panel1, QRect(32, 16, 233, 265), bvLowered, bvNone, 3);
    Panel2->SetColor(Qt::black);
    Image1 = new QLabel(Panel2);
    Image1->setGeometry(3, 3, 227, 259);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setAccessibleName(QStringLiteral("Skarvello logo"));

    // Display only: no focus, no selection, no scrolling. A disabled widget would not show
    // its own pointer shape, so the label stays enabled and simply takes no input.
    Memo1 = new QLabel(Panel1);
    Memo1->setGeometry(272, 16, 281, 193);
    Memo1->setText(MemoLines().join(QLatin1Char('\n')));
    Memo1->setTextFormat(Qt::PlainText);
    Memo1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Memo1->setTextInteractionFlags(Qt::NoTextInteraction);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setCursor(Qt::ForbiddenCursor);
    Memo1->setFont(AboutTextFont());
    Memo1->setAutoFillBackground(true);
    {
        QPalette P = Memo1->palette();
        for (QPalette::ColorGroup G : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            P.setColor(G, QPalette::Window, clBtnFace());
            P.setColor(G, QPalette::WindowText, clActiveCaption());
        }
        Memo1->setPalette(P);
    }

    Label1 = new TLinkLabel(Panel1, QString::fromUtf8(HomePage), QRect(272, 216, 281, 17));
    Label2 = new TLinkLabel(Panel1, QString::fromUtf8(MailLink), QRect(272, 232, 281, 17));

    Label3 = new THighlightLabel(Panel1, QStringLiteral("Close About"), QRect(368, 266, 89, 13),
                                 QRect(376, 264, 73, 17), Group);
    Bevel3 = Label3->Frame();
    // After the two links in the order of Tab; Return closes the window.
    Label3->setFocusPolicy(Qt::TabFocus);
    auto Mark = [this](int X, int Y) { return new TBevel(Panel1, QRect(X, Y, 9, 9), bsFrame, bsLowered); };
    Bevel6 = Mark(8, 8);
    Bevel4 = Mark(544, 8);
    Bevel5 = Mark(8, 280);
    Bevel2 = Mark(544, 280);

    Group.AddSurface(this);
    Group.AddSurface(Panel1);
    Group.AddSurface(Image1);
    connect(Label3, &THighlightLabel::Click, this, [this] { Guarded([this] { Label3Click(); }); });
}

void TFAbout::FormActivate() { Group.HideAll(); }

void TFAbout::showEvent(QShowEvent* E)
{
    // Drawn when first needed, as the menu's banner is.
    if (Image1->pixmap().isNull()) Image1->setPixmap(Logo());
    // Each opening starts on "Close About", so a screen reader names the way out and Return
    // takes it. Its frame stays hidden, as every frame is when the window is activated.
    Label3->setFocus(Qt::OtherFocusReason);
    TForm::showEvent(E);
}

void TFAbout::FormClose() { FMain->Enable(); }

void TFAbout::Label3Click() { Close(); }
