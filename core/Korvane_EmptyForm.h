// The placeholder in the tab slots that hold no tab; loaded, never shown.
#pragma once

#include "panels/Korvane_TabForm.h"

class Korvane_EmptyForm : public Korvane_TabForm {
    Q_OBJECT
public:
    explicit Korvane_EmptyForm(QWidget *parent = nullptr);
};
