// SPDX-License-Identifier: MIT
#pragma once
// TFMenu: the floating command menu over the main window's lower left corner.
#include <QLabel>
#include <QPixmap>

#include "controls/bevel.h"
#include "delivery.h"
#include "framework/form.h"
#include "controls/highlightlabel.h"

class TFMenu : public TForm {
    Q_OBJECT
public:
    // Delivery: what Deliver Image runs; not owned.
    explicit TFMenu(TDelivery& Delivery, QWidget* Parent = nullptr);

    THighlightGroup Group;
    TPanel* Panel1;
    QLabel* Image1;
    THighlightLabel* Label1; // "Deliver Image"
    THighlightLabel* Label4; // "Preferences"
    THighlightLabel* Label2; // "About Program"
    THighlightLabel* Label3; // "Quit Program"
    TBevel* Bevel1;
    TBevel* Bevel4;
    TBevel* Bevel2;
    TBevel* Bevel3;

    // Sends the file of the main window's selected row to the unit, through the directory the
    // catalogue lists. Refuses, before any helper runs, when no row is selected or its file
    // is gone. Escape or a close meanwhile stops the delivery.
    void DeliverImage();
    // Show for the keyboard: the first command highlighted, the command keys underlined.
    void ShowFromKeyboard();

    // The banner: the program's name reading bottom to top on a dark green gradient.
    static QPixmap Banner();

    // To assistive tools a popup menu of the four commands, opened from "DD".
    QAccessible::Role AccessibleRole() const override { return QAccessible::PopupMenu; }
    QList<QWidget*> AccessibleItems() const override { return {Label1, Label4, Label2, Label3}; }
    QWidget* AccessibleAnchor() const override;

protected:
    TDelivery& FDelivery;
    void FormActivate() override;
    // Up and Down move the highlight, Return or Space runs the highlighted command, and the
    // first letters D, P, A and Q run theirs.
    void keyPressEvent(QKeyEvent* E) override;
    void showEvent(QShowEvent* E) override;
    void Label1Click();
    void Label4Click();
    void Label2Click();
    void Label3Click();

private:
    // Over the main window's lower left corner, covering "DD".
    void Place();
    bool FFromKeyboard = false; // the next activation is for the keyboard
};
