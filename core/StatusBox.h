#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QString>
#include <memory>
#include <vector>

namespace Platform {
class ScreenSurface;
}

// The one-line trigger status box. While the program waits for a trigger its
// text changes at every tick among a handful of captions ("trigger ?" with its
// dots), and a line edit lays out and paints its text again each time. This box
// keeps the picture of each look it has shown, made once outside a paint, and
// draws that when the look comes again; a look not seen before is painted as a
// line edit paints it.
//
// On X11 a new text whose look has a kept picture goes to the screen as that
// picture, straight into the window where the box lies (Platform::ScreenSurface),
// at most once each time the event loop comes round, without a repaint of the
// window through the toolkit. Any repaint of the box through the toolkit (an
// expose, a grab) paints the look of the moment, so both ways show the same.
class StatusBox : public QLineEdit {
public:
    explicit StatusBox(const QString &text, QWidget *parent = nullptr);
    ~StatusBox() override;

    // Sets the text as QLineEdit::setText does, and shows it.
    void SetText(const QString &text);

protected:
    void paintEvent(QPaintEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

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
    struct Picture {
        Look look;
        QImage image;
        bool opaque = false;   // covers the box whole, so it can be shown without what lies under it
    };
    Look CurrentLook() const;
    const Picture *Kept(const Look &look) const;
    bool PlainLook() const;
    void KeepPicture();
    void ShowKept();

    std::vector<Picture> m_pictures;
    bool m_rendering = false;
    bool m_keepPending = false;
    std::unique_ptr<Platform::ScreenSurface> m_surface;
    bool m_surfaceTried = false;
};
