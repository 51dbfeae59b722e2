#pragma once

#include "system_info.h"

#include <QDialog>

#include <memory>
#include <string>
#include <utility>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velabrin {

class EtchedLine;

// The help window: how to prepare a picture, the program's title, version and date, and the
// system-information launcher. Every control carries its name as its object name.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    // 10320 × 8130 twips at 15 twips per pixel.
    static constexpr int kClientWidth = 688;
    static constexpr int kClientHeight = 542;
    // 2340 and 1935 twips from the screen's top-left corner.
    static constexpr int kClientLeft = 156;
    static constexpr int kClientTop = 129;

    // A window of its own, owned by no other; it deletes itself when closed.
    frmAbout();
    ~frmAbout() override;

    // Shows the one help window: loads it when none is open, on the screen of `mainWindow` or
    // else the main screen, or brings the open one forward where it is.
    static frmAbout *showHelp(const QWidget *mainWindow = nullptr);
    // The open help window, or none.
    static frmAbout *current();

    // Replace what the launcher uses: by default the system's registry, and the system's file
    // test and program start with the message in a message box of this window.
    void setRegistry(std::unique_ptr<Registry> registry) { m_registry = std::move(registry); }
    void setDesktop(std::unique_ptr<SystemInfoDesktop> desktop) { m_desktop = std::move(desktop); }

    void StartSysInfo();
    bool GetKeyValue(RegistryKey KeyRoot, const std::string &KeyName, const std::string &SubKeyRef,
                     std::string &KeyVal);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeOn(QScreen *screen);
    void createControls();
    void setTabOrder();
    void applyColours();
    void Form_Load();

    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<SystemInfoDesktop> m_desktop;
    bool m_placedWithFrame = false;

    QPlainTextEdit *m_Text2 = nullptr;
    QLabel *m_picIcon = nullptr;
    QLabel *m_Label1 = nullptr;
    QLabel *m_lblVersion = nullptr;
    QLabel *m_Label2 = nullptr;
    QPlainTextEdit *m_Text3 = nullptr;
    EtchedLine *m_Line1 = nullptr;
    QLabel *m_lblDisclaimer = nullptr;
    QPlainTextEdit *m_Text1 = nullptr;
    QLabel *m_Picture1 = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdSysInfo = nullptr;
};

} // namespace velabrin
