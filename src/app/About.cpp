/*
 * Builds the one window that the splash, the about box and the login share, and shows or hides its
 * controls by mode and by the session language. In login mode, leaving the name box or changing
 * the name looks up the registered user and fills in the data folder. Enter in the name box opens
 * the user list and moves on to the password. The login button checks the name, closes the open
 * database, checks and stores the folder, opens that user's User table and checks the password.
 * SignInFailures counts unknown names and wrong passwords together, and reaching kMaxFailures
 * hides and rejects the window.
 */
#include "app/About.h"

#include "app/FormInput.h"
#include "app/LastUser.h"
#include "app/Log.h"
#include "app/UserDb.h"
#include "app/UserPassword.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "platform/ToneSink.h"
#include "storage/datamod.h"
#include "ui/Messages.h"
#include "ui/NamedControl.h"
#include "ui/Translate.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThread>

namespace tessarin
{

namespace
{

// The checks use >= and <, so the third failure is the one that ends the window.
constexpr int kMaxFailures = 3;

// Drawn at run time: a 400 by 150 pixmap with a plain fill and `title` centred in white 26-point
// text.
QPixmap picture(const QString &title)
{
    QPixmap pixmap(400, 150);
    pixmap.fill(QColor(72, 61, 139));
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(26);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, title);
    return pixmap;
}

} // namespace

// Major and minor are joined with a dot, so 2 and 5 give "2.5". With a patch of 3, the language's
// Release text is appended after its "%d" is replaced by 3.
QString ProgramVersionText()
{
    QString text = QStringLiteral("%1.%2").arg(TESSARIN_VERSION_MAJOR).arg(TESSARIN_VERSION_MINOR);
    // A first release of a version has no build number worth showing ("第0版").
    if (TESSARIN_VERSION_PATCH > 0)
        text += GetLangStr(QStringLiteral("Release"))
                    .replace(QStringLiteral("%d"), QString::number(TESSARIN_VERSION_PATCH));
    return text;
}

void BeepTwice()
{
    ToneSink::play({{85, 180}, {105, 180}});
}

// Controls are made or found by name through namedControl and placed on a nine-row grid, then
// shown or hidden by mode. The signal wiring at the end is made in every mode, but its controls
// are visible only in login mode.
TAboutBox::TAboutBox(Mode mode, QWidget *parent) : TaForm(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFont(QApplication::font("QMenu"));

    Image1 = namedControl<QLabel>(this, "Image1");
    Image1->setPixmap(picture(QStringLiteral("黛岚个人助理")));
    Image2 = namedControl<QLabel>(this, "Image2");
    Image2->setPixmap(picture(QStringLiteral("Tessarin")));
    Label1 = namedControl<QLabel>(this, "Label1");
    Label2 = namedControl<QLabel>(this, "Label2");
    outVersion = namedControl<QLabel>(this, "outVersion");
    outVersion->setText(ProgramVersionText());
    outVersion->setAlignment(Qt::AlignRight);
    lblName = namedControl<QLabel>(this, "lblName");
    lbPath = namedControl<QLabel>(this, "lbPath");
    lbPwd = namedControl<QLabel>(this, "lbPwd");
    InputUserName = namedControl<QComboBox>(this, "InputUserName");
    InputUserName->setEditable(true);
    // NoInsert keeps typed names out of the list, so the list stays the same as m_names, which the
    // double click cycles through.
    InputUserName->setInsertPolicy(QComboBox::NoInsert);
    // Completion keeps the letter case typed: "tom" and "Tom" may be two users.
    InputUserName->completer()->setCaseSensitivity(Qt::CaseSensitive);
    DatabasePath = namedControl<QLineEdit>(this, "DatabasePath");
    btnPath = namedControl<QPushButton>(this, "btnPath");
    btnPath->setText(QStringLiteral(".."));
    InputPassword = namedControl<QLineEdit>(this, "InputPassword");
    showAsterisks(InputPassword);
    btnClearPWD = namedControl<QPushButton>(this, "btnClearPWD");
    btnLogin = namedControl<QPushButton>(this, "btnLogin");
    btnExit = namedControl<QPushButton>(this, "btnExit");
    lbMessage = namedControl<QLabel>(this, "lbMessage");
    lbMessage->setStyleSheet(QStringLiteral("color: #c00000;"));
    lbMessage->setWordWrap(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Image1, 0, 0, 1, 3);
    grid->addWidget(Image2, 1, 0, 1, 3);
    grid->addWidget(Label1, 2, 0, 1, 3);
    grid->addWidget(Label2, 3, 0, 1, 2);
    grid->addWidget(outVersion, 3, 2);
    grid->addWidget(lblName, 4, 0);
    grid->addWidget(InputUserName, 4, 1, 1, 2);
    grid->addWidget(lbPath, 5, 0);
    grid->addWidget(DatabasePath, 5, 1);
    grid->addWidget(btnPath, 5, 2);
    grid->addWidget(lbPwd, 6, 0);
    grid->addWidget(InputPassword, 6, 1);
    grid->addWidget(btnClearPWD, 6, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnExit);
    grid->addWidget(lbMessage, 7, 0, 1, 3);
    grid->addLayout(buttons, 8, 0, 1, 3);

    // Only one header picture shows: Image1 for a Chinese session, Image2 otherwise.
    const bool chinese = session().isChinese();
    Image1->setVisible(chinese);
    Image2->setVisible(!chinese);
    // Splash and About are both treated as not login here: they show the text and the version and
    // hide every sign-in control.
    const bool login = mode == Mode::Login;
    Label1->setVisible(!login);
    Label2->setVisible(!login);
    outVersion->setVisible(!login);
    lbMessage->hide();
    for (QWidget *control :
         std::initializer_list<QWidget *>{lblName, lbPath, lbPwd, InputUserName, DatabasePath, btnPath,
                                          InputPassword, btnClearPWD, btnLogin, btnExit})
        control->setVisible(login);

    // Entering the name box clears the folder; leaving it for another control of this window fills
    // in the folder of a registered name.
    onFocusMoves(
        InputUserName, [this] { InputUserNameEnter(); }, [this] { InputUserNameExit(); });
    // textEdited fires only for typing and not for setEditText, so setting the name from code does
    // not close the User table; a choice from the list arrives through activated instead.
    connect(InputUserName->lineEdit(), &QLineEdit::textEdited, this, &TAboutBox::InputUserNameChange);
    connect(InputUserName, &QComboBox::activated, this, &TAboutBox::InputUserNameChange);
    onEnterKey(InputUserName, [this] { InputUserNameKeyPress(); });
    // The double click reaches the combo box's line edit, not the combo itself, so the filter is
    // installed there, and eventFilter turns the click into InputUserNameDblClick.
    InputUserName->lineEdit()->installEventFilter(this);
    onEnterKey(DatabasePath, [this] { DatabasePathKeyPress(); });
    onEnterKey(InputPassword, [this] { btnLoginClick(); });
    connect(btnPath, &QPushButton::clicked, this, &TAboutBox::btnPathClick);
    connect(btnClearPWD, &QPushButton::clicked, this, &TAboutBox::btnClearPWDClick);
    connect(btnLogin, &QPushButton::clicked, this, &TAboutBox::btnLoginClick);
    // Exit rejects the window, so signedIn stays false.
    connect(btnExit, &QPushButton::clicked, this, &TAboutBox::reject);
}

TAboutBox::~TAboutBox()
{
    // The name box emits while it is destroyed (its model empties): nothing of it may reach
    // this window, which is by then only partly there.
    disconnect(InputUserName, nullptr, this, nullptr);
    disconnect(InputUserName->lineEdit(), nullptr, this, nullptr);
    InputUserName->lineEdit()->removeEventFilter(this);
}

// The list and m_names are replaced together. The selection and the edit text are then emptied so
// that no name is preselected; RunLoginWindow sets the remembered name afterwards.
void TAboutBox::setUserNames(const QStringList &names)
{
    m_names = names;
    InputUserName->clear();
    InputUserName->addItems(names);
    InputUserName->setCurrentIndex(-1);
    InputUserName->setEditText(QString());
}

// Every lookup ignores blanks before and after the name.
QString TAboutBox::typedName() const
{
    return InputUserName->currentText().trimmed();
}

void TAboutBox::InputUserNameEnter()
{
    DatabasePath->clear();
}

// An open User table belongs to the previous name, so it is closed first (a failure is only
// logged), and then the new name's folder is looked up.
void TAboutBox::InputUserNameChange()
{
    DatabasePath->clear();
    if (dm().User.Active())
        logIfFailed(logApp, dm().User.CloseTable(), QStringLiteral("closing the previous name's User table"));
    InputUserNameExit();
}

// An unknown name leaves the folder box unchanged, which is empty when this is reached through
// InputUserNameEnter or InputUserNameChange.
void TAboutBox::InputUserNameExit()
{
    QString databasePath;
    if (FindRegisteredUser(typedName(), nullptr, &databasePath))
        DatabasePath->setText(UserFolder(databasePath));
}

// The user list is opened first because the lookup reads it, and nothing else happens if it cannot
// be opened. A known name fills in its folder and moves the focus to the password; an unknown one
// shows the error and keeps the focus in the name box. Neither case changes SignInFailures.
void TAboutBox::InputUserNameKeyPress()
{
    if (Status users = OpenUsers(); !users) {
        ShowFailure(QStringLiteral("ArchiveUnreadable"), users);
        return;
    }
    QString databasePath;
    if (FindRegisteredUser(typedName(), nullptr, &databasePath)) {
        DatabasePath->setText(UserFolder(databasePath));
        InputPassword->setFocus(Qt::OtherFocusReason);
    } else {
        showFailure(GetLangStr(QStringLiteral("InvalidUser")));
        InputUserName->setFocus(Qt::OtherFocusReason);
    }
}

void TAboutBox::InputUserNameDblClick()
{
    if (m_names.isEmpty()) return;
    // With names a, b, c: an empty box gives a, b gives c, c wraps to a because (2+1)%3 = 0, and
    // an unlisted x also gives a.
    const QString current = InputUserName->currentText();
    // indexOf gives -1 for a name not in the list, so the list starts again at its first.
    const qsizetype next = current.isEmpty() ? 0 : (m_names.indexOf(current) + 1) % m_names.size();
    InputUserName->setEditText(m_names.at(next));
}

void TAboutBox::DatabasePathKeyPress()
{
    // The archive carries the name as registered, which a file system may tell from the
    // name typed in other letter case.
    QString name = typedName();
    FindRegisteredUser(typedName(), &name);
    // A folder that passes the check moves the focus on to the password; otherwise the focus stays
    // on the folder so it can be corrected.
    if (CheckUserDbPath(DatabasePath->text(), name))
        InputPassword->setFocus(Qt::OtherFocusReason);
    else
        DatabasePath->setFocus(Qt::OtherFocusReason);
}

void TAboutBox::btnPathClick()
{
    // Cancelling returns an empty string, which leaves the box unchanged.
    const QString chosen = BrowseForFolder(this, DatabasePath->text());
    if (!chosen.isEmpty()) DatabasePath->setText(chosen);
}

void TAboutBox::btnClearPWDClick()
{
    InputPassword->clear();
    InputPassword->setFocus(Qt::OtherFocusReason);
}

// The order matters. The user list must be open to find the name. The registered spelling becomes
// the session user. The current database is closed before another user's database is selected. The
// folder is checked and stored before SelectUserDb, and that user's User table is opened before
// the password is checked against it.
void TAboutBox::btnLoginClick()
{
    Tdm &m = dm();
    if (Status users = OpenUsers(); !users) {
        ShowFailure(QStringLiteral("ArchiveUnreadable"), users);
        return;
    }
    const QString typed = typedName();
    // The box is rewritten with the trimmed name, so the name that RunLoginWindow remembers
    // carries no blanks.
    if (InputUserName->currentText() != typed) InputUserName->setEditText(typed);

    QString name;
    if (!FindRegisteredUser(typed, &name)) {
        // An unknown name also counts as a failure, so any mix of bad names and bad passwords
        // still ends after three.
        if (++SignInFailures >= kMaxFailures) failedThreeTimes();
        showFailure(GetLangStr(QStringLiteral("InvalidUser")));
        return;
    }
    // A registered name that UserNameUsable refuses stops the sign-in without counting as a
    // failure.
    if (!UserNameUsable(name)) {
        ShowMsg(GetLangStr(QStringLiteral("BadUserName")));
        return;
    }

    session().CurUserName = name;
    // A failed close is reported but does not stop the sign-in.
    if (Status closed = m.CloseDb(); !closed) ShowFailure(QStringLiteral("SaveFailed"), closed);
    const QString folder = DatabasePath->text();
    if (!CheckUserDbPath(folder, name)) {
        InputUserName->setFocus(Qt::OtherFocusReason);
        return;
    }
    // An empty folder is not stored, so the folder stored earlier stays. Both values pass through
    // MemoryDatabase::quote before they enter the statement.
    if (!folder.isEmpty())
        logIfFailed(logApp,
                    m.TmpQry.ExecSql(QStringLiteral("update Users set DatabasePath = %1 where UserName = %2")
                                         .arg(MemoryDatabase::quote(folder), MemoryDatabase::quote(name))),
                    QStringLiteral("remembering the data folder of a user"));
    SelectUserDb(name);
    if (Status opened = m.User.OpenTable(); !opened) {
        ShowFailure(QStringLiteral("ArchiveUnreadable"), opened);
        InputUserName->setFocus(Qt::OtherFocusReason);
        return;
    }

    // Only a password that PasswordAccepted takes against this user's table sets m_signedIn before
    // the window is accepted.
    if (PasswordAccepted(m.User, InputPassword->text())) {
        m_signedIn = true;
        accept();
        return;
    }
    // A wrong password empties the box for the next try. Once the shared count reaches
    // kMaxFailures, failedThreeTimes ends the window.
    InputPassword->clear();
    ++SignInFailures;
    BeepTwice();
    // Machines without sound never play the tones: the window says it too.
    lbMessage->setText(GetLangStr(QStringLiteral("PasswordError")));
    lbMessage->show();
    if (SignInFailures < kMaxFailures)
        InputPassword->setFocus(Qt::OtherFocusReason);
    else
        failedThreeTimes();
}

// The text appears twice: in the window's red message line and in a message box.
void TAboutBox::showFailure(const QString &text)
{
    lbMessage->setText(text);
    lbMessage->show();
    ShowMsg(text);
}

void TAboutBox::failedThreeTimes()
{
    // The window hides first so that only the message is left. During the wait, processEvents
    // keeps the program painting, and reject then leaves signedIn false.
    hide();
    BeepTwice();
    ShowMsg(GetLangStr(QStringLiteral("Err3times")), QStringLiteral("黛岚个人助理"));
    // About two seconds in which the program stays responsive before the window goes.
    for (int i = 0; i < 101; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    reject();
}

void TAboutBox::paintEvent(QPaintEvent *event)
{
    // The frameless window gets a one-pixel border. The rectangle is shrunk by one on the right
    // and bottom because drawRect draws one pixel beyond the width and height it is given.
    TaForm::paintEvent(event);
    QPainter painter(this);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TAboutBox::showEvent(QShowEvent *event)
{
    TaForm::showEvent(event);
    // The window takes its size only when shown, once the mode has hidden controls and the
    // language has set the texts. It is then centred on its screen.
    adjustSize();
    if (const QScreen *s = screen()) move(s->geometry().center() - rect().center());
}

void TAboutBox::mousePressEvent(QMouseEvent *event)
{
    // In About mode, a click anywhere accepts the window; in the other modes the click goes on to
    // TaForm.
    if (m_mode == Mode::About)
        accept();
    else
        TaForm::mousePressEvent(event);
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == InputUserName->lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
        InputUserNameDblClick();
        // The double click is consumed, so the line edit does not also select a word.
        return true;
    }
    return TaForm::eventFilter(watched, event);
}

void ShowAboutBox()
{
    TAboutBox box(TAboutBox::Mode::About);
    // ApplyLanguage runs after the constructor, so the language's texts replace the texts set
    // there.
    ApplyLanguage(&box);
    box.exec();
}

bool RunLoginWindow(const QStringList &names)
{
    TAboutBox box(TAboutBox::Mode::Login);
    box.setUserNames(names);
    box.InputUserName->setEditText(lastUserName());
    ApplyLanguage(&box);
    if (!box.InputUserName->currentText().isEmpty()) {
        // The name is known: its folder is shown and the password is what is asked.
        box.InputUserNameExit();
        box.InputPassword->setFocus(Qt::OtherFocusReason);
    }
    box.exec();
    // The box text is remembered even after a cancel or a failure, so the next start offers the
    // last name typed.
    rememberUserName(box.InputUserName->currentText());
    return box.signedIn();
}

} // namespace tessarin
