// A check box with the three values a tab's switch can hold: 0 off, 1 on, 2 grey.
// The grey value comes only from the program (a stored value); a click by the user
// turns the box on from off or grey and off from on. Click is raised for every
// change of the value, by the user or by the program, and for no other reason, so
// a host's handler runs when a restore changes a switch as when the user does.
#pragma once

#include <QCheckBox>

class TabCheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE setValue NOTIFY Click)
public:
    explicit TabCheckBox(const QString &caption, QWidget *parent = nullptr);

    // 0 unchecked, 1 checked, 2 grey; any other value is ignored.
    int Value() const;
    void setValue(int value);

signals:
    void Click();

protected:
    void nextCheckState() override;
};
