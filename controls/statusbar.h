// SPDX-License-Identifier: MIT
#pragma once
// The status bar of the main window and the progress bar that lies in front of it.
#include <QProgressBar>
#include <QWidget>
#include <array>

// Five panels: activity, progress bar, percentage, timing, file count. Repainted by Update().
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* Parent);
    void SetPanelText(int Index, const QString& Text);
    // Paints at once the panels whose texts have changed since, and with them whatever else
    // in the window waits to be painted; nothing when no text has changed.
    void RepaintChanged();
    QString PanelText(int Index) const;
    QRect PanelRect(int Index) const;
    // Tells a screen reader Text at once, which a change of an unfocused panel's text does not
    // do; Urgent interrupts what it is saying.
    void Announce(const QString& Text, bool Urgent);
    // What the bar told last.
    const QString& Notice() const { return FNotice; }

    static constexpr int PanelCount = 5;
    static constexpr std::array<int, PanelCount> PanelWidths{150, 240, 40, 70, 50};

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::array<QString, PanelCount> FTexts;
    unsigned FChanged = 0; // a bit for each panel whose new text is not painted yet
    unsigned FUntold = 0;  // and whose new text assistive tools have not heard of
    void TellUntold();
    QString FNotice;
};

// An empty range shows an empty bar; the toolkit would animate a busy bar instead.
class TProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent* E) override;
};
