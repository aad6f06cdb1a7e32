// A check box with the three values a tab's switch can hold: 0 off, 1 on, 2 grey.
// The grey value comes only from the program (a stored value); a click by the user
// turns the box on from off or grey and off from on. Click is raised for every
// change of the value, by the user or by the program, and for no other reason, so
// a host's handler runs when a restore changes a switch as when the user does.
//
// It draws itself as the tabs' switches look: a back colour filling the whole box
// (palette Window), a white check square at the left and the caption in the
// palette's WindowText colour; a press anywhere on it counts.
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

    QSize sizeHint() const override;

signals:
    void Click();

protected:
    void nextCheckState() override;
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;
};
