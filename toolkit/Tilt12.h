// Transparent label that draws its caption turned by 90 degrees (reading
// upwards), centred in its box. Hosts place it with fixed settings.
#pragma once

#include <QString>
#include <QWidget>

class PropertyBag;

class Tilt12 : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(int ForeColor READ ForeColor WRITE setForeColor)

public:
    explicit Tilt12(QWidget *parent = nullptr);
    explicit Tilt12(const QString &caption, QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void setCaption(const QString &c);
    int ForeColor() const { return m_foreColor; }
    void setForeColor(int c);

    // Design data: "Caption", "ForeColor" and the font as "Font_*" keys.
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString m_caption;
    int m_foreColor = 0;
};
