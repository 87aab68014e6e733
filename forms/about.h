// SPDX-License-Identifier: MIT
#pragma once
// TFAbout: the about window with the logo, the notice and the two links.
#include <QLabel>
#include <QPixmap>
#include <QUrl>
#include <functional>

#include "controls/bevel.h"
#include "framework/form.h"
#include "controls/highlightlabel.h"

// Hands a link to the desktop's opener (LaunchLink); tests put a recorder in its place (nullptr
// restores the desktop's).
using TLinkOpener = std::function<void(const QUrl& Link)>;
void SetLinkOpener(TLinkOpener Opener);

// A link label: pressed with any button it greys, released anywhere it turns red for good
// and opens its own text. Tab reaches it, and Return opens it as a release does.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    TLinkLabel(QWidget* Parent, const QString& Link, QRect Geometry);
    void SetFontColor(const QColor& Color);
    QColor FontColor() const;
    // Turns red and hands the link to the opener.
    void Open();

protected:
    void mousePressEvent(QMouseEvent* E) override;
    void mouseReleaseEvent(QMouseEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    void paintEvent(QPaintEvent* E) override;
};

class TFAbout : public TForm {
    Q_OBJECT
public:
    explicit TFAbout(QWidget* Parent = nullptr);

    THighlightGroup Group;
    TPanel* Panel1;
    TPanel* Panel2;
    QLabel* Image1;
    QLabel* Memo1;
    TLinkLabel* Label1;      // the web page
    TLinkLabel* Label2;      // the mail address
    THighlightLabel* Label3; // "Close About"
    TBevel* Bevel3;
    TBevel* Bevel6;
    TBevel* Bevel4;
    TBevel* Bevel5;
    TBevel* Bevel2;

    static QStringList MemoLines();
    // The program's logo, 215 × 250.
    static QPixmap Logo();

protected:
    void FormActivate() override;
    void FormClose() override;
    void showEvent(QShowEvent* E) override;
    void Label3Click();
};
