#include "app/NewUser.h"

#include "app/FormInput.h"
#include "app/Log.h"
#include "app/UserDb.h"
#include "app/UserPassword.h"
#include "platform/Gbk.h"
#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "storage/datamod.h"
#include "ui/Messages.h"
#include "ui/NamedControl.h"
#include "ui/Translate.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessarin
{

namespace
{

// Writes a reference table of `db` into the user's archive as `member`. Closing it writes
// the reference rows back unchanged, as every close of a table does.
Status copyIntoUserArchive(TGnTbl &table, const QString &member)
{
    TGnDb *const ownDb = table.Database;
    const QString ownMember = table.FileName;
    Status status = table.OpenTable();
    if (status) {
        table.Database = &dm().UserDB;
        table.FileName = member;
        status = table.SaveTable();
        table.Database = ownDb;
        table.FileName = ownMember;
    }
    const Status closed = table.CloseTable();
    return status ? closed : status;
}

int userNameSize()
{
    TGnTbl &users = dm().Users;
    (void)users.OpenTable(); // unreadable: the default size, and the creation reports the error
    const int field = users.FieldIndex(QStringLiteral("UserName"));
    return field < 0 ? 16 : users.Fields().at(field).stringSize();
}

} // namespace

Status CreateUser(const QString &name, const QString &password, const QString &folder)
{
    if (!UserNameUsable(name)) return Status::error(GetLangStr(QStringLiteral("BadUserName")));
    Tdm &m = dm();
    if (Status s = m.Users.OpenTable(); !s) return s;
    // The signed-in user's edits are written first; when they cannot be, nothing changes.
    if (Status s = m.SaveDb(); !s) return s;
    const QString previous = session().CurUserName;
    const QString quotedName = MemoryDatabase::quote(name);
    Status status = m.TmpQry.ExecSql(
        QStringLiteral(
            "insert into Users(Username,isdefault,keeppassword,databasepath) values(%1,true,false,%2)")
            .arg(quotedName, MemoryDatabase::quote(folder)));
    if (!status) return status;
    status = m.Users.SaveTable();

    session().CurUserName = name;
    const Status closed = m.CloseDb();
    if (status) status = closed;
    m.setLanguageMembers(session().isChinese());
    SelectUserDb(name);
    const QString archive = m.UserDB.archivePath();
    const bool archiveExisted = QFileInfo::exists(archive);
    if (status) status = m.User.OpenTable();
    if (status && m.User.IsEmpty()) {
        status = SetUserPassword(m.User, password);
        if (status) status = m.User.SaveTable();
    }
    if (status) status = copyIntoUserArchive(m.AddrFld, m.UAddrFld.FileName);
    if (status) status = copyIntoUserArchive(m.SubInfo, m.IoItem.FileName);
    if (status) status = m.User.CloseTable();
    if (status) {
        OpenMailTables();
        return {};
    }

    // A user who cannot be written is not registered: a half-made registration would be
    // dropped at the next start anyway, and the password typed now would be lost with it.
    // The first error is the one shown; what fails while undoing leaves a trace in the log.
    logIfFailed(logApp, m.CloseDb(), QStringLiteral("closing the half-made user %1").arg(name));
    if (!archiveExisted) QFile::remove(archive);
    Status undone = m.TmpQry.ExecSql(QStringLiteral("delete from Users where UserName = ") + quotedName);
    if (undone) undone = m.Users.SaveTable();
    logIfFailed(logApp, undone, QStringLiteral("removing the half-made user %1").arg(name));
    (void)SignInAgain(previous); // it says itself what failed; the creation's own error follows
    return status;
}

TNewUserFrm::TNewUserFrm(QWidget *parent) : TaForm(parent)
{
    setObjectName(QStringLiteral("NewUserFrm"));
    Label1 = namedControl<QLabel>(this, "Label1");
    Label2 = namedControl<QLabel>(this, "Label2");
    Label3 = namedControl<QLabel>(this, "Label3");
    Label4 = namedControl<QLabel>(this, "Label4");
    InputUserName = namedControl<QLineEdit>(this, "InputUserName");
    Password = namedControl<QLineEdit>(this, "Password");
    showAsterisks(Password);
    CheckWord = namedControl<QLineEdit>(this, "CheckWord");
    showAsterisks(CheckWord);
    DatabasePath = namedControl<QLineEdit>(this, "DatabasePath");
    Button4 = namedControl<QPushButton>(this, "Button4");
    Button4->setText(QStringLiteral(".."));
    btnCreate = namedControl<QPushButton>(this, "btnCreate");
    btnClose = namedControl<QPushButton>(this, "btnClose");

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(InputUserName, 0, 1, 1, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Password, 1, 1, 1, 2);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(CheckWord, 2, 1, 1, 2);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(DatabasePath, 3, 1);
    grid->addWidget(Button4, 3, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCreate);
    buttons->addWidget(btnClose);
    grid->addLayout(buttons, 4, 0, 1, 3);

    enterMovesFocus({InputUserName, Password, CheckWord, DatabasePath});
    onFocusMoves(InputUserName, {}, [this] { InputUserNameExit(); });
    onFocusMoves(DatabasePath, {}, [this] { DatabasePathExit(); });
    connect(Button4, &QPushButton::clicked, this, &TNewUserFrm::Button4Click);
    connect(btnCreate, &QPushButton::clicked, this, &TNewUserFrm::btnCreateClick);
    connect(btnClose, &QPushButton::clicked, this, &TNewUserFrm::btnCloseClick);
}

void TNewUserFrm::InputUserNameExit()
{
    if (DatabasePath->text().isEmpty()) DatabasePath->setText(appPath() + QStringLiteral("dat/"));
}

void TNewUserFrm::DatabasePathExit()
{
    // Browsing for the folder and leaving the window are no reasons to insist on it.
    const QWidget *next = QApplication::focusWidget();
    if (next == Button4 || next == btnClose) return;
    if (!DatabasePath->text().isEmpty() && !QFileInfo(DatabasePath->text()).isDir()) {
        ShowMsg(GetLangStr(QStringLiteral("DataFolderNotExists")));
        DatabasePath->setFocus(Qt::OtherFocusReason);
    }
}

void TNewUserFrm::Button4Click()
{
    const QString chosen = BrowseForFolder(this, DatabasePath->text());
    if (!chosen.isEmpty()) DatabasePath->setText(chosen);
}

void TNewUserFrm::btnCloseClick()
{
    InputUserName->clear();
    reject();
}

void TNewUserFrm::btnCreateClick()
{
    // The name names the archive too: it is cut to what Users can hold, so that the
    // registered name and the archive's name stay one.
    const QString name = cutToGbkBytes(InputUserName->text().trimmed(), userNameSize());
    InputUserName->setText(name);
    if (name.isEmpty()) {
        ShowMsg(GetLangStr(QStringLiteral("MustInputUserName")));
        return;
    }
    if (Password->text() != CheckWord->text()) {
        ShowMsg(GetLangStr(QStringLiteral("NewPWDNotSame")));
        return;
    }
    QString registered;
    if (Status users = OpenUsers(); !users) {
        ShowFailure(QStringLiteral("ArchiveUnreadable"), users);
        return;
    }
    if (FindRegisteredUser(name, &registered) && registered == name) {
        ShowMsg(GetLangStr(QStringLiteral("NameAlreadyExists")));
        return;
    }
    if (Status created = CreateUser(name, Password->text(), DatabasePath->text()); !created) {
        ShowMsg(created.message());
        return;
    }
    m_created = name;
    ShowMsg(GetLangStr(QStringLiteral("NewUserSucceed")));
    accept();
}

QString RunNewUserWindow()
{
    TNewUserFrm form;
    ApplyLanguage(&form);
    form.exec();
    return form.createdUser();
}

} // namespace tessarin
