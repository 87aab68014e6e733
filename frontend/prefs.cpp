/*
 * Builds a frameless window the user cannot resize, 316 by 280, with empty handlers.
 */
#include "prefs.h"

TFPrefs::TFPrefs(QWidget* Parent) : TForm(Parent)
{
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(316, 280);
}

void TFPrefs::FormActivate() {}
void TFPrefs::FormClose() {}
