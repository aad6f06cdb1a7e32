// The about tab: which program version runs, which modules it uses (a click on
// one shows its details), each module's calibration values, the number of records
// drawn per second, and the link to the update page that the program folder's
// "update.url" names. Start-up fills the lists and the version text once; the
// main window's 250 ms timer writes the rate.
#pragma once

#include "Korvane_TabForm.h"

#include <QByteArray>
#include <QString>
#include <array>

class QLabel;
class QListWidget;
class UserControl2;

class Korvane_TabAbout : public Korvane_TabForm {
    Q_OBJECT
public:
    explicit Korvane_TabAbout(QWidget *parent = nullptr);

    // The tab has no settings.
    void RestoreTabSettings() override {}

    // The details box of the module on the clicked line of KorvaneList.
    void KorvaneList_Click();
    // Opens the update page named by the program folder's "update.url"; anything
    // but a plain web address does nothing.
    void WebLink_Click();

    // ---- What start-up puts in the lists ----
    // "n:serial hwrev controllerrev" (revisions in upper-case hexadecimal).
    static QString DeviceLine(int n);
    // "n:bandB bandA dacOffset rawOffset scale" (rawOffset "0.0", scale "0.000").
    static QString DiagnosticsLine(int n);
    // The text of the details box of module n.
    static QString DeviceDetailsText(int n, bool portOpen);

    // ---- The update link ----
    // The address a link file's content names: its first line from the first
    // "http", blanks at both ends removed, when that is a valid http or https
    // address and the file is UTF-8 text; empty otherwise. When the content is only
    // the start of a longer file (`wholeFile` false), the address must end within it.
    static QString UpdateAddress(const QByteArray &content, bool wholeFile = true);
    // The link file in the program's folder.
    static QString UpdateLinkFile();
    // Navigates to the address a link file names, through the link label.
    void OpenLinkFile(const QString &path);

    // ---- Controls ----
    std::array<QLabel *, 1> About{};
    QLabel *VersionText = nullptr;
    QLabel *Label1 = nullptr;
    QListWidget *KorvaneList = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *UpdateRateLabel = nullptr;
    QListWidget *DebugList = nullptr;
    UserControl2 *WebLink = nullptr;

protected:
    // Follows the mouse presses on KorvaneList's lines.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    // A mouse button is held on KorvaneList: the line change it makes waits for
    // the click.
    bool ListPressed = false;
};
