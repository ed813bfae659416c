// TAboutBox: one borderless window, always on top, that serves as the splash at start-up,
// the about window (a click anywhere closes it) and the login window. In login mode it
// offers the registered users, finds a user's data folder, checks the folder and the
// password, and after three failures (unknown names and wrong passwords together) says so
// and closes with nobody signed in.
#pragma once

#include "ui/TaForm.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessarin
{

// The program's version for captions: "0.1", with the language's "Release" text for a
// build after the first ("0.1 build 2").
QString ProgramVersionText();

// The two tones of a failed sign-in: 85 Hz, then 105 Hz, 180 ms each.
void BeepTwice();

class TAboutBox : public TaForm
{
    Q_OBJECT
public:
    enum class Mode { Splash, About, Login };
    explicit TAboutBox(Mode mode, QWidget *parent = nullptr);
    ~TAboutBox() override;

    Mode mode() const { return m_mode; }
    // The names offered by the name box and its double click.
    void setUserNames(const QStringList &names);
    // True once a user signed in (session().CurUserName names the user).
    bool signedIn() const { return m_signedIn; }
    int SignInFailures = 0;

    QLabel *Image1, *Image2, *Label1, *Label2, *lblName, *lbPath, *lbPwd;
    QLabel *outVersion; // the version, beside the about window's text
    QLabel *lbMessage;  // why the last sign-in failed
    QComboBox *InputUserName;
    QLineEdit *DatabasePath, *InputPassword;
    QPushButton *btnPath, *btnClearPWD, *btnLogin, *btnExit;

public Q_SLOTS:
    void InputUserNameEnter();
    void InputUserNameChange();
    void InputUserNameExit();
    void InputUserNameKeyPress(); // Enter
    void InputUserNameDblClick();
    void DatabasePathKeyPress(); // Enter
    void btnPathClick();
    void btnClearPWDClick();
    void btnLoginClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString typedName() const;
    void showFailure(const QString &text);
    void failedThreeTimes();

    Mode m_mode;
    QStringList m_names;
    bool m_signedIn = false;
};

// The about window, shown modally.
void ShowAboutBox();

// The login window, shown modally with `names` in its name box and the name typed last
// time (kept in Tessarin.ini between runs); true when a user signed in.
bool RunLoginWindow(const QStringList &names);

} // namespace tessarin
