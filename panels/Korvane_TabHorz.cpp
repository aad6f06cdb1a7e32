#include "Korvane_TabHorz.h"

Korvane_TabHorz::Korvane_TabHorz(QWidget *parent) : Korvane_TabForm(parent) {}

void Korvane_TabHorz::RestoreTabSettings() {}
void Korvane_TabHorz::DelayKnob_Change() {}
void Korvane_TabHorz::TrigChanButton_Click(int16_t) {}
