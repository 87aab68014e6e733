/*
 * A TForm window whose FormActivate TForm::event calls, held back while a TLongWork lives.
 */
#pragma once
#include "form.h"

class TFPrefs : public TForm {
    Q_OBJECT
public:
    explicit TFPrefs(QWidget* Parent = nullptr);

protected:
    void FormActivate() override;
    void FormClose() override;
};
