/*
 * Builds the window that fills slots with no tab of their own: an object name and one label.
 */
#include "Korvane_EmptyForm.h"

#include <QLabel>

Korvane_EmptyForm::Korvane_EmptyForm(QWidget *parent) : Korvane_TabForm(parent)
{
    setObjectName(QStringLiteral("Korvane_EmptyForm"));
    auto *label = new QLabel(QStringLiteral("I'm used as placeholder for non-existant tabs"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->adjustSize();
}
