/*
 * Builds a frameless window fixed at 562 by 296; its handlers do nothing.
 */
#include "about.h"

TFAbout::TFAbout(QWidget* Parent) : TForm(Parent)
{
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(562, 296);
}

void TFAbout::FormActivate() {}
void TFAbout::FormClose() {}
