#include "Korvane_TabHorz.h"

Korvane_TabHorz::Korvane_TabHorz(QWidget *parent) : Korvane_TabForm(parent) {}

void Korvane_TabHorz::RestoreTabSettings() {}
void Korvane_TabHorz::Form_Unload() {}
void Korvane_TabHorz::DelayKnob_Change() {}
void Korvane_TabHorz::TrigChanButton_Click(int16_t) {}
void Korvane_TabHorz::Image1_MouseDown(int, int, float, float) {}
