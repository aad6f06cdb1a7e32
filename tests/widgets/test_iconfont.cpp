// The icon font: compiled in, named "KorvaneX7", every character the windows use,
// ground markers pointing the right way; a sheet of its glyphs to look at.
#include "TestSupport.h"
#include "PropertyBag.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTemporaryDir>
#include <QGlyphRun>
#include <QTextLayout>
#include <QtTest>

namespace {

// The name the font must carry inside its data, since every lookup by name below depends on it.
const QString Family = QStringLiteral("KorvaneX7");

// The outline is in the raw font's pixels with the baseline at y = 0 and y growing downwards, so
// parts above the baseline are negative. A character the font lacks can still map to glyph 0 and
// give an outline, so a non-empty path alone does not prove support.
QPainterPath GlyphPath(const QRawFont &raw, QChar c)
{
    const QList<quint32> idx = raw.glyphIndexesForString(QString(c));
    return idx.isEmpty() ? QPainterPath() : raw.pathForGlyph(idx.first());
}

} // namespace

// initTestCase() loads the font once, and the glyph tests then measure outlines taken from m_raw.
// sheet() instead goes through fonts asked for by name, as windows do, and so also tests Qt's font
// matching.
class TestIconFont : public QObject
{
    Q_OBJECT
    TestSupport::PrivateConfig m_config;
    // Filled by initTestCase(); if that fails, Qt Test does not run the other tests, so they can
    // rely on a valid font.
    QRawFont m_raw;

private slots:
    void initTestCase()
    {
        Platform::InstallFontSubstitutes();
        // The resources must be registered before the font is loaded from them. The file is
        // checked on its own first, which tells a font that was not compiled in from one that does
        // not load.
        KorvaneToolkit_InitResources();
        QVERIFY(QFile::exists(QStringLiteral(":/fonts/KorvaneX7.ttf")));
        QVERIFY(Platform::LoadIconFont());
        QVERIFY(QFontDatabase::families().contains(Family));
        m_raw = QRawFont::fromFont(QFont(Family, 100));
        QVERIFY(m_raw.isValid());
        // Qt may substitute another font without an error, so the family actually obtained is
        // checked too.
        QCOMPARE(m_raw.familyName(), Family);
    }

    void hasGlyph_data()
    {
        QTest::addColumn<QChar>("character");
        const QString used = QStringLiteral("012345678ABCDRSabcd ");
        for (QChar c : used)
            QTest::newRow(qPrintable(QStringLiteral("'%1'").arg(c))) << c;
        // Character 26 is a control character and would be unreadable in a row name, so it gets a
        // written one.
        QTest::newRow("cursor arrow (26)") << QChar(26);
    }

    void hasGlyph()
    {
        QFETCH(QChar, character);
        QVERIFY(m_raw.supportsCharacter(character));
        // A space must be supported but has nothing to draw, so only the other characters need an
        // outline.
        if (character != QLatin1Char(' '))
            QVERIFY(!GlyphPath(m_raw, character).isEmpty());
    }

    // At 100 px: ascent 80 above the baseline, descent 20 below.
    void groundMarkers_data()
    {
        QTest::addColumn<QChar>("character");
        QTest::addColumn<bool>("up");
        for (QChar c : QStringLiteral("ABCDRS"))
            QTest::newRow(qPrintable(QString(c))) << c << true;
        for (QChar c : QStringLiteral("abcd"))
            QTest::newRow(qPrintable(QString(c))) << c << false;
    }

    void groundMarkers()
    {
        QFETCH(QChar, character);
        QFETCH(bool, up);
        const QPainterPath path = GlyphPath(m_raw, character);
        const QRectF box = path.boundingRect();
        // The tip touches the em box's top (or bottom) edge, in the middle of the marker.
        const double edge = up ? -m_raw.ascent() : m_raw.descent();
        QVERIFY2(std::abs((up ? box.top() : box.bottom()) - edge) < 1.0,
                 qPrintable(QStringLiteral("%1 %2").arg(box.top()).arg(box.bottom())));
        // The probes sit 2 units inside the tip's edge, where only the middle may be filled. With
        // the full-width check at the far end, this rejects a marker that points the wrong way.
        const double tipY = up ? box.top() + 2 : box.bottom() - 2;
        QVERIFY(path.contains(QPointF(box.center().x(), tipY)));
        QVERIFY(!path.contains(QPointF(box.left() + 3, tipY)));
        QVERIFY(!path.contains(QPointF(box.right() - 3, tipY)));
        // The far end is the full body width.
        const double baseY = up ? box.bottom() - 2 : box.top() + 2;
        QVERIFY(path.contains(QPointF(box.left() + 3, baseY)));
        QVERIFY(path.contains(QPointF(box.right() - 3, baseY)));
        // The letter is cut out of the body: some of the body's middle is empty.
        const double bodyTop = up ? box.top() + 0.45 * box.height() : box.top() + 0.05 * box.height();
        // The band covers 45% to 95% of the height for an up marker and 5% to 55% for a down one,
        // so it stays off the tip. For a box from -80 to 20 that is -35 to 15, or -75 to -25.
        const double bodyBottom = up ? box.bottom() - 0.05 * box.height() : box.bottom() - 0.45 * box.height();
        int empty = 0, total = 0;
        for (double y = bodyTop; y < bodyBottom; y += 1)
            for (double x = box.left() + 0.2 * box.width(); x < box.right() - 0.2 * box.width(); x += 1, ++total)
                empty += path.contains(QPointF(x, y)) ? 0 : 1;
        // Too few empty points mean that no letter was cut out, too many that little of the body
        // is left. If no point was sampled, the check fails as well.
        QVERIFY2(empty > total / 8 && empty < total * 7 / 8, qPrintable(QStringLiteral("%1 of %2").arg(empty).arg(total)));
    }

    // Up markers and their down twins are mirror images.
    void mirrorPairs_data()
    {
        QTest::addColumn<QChar>("up");
        QTest::addColumn<QChar>("down");
        QTest::newRow("A") << QChar('A') << QChar('a');
        QTest::newRow("D") << QChar('D') << QChar('d');
    }

    void mirrorPairs()
    {
        QFETCH(QChar, up);
        QFETCH(QChar, down);
        const QRectF u = GlyphPath(m_raw, up).boundingRect();
        const QRectF d = GlyphPath(m_raw, down).boundingRect();
        QCOMPARE(u.width(), d.width());
        QCOMPARE(u.height(), d.height());
        // A flip within the em box sends the up marker's top to the down marker's bottom. With 80
        // and 20 the sum is -80 + 20 = -60, equal to 20 - 80. Only bounding boxes are compared,
        // not the outlines.
        QVERIFY(std::abs((u.top() + d.bottom()) - (m_raw.descent() - m_raw.ascent())) < 1.0);
    }

    void sheet()
    {
        const QString chars = QStringLiteral("012345678ABCDRSabcd") + QChar(26);
        const QList<double> sizes = {12, 16, 21};
        // 20 characters at 34 pixels and 3 sizes at 40 pixels, plus margins, give a picture of 720
        // by 180.
        QImage img(40 + chars.size() * 34, 60 + sizes.size() * 40, QImage::Format_RGB32);
        img.fill(QColor(0x30, 0x30, 0x30));
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::white);
        p.setFont(Platform::MakeFont(QStringLiteral("DejaVu Sans"), 7));
        for (int i = 0; i < chars.size(); ++i)
            p.drawText(40 + i * 34, 12, chars[i] == QChar(26) ? QStringLiteral("26") : QString(chars[i]));
        for (int s = 0; s < sizes.size(); ++s) {
            const int y = 30 + s * 40;
            p.setPen(QColor(0x60, 0x60, 0x60));
            p.drawLine(0, y, img.width(), y);
            p.drawLine(0, y + 32, img.width(), y + 32);
            p.setPen(Qt::white);
            p.setFont(Platform::MakeFont(QStringLiteral("DejaVu Sans"), 7));
            p.drawText(4, y + 20, QStringLiteral("%1pt").arg(sizes[s]));
            const QFont f = Platform::MakeFont(Family, sizes[s]);
            // QFontInfo describes the font really chosen, so a silent substitute fails here
            // instead of just drawing wrong glyphs on the sheet.
            QCOMPARE(QFontInfo(f).family(), Family);
            p.setFont(f);
            p.setPen(QColor(0x00, 0xFF, 0x00));
            for (int i = 0; i < chars.size(); ++i)
                p.drawText(40 + i * 34, y + 24, QString(chars[i]));
        }
        // A cursor text in the plot's font: once the icon font is loaded, character 26,
        // which the plot's font lacks, is drawn from it.
        QFont plot = Platform::MakeFont(QStringLiteral("Arial"), 9.75, true);
        p.setFont(plot);
        p.setPen(Qt::white);
        const QString cursorText = QStringLiteral("t1@ 1.000ms ") + QChar(26) + QStringLiteral(" t2: 2.500ms");
        p.drawText(40, 30 + sizes.size() * 40 + 16, cursorText);
        p.end();
        // The layout splits the text into runs by font, which shows where each part's glyphs come
        // from without comparing pixels. It has no glyph runs until a line has been created.
        QTextLayout layout(cursorText, plot);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList runFamilies;
        for (const QGlyphRun &run : layout.glyphRuns())
            runFamilies << run.rawFont().familyName();
        QVERIFY2(runFamilies.contains(Family), qPrintable(runFamilies.join(QLatin1Char(','))));
        QVERIFY2(runFamilies.size() > 1, "the rest of the text stays in the plot's font");
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/renders");
        QDir().mkpath(dir);
        // The folder sits next to the test program, and mkpath() also succeeds if it already
        // exists. A picture that cannot be written fails the test.
        QVERIFY(img.save(dir + QStringLiteral("/iconfont.png")));
    }
};

// Fonts and text drawing need a running GUI application, which this macro creates before the tests
// start.
QTEST_MAIN(TestIconFont)
#include "test_iconfont.moc"
