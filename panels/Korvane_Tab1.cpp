#include "Korvane_Tab1.h"

Korvane_Tab1::Korvane_Tab1(const QString &tag, QWidget *parent) : Korvane_TabForm(parent)
{
    Tag = tag;
    channel = tag.toInt();
}

float Korvane_Tab1::GetVoltsPerDiv() { return 0.3f; }
float Korvane_Tab1::GetVoltsPerADCStep() { return GetVoltsPerDiv() * 10.0f / 127.0f; }
float Korvane_Tab1::GetOffset() { return 0.0f; }
void Korvane_Tab1::IDButton_Click() {}
void Korvane_Tab1::RestoreTabSettings() {}
void Korvane_Tab1::Form_Unload() {}
void Korvane_Tab1::Image1_MouseDown(int, int, float, float) {}
void Korvane_Tab1::Image1_DblClick() {}
