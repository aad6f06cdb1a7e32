// The window frame on a real X server of the test's own, with a minimal window
// manager: the clipboard copy reads the screen under a window (and what covers
// it), the full-screen window's clipboard button, and the minimise buttons taking
// the tabs and floating windows out of view with the main window and the docking
// timer bringing them back when the window manager restores it; the floating windows'
// first places beside the main window.
#include "AcqRig.h"
#include "Clipboard.h"
#include "Korvane_FullScreenTimeForm.h"
#include "PrivateX.h"
#include "TestSupport.h"
#include "WindowPlacement.h"
#include "panels/Korvane_FFTForm.h"
#include "panels/Korvane_OffsetNullForm.h"
#include "panels/Korvane_StatsForm.h"
#include "panels/Korvane_Tab1.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScreen>
#include <QWindow>
#include <QtTest>
#include <cstdio>

using namespace Korvane_Global;

namespace {

// A plain coloured borderless window at a place of its own.
std::unique_ptr<QWidget> ColouredWindow(QColor colour, QRect geometry)
{
    auto w = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    w->setGeometry(geometry);
    return w;
}

// The screen pixel at a point, as the display shows it now.
QRgb ScreenPixel(QPoint p)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixel(0, 0) & 0xFFFFFF;
}

bool Exposed(const QWidget *w) { return w->windowHandle() && w->windowHandle()->isExposed(); }

constexpr QRgb Red = 0xFF0000, Blue = 0x0000FF;

} // namespace

class TestWindowFrameX11 : public QObject {
    Q_OBJECT
public:
    explicit TestWindowFrameX11(TestSupport::PrivateXServer &x) : x(x) {}

private slots:
    void cleanup();
    void clipboardHoldsTheScreenUnderTheWindow();
    void fullScreenClipboardButton();
    void minimiseAndRestore();
    void minimiseMostlyKeepsTheFullScreenWindowInView();
    void floatingWindowsOpenBesideTheMainWindow();

private:
    TestSupport::PrivateXServer &x;
};

void TestWindowFrameX11::cleanup() { delete Korvane_FullScreenTimeForm::Existing(); }

void TestWindowFrameX11::clipboardHoldsTheScreenUnderTheWindow()
{
    auto form = ColouredWindow(Qt::red, QRect(40, 50, 320, 200));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_COMPARE(ScreenPixel(QPoint(60, 70)), Red);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();

    CopyFormToClipboard(form.get());
    QImage copied = clipboard->image();
    QCOMPARE(copied.size(), QSize(320, 200));
    QCOMPARE(copied.pixel(20, 20) & 0xFFFFFF, Red);

    // A window lying on top is part of the picture.
    auto cover = ColouredWindow(Qt::blue, QRect(40, 50, 100, 80));
    cover->show();
    cover->raise();
    QVERIFY(QTest::qWaitForWindowExposed(cover.get()));
    QTRY_COMPARE(ScreenPixel(QPoint(60, 70)), Blue);
    CopyFormToClipboard(form.get());
    copied = clipboard->image();
    QCOMPARE(copied.size(), QSize(320, 200));
    QCOMPARE(copied.pixel(20, 20) & 0xFFFFFF, Blue);
    QCOMPARE(copied.pixel(200, 150) & 0xFFFFFF, Red);

    // A second copy replaces the first.
    cover->hide();
    QTRY_COMPARE(ScreenPixel(QPoint(60, 70)), Red);
    CopyFormToClipboard(form.get());
    QCOMPARE(clipboard->image().pixel(20, 20) & 0xFFFFFF, Red);
}

void TestWindowFrameX11::fullScreenClipboardButton()
{
    TestSupport::PrivateConfig config;
    AcqRig rig;
    emit rig.button("FullScreenButton")->Click();
    Korvane_FullScreenTimeForm *form = Korvane_FullScreenTimeForm::Existing();
    form->setGeometry(100, 120, 600, 400);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QTRY_COMPARE(form->frameGeometry(), QRect(100, 120, 600, 400));
    QGuiApplication::clipboard()->clear();
    form->OtherInfoLabel->clear();

    QTest::mouseClick(form->ClipboardButton, Qt::LeftButton);
    QTRY_VERIFY(!QGuiApplication::clipboard()->image().isNull());
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(600, 400));
    // The information line was stamped with the time of the copy, and the copy shows
    // the window as drawn: the black plot at the top left.
    QVERIFY(form->OtherInfoLabel->text().contains(QStringLiteral("DATA ACQUIRED AT:")));
    QCOMPARE(copied.pixel(3, 3) & 0xFFFFFF, QRgb(0));
}

void TestWindowFrameX11::minimiseAndRestore()
{
    TestSupport::PrivateConfig config;
    AcqRig rig;
    Korvane_Main *main = rig.main;
    const MainWindowProbe probe = rig.probe();
    main->move(100, 100);
    main->show();
    std::vector<QWidget *> tabs;
    for (size_t slot : {1, 2, 3, 4, 18}) {
        tabs.push_back(TabForms[slot]);
        TabForms[slot]->show();
    }
    auto stats = ColouredWindow(Qt::gray, QRect(1000, 100, 200, 150));
    stats->setObjectName(QStringLiteral("Korvane_StatsForm"));
    stats->show();
    emit FindControl<ButtonControl1>(main, "FullScreenButton")->Click();
    Korvane_FullScreenTimeForm *fullScreen = Korvane_FullScreenTimeForm::Existing();
    fullScreen->setGeometry(50, 600, 500, 300);
    std::vector<QWidget *> all = tabs;
    all.insert(all.end(), {main, stats.get(), fullScreen});
    for (QWidget *w : all)
        QVERIFY(QTest::qWaitForWindowExposed(w));
    main->TabTimer->start();
    QTRY_COMPARE(WindowLeft(tabs[0]), 100 * 15.0 + 7530);

    emit FindControl<ButtonControl1>(main, "MinimiseButton")->Click();
    // The window manager takes every one of them out of view.
    for (QWidget *w : all)
        QTRY_VERIFY2(!Exposed(w), qPrintable(w->objectName()));
    QTRY_VERIFY(main->isMinimized());
    QTest::qWait(200);   // docking ticks while minimised bring nothing back
    for (QWidget *w : all)
        QVERIFY2(!Exposed(w), qPrintable(w->objectName()));
    QVERIFY(probe.StatsParked && probe.FFTParked && probe.FullScreenParked);

    // A click on the task bar entry: the main window comes back, and with it the rest.
    x.RestoreWindow(main->winId());
    for (QWidget *w : all)
        QTRY_VERIFY2(Exposed(w) && !w->isMinimized(), qPrintable(w->objectName()));
    QVERIFY(!probe.StatsParked && !probe.FFTParked && !probe.FullScreenParked);
    QCOMPARE(WindowLeft(stats.get()), 1000 * 15.0);
    QCOMPARE(WindowLeft(fullScreen), 50 * 15.0);
    // The tabs are still docked, and behind the main window again: where a slid-in
    // tab lies under the main window, the screen shows the main window.
    QCOMPARE(WindowTop(tabs[4]), 100 * 15.0 + 1530);
    const QPoint overTab(510, 150);
    const QRgb mainThere = main->grab().toImage().pixel(overTab) & 0xFFFFFF;
    QVERIFY(tabs[0]->grab().toImage().pixel(overTab - tabs[0]->pos() + main->pos()) != mainThere);
    QTRY_COMPARE(ScreenPixel(main->mapToGlobal(overTab)), mainThere);
    main->TabTimer->stop();
}

void TestWindowFrameX11::minimiseMostlyKeepsTheFullScreenWindowInView()
{
    TestSupport::PrivateConfig config;
    AcqRig rig;
    Korvane_Main *main = rig.main;
    main->show();
    auto stats = ColouredWindow(Qt::gray, QRect(1000, 100, 200, 150));
    stats->setObjectName(QStringLiteral("Korvane_StatsForm"));
    stats->show();
    emit FindControl<ButtonControl1>(main, "FullScreenButton")->Click();
    Korvane_FullScreenTimeForm *fullScreen = Korvane_FullScreenTimeForm::Existing();
    for (QWidget *w : {static_cast<QWidget *>(main), stats.get(), static_cast<QWidget *>(fullScreen)})
        QVERIFY(QTest::qWaitForWindowExposed(w));
    main->TabTimer->start();

    emit FindControl<ButtonControl1>(main, "MinimiseMostlyButton")->Click();
    QTRY_VERIFY(!Exposed(main));
    QTRY_VERIFY(!Exposed(stats.get()));
    QTest::qWait(200);
    QVERIFY(Exposed(fullScreen));

    x.RestoreWindow(main->winId());
    QTRY_VERIFY(Exposed(main));
    QTRY_VERIFY(Exposed(stats.get()));
    main->TabTimer->stop();
}

// On the 1920 x 1080 screen with the main window in the middle, as start-up shows it,
// the floating windows first open beside it and stay there under the window manager:
// the statistics window to its left, level with its top; the spectrum window below it;
// the offset-null dialog to the right of the tabs, slid out or not. Each lies wholly on
// the screen, clear of the main window, its tabs and the others.
void TestWindowFrameX11::floatingWindowsOpenBesideTheMainWindow()
{
    TestSupport::PrivateConfig config;
    AcqRig rig;
    Korvane_Main *main = rig.main;
    NumScopes = 4;
    Korvane_StatsForm *stats = Korvane_StatsForm::Instance();
    stats->Build();
    Korvane_FFTForm *fft = Korvane_FFTForm::Instance();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(screen, QRect(0, 0, 1920, 1080));
    main->move(screen.center() - QPoint(main->width() / 2, main->height() / 2));
    main->PlaceFloatingWindows();
    main->show();
    stats->show();
    ChannelFFT[1] = true;   // the redraw shows the spectrum window
    main->PlotNow();
    ChannelTab(1)->show();
    ChannelTab(1)->OffsetNullButton_Click();
    Korvane_OffsetNullForm *dialog = Korvane_OffsetNullForm::Existing();
    QVERIFY(dialog);
    const std::vector<QWidget *> floating{stats, fft, dialog};
    for (QWidget *w : floating)
        QVERIFY(QTest::qWaitForWindowExposed(w));

    const int gap = Platform::TwipsToPixelsX(120);
    const QRect m = main->frameGeometry();
    const QRect tab = ChannelTab(1)->frameGeometry();
    const int tabsRight = m.left() + Platform::TwipsToPixelsX(7530 + 1575) + tab.width() - 1;
    QTRY_COMPARE(stats->frameGeometry().topLeft(), QPoint(m.left() - gap - stats->width(), m.top()));
    QTRY_COMPARE(fft->frameGeometry().topLeft(), QPoint(m.left(), m.bottom() + 1 + gap));
    QTRY_COMPARE(dialog->frameGeometry().topLeft(), QPoint(tabsRight + 1 + gap, m.top()));
    const QRect area = m | QRect(QPoint(m.left(), m.top()), QPoint(tabsRight, tab.bottom()));
    for (size_t i = 0; i < floating.size(); ++i) {
        const QRect r = floating[i]->frameGeometry();
        QVERIFY2(screen.contains(r), qPrintable(floating[i]->objectName()));
        QVERIFY2(!r.intersects(area), qPrintable(floating[i]->objectName()));
        for (size_t j = i + 1; j < floating.size(); ++j)
            QVERIFY(!r.intersects(floating[j]->frameGeometry()));
    }
    // Shown again after the user has moved it, the dialog comes back where it was left.
    dialog->move(300, 200);
    dialog->hide();
    ChannelTab(1)->OffsetNullButton_Click();
    QTRY_COMPARE(dialog->frameGeometry().topLeft(), QPoint(300, 200));
    ChannelFFT[1] = false;
    for (QWidget *w : floating)
        w->hide();
}

int main(int argc, char **argv)
{
    // The server and its window manager first: the application connects to them.
    TestSupport::PrivateXServer x;
    if (!x.StartForThisProcess())
        return 1;
    QString error;
    if (!x.StartWindowManager(QStringLiteral(KORVANE_TEST_WM), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QApplication app(argc, argv);
    TestWindowFrameX11 test(x);
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_frame_x11.moc"
