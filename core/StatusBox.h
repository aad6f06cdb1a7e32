#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QString>
#include <vector>

// The one-line trigger status box. While the program waits for a trigger its
// text changes at every tick among a handful of captions ("trigger ?" with its
// dots), and a line edit lays out and paints its text again each time. This box
// keeps the picture of each look it has shown, made once outside a paint, and
// draws that when the look comes again; a look not seen before is painted as a
// line edit paints it.
class StatusBox : public QLineEdit {
public:
    explicit StatusBox(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    struct Look {
        QString text;
        QColor textColour, baseColour;
        QFont font;
        QSize size;
        qreal ratio = 1;
        bool enabled = true;
        bool operator==(const Look &o) const
        {
            return text == o.text && textColour == o.textColour && baseColour == o.baseColour && font == o.font &&
                   size == o.size && ratio == o.ratio && enabled == o.enabled;
        }
    };
    Look CurrentLook() const;
    void KeepPicture();

    struct Picture {
        Look look;
        QImage image;
    };
    std::vector<Picture> m_pictures;
    bool m_rendering = false;
    bool m_keepPending = false;
};
