// SPDX-License-Identifier: MIT
#pragma once
// A flat-faced push button with a small picture left of its caption. It takes the focus from
// Tab only, never from a click, and shows it with a dotted frame.
#include <QAbstractButton>
#include <QPixmap>

class TSpeedButton : public QAbstractButton {
    Q_OBJECT
public:
    TSpeedButton(QWidget* Parent, const QString& Caption, const QPixmap& Glyph);
    const QPixmap& Glyph() const { return FGlyph; }

signals:
    // Return, Enter or Space with the focus on the button; a click of the mouse is clicked().
    void KeyClicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* E) override;
    void keyReleaseEvent(QKeyEvent* E) override;

private:
    QPixmap FGlyph;
};

// The "DD" button's picture: a teal letter D, 15 × 15, on transparent.
QPixmap LetterDGlyph();
