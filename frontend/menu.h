/*
 * A TForm window that leaves FormClose to the base, whose version is empty.
 */
#pragma once
#include "form.h"

class TFMenu : public TForm {
    Q_OBJECT
public:
    explicit TFMenu(QWidget* Parent = nullptr);

protected:
    void FormActivate() override;
};
