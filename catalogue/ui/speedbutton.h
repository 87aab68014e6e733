// SPDX-License-Identifier: MIT
#pragma once
// A flat-faced push button with a small picture left of its caption, taking no focus.
#include <QAbstractButton>
#include <QPixmap>

class TSpeedButton : public QAbstractButton {
    Q_OBJECT
public:
    TSpeedButton(QWidget* Parent, const QString& Caption, const QPixmap& Glyph);
    const QPixmap& Glyph() const { return FGlyph; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap FGlyph;
};

// The "DD" button's picture: a teal letter D, 15 × 15, on transparent.
QPixmap LetterDGlyph();
