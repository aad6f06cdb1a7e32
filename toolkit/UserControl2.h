// Link label: shows a picture on its background colour, reports a click and
// opens web addresses through the platform layer (never through a shell).
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class PropertyBag;

class UserControl2 : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString HyperLink READ HyperLink WRITE setHyperLink)
    Q_PROPERTY(bool AutoRedraw READ AutoRedraw WRITE setAutoRedraw)
    Q_PROPERTY(int MousePointer READ MousePointer WRITE setMousePointer)
    Q_PROPERTY(QPixmap Picture READ Picture WRITE setPicture)
    Q_PROPERTY(QPixmap MouseIcon READ MouseIcon WRITE setMouseIcon)
    Q_PROPERTY(int BackColor READ BackColor WRITE setBackColor)

public:
    explicit UserControl2(QWidget *parent = nullptr);
    ~UserControl2() override;

    // The address the link leads to (the last one navigated to or set).
    QString HyperLink() const { return m_hyperLink; }
    void setHyperLink(const QString &address) { m_hyperLink = address; }
    // Opens target in the desktop's browser (recorded instead in automation mode).
    // location and frame are accepted for the host's call form and not used.
    bool NavigateTo(const QString &target, const QString &location = QString(), const QString &frame = QString());

    bool AutoRedraw() const { return m_autoRedraw; }
    void setAutoRedraw(bool v) { m_autoRedraw = v; }
    int MousePointer() const { return m_mousePointer; }
    void setMousePointer(int v);
    QPixmap Picture() const { return m_picture; }
    void setPicture(const QPixmap &p);
    QPixmap MouseIcon() const { return m_mouseIcon; }
    void setMouseIcon(const QPixmap &p);
    int BackColor() const { return m_backColor; }
    void setBackColor(int c);

    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void ApplyCursor();

    QString m_hyperLink;
    bool m_autoRedraw = false;
    int m_mousePointer = 0;
    QPixmap m_picture, m_mouseIcon;
    QString m_picturePath, m_mouseIconPath;   // where the design data's pictures came from
    int m_backColor = int(0x8000000F);
    bool m_pressed = false;
};
