// The rotated label: caption turned a quarter, centred, on a transparent box.
#include "TestSupport.h"
#include "PropertyBag.h"
#include "Tilt12.h"
#include "platform/Platform.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

// Paints a Tilt12 into a transparent image and measures the bounding box of the painted pixels,
// which shows both the direction and the centring of the text without a reference picture. The
// data rows supply captions and box sizes, and each row that passes the checks also leaves an
// enlarged picture on disk for a look by eye. A second test sends caption, colour and font through
// a PropertyBag into a fresh label. Font substitutes are installed once, before either test
// creates a label.
class TestTilt : public QObject
{
    Q_OBJECT
    TestSupport::PrivateConfig m_config;

private slots:
    void initTestCase()
    {
        Platform::InstallFontSubstitutes();
    }

    void rotatedAndCentred_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("size");
        QTest::newRow("offset") << "Offset" << QSize(20, 90);
        QTest::newRow("volts/div") << "Volts/Div" << QSize(24, 120);
        QTest::newRow("caption longer than its box") << "Trigger channel" << QSize(16, 50);
    }

    void rotatedAndCentred()
    {
        QFETCH(QString, caption);
        QFETCH(QSize, size);
        Tilt12 t(caption);
        t.resize(size);
        t.setForeColor(0x0000FF);
        QImage img(size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        // DrawWindowBackground is left out of the flags; a painted background would count as ink
        // in the alpha scan below.
        t.render(&img, {}, {}, QWidget::DrawChildren);
        // The extremes start inverted, so the first painted pixel sets all four. With nothing
        // painted, right stays -1.
        int left = size.width(), right = -1, top = size.height(), bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        QVERIFY(right >= 0);
        QVERIFY2(bottom - top > right - left, "the caption runs along the box's height");
        // Pixel indexes run from 0, so a width of 20 has its centre at 9.5 and the ink's centre
        // may lie from 7 to 12.
        QVERIFY(std::abs((left + right) / 2.0 - (size.width() - 1) / 2.0) <= 2.5);
        // A caption that fills the height says nothing about centring: in a box 50 high, ink from
        // row 0 to 49 spans 49, not under 48, and the check is skipped.
        if (bottom - top < size.height() - 2)
            QVERIFY(std::abs((top + bottom) / 2.0 - (size.height() - 1) / 2.0) <= 2.5);
        // Transparent around the text.
        QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
        QVERIFY(t.testAttribute(Qt::WA_TransparentForMouseEvents));

        QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/renders"));
        QImage shown(size * 3, QImage::Format_RGB32);
        shown.fill(QColor(0xC0, 0xFF, 0xFF));
        QPainter p(&shown);
        p.scale(3, 3);
        p.drawImage(0, 0, img);
        p.end();
        QString tag = QString::fromLatin1(QTest::currentDataTag());
        // A slash in the tag would be read as a folder: "volts/div" is saved as tilt_voltsdiv.png.
        tag.replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char('/'));
        QVERIFY(shown.save(QCoreApplication::applicationDirPath() + QStringLiteral("/renders/tilt_") + tag + QStringLiteral(".png")));
    }

    void designData()
    {
        Tilt12 a(QStringLiteral("Offset"));
        a.setForeColor(0xFFFFFF);
        a.setFont(Platform::MakeFont(QStringLiteral("Arial"), 9.75, true));
        PropertyBag bag;
        a.WriteProperties(bag);
        Tilt12 b;
        b.ReadProperties(bag);
        QCOMPARE(b.Caption(), a.Caption());
        QCOMPARE(b.ForeColor(), a.ForeColor());
        QCOMPARE(b.font(), a.font());
    }
};

QTEST_MAIN(TestTilt)
#include "test_tilt.moc"
