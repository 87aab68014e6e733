/*
 * A TForm window: Close runs FormClose first, then hides it unless it is the main window.
 */
#pragma once
#include "form.h"

class TFAbout : public TForm {
    Q_OBJECT
public:
    explicit TFAbout(QWidget* Parent = nullptr);

protected:
    void FormActivate() override;
    void FormClose() override;
};
