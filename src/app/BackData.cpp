/*
 * Shows the manual backup dialog and runs the copy. The folder box starts from the setting stored
 * under "BackPath" plus the user name. Every change writes that setting back and enables Start
 * only when the text names an existing folder. Start builds a BackupRequest from the session and
 * the box, then disables the window while BackUpUserData reports progress to both the status bar
 * and the dialog's bar. Afterwards it reports success, the list of files that failed, or the
 * status message.
 */
#include "app/BackData.h"

#include "app/FormInput.h"
#include "notebook/MemberStore.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "storage/Settings.h"
#include "sync/BackupCopy.h"
#include "ui/MainServices.h"
#include "ui/Messages.h"
#include "ui/NamedControl.h"
#include "ui/Translate.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace tessarin
{

namespace
{

QString backPathKey()
{
    // The user name in the key gives each user of the machine a separate last folder; with nobody
    // signed in, the key is just the prefix.
    return QStringLiteral("BackPath") + session().CurUserName;
}

} // namespace

TBackDataForm::TBackDataForm(QWidget *parent) : TaForm(parent)
{
    setObjectName(QStringLiteral("BackDataForm"));
    Label1 = namedControl<QLabel>(this, "Label1");
    Label1->setWordWrap(true);
    Label2 = namedControl<QLabel>(this, "Label2");
    DataPath = namedControl<QLineEdit>(this, "DataPath");
    Label2->setBuddy(DataPath);
    outBrowse = namedControl<QToolButton>(this, "outBrowse");
    outBrowse->setText(QStringLiteral(".."));
    cbBackMail = namedControl<QCheckBox>(this, "cbBackMail");
    // The mail module is not part of this edition: the mail archives a user may have from
    // elsewhere always go with the backup, so the box stays ticked and cannot be changed.
    cbBackMail->setChecked(true);
    cbBackMail->setEnabled(false);
    btnStart = namedControl<QPushButton>(this, "btnStart");
    btnClose = namedControl<QPushButton>(this, "btnClose");
    Animate1 = namedControl<QProgressBar>(this, "Animate1");
    Animate1->setRange(0, 100);
    Animate1->setTextVisible(false);
    Animate1->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    auto *folder = new QHBoxLayout;
    folder->addWidget(Label2);
    folder->addWidget(DataPath, 1);
    folder->addWidget(outBrowse);
    layout->addLayout(folder);
    layout->addWidget(cbBackMail);
    layout->addWidget(Animate1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnStart);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    setMinimumWidth(440);

    ApplyLanguage(this);
    cbBackMail->setToolTip(GetLangStr(QStringLiteral("NotInEdition")));
    // The home folder is the default for a user who never chose one. DataPathChange is called by
    // hand because this setText comes before the connection is made.
    DataPath->setText(GetSysStr(backPathKey(), QDir::homePath()));
    DataPathChange();
    connect(DataPath, &QLineEdit::textChanged, this, &TBackDataForm::DataPathChange);
    connect(outBrowse, &QToolButton::clicked, this, &TBackDataForm::outBrowseClick);
    connect(btnStart, &QPushButton::clicked, this, &TBackDataForm::btnStartClick);
    connect(btnClose, &QPushButton::clicked, this, &TBackDataForm::reject);
}

void TBackDataForm::DataPathChange()
{
    // The setting is written on every keystroke, even for a folder that does not exist, while
    // Start is enabled only for an existing folder after trimming.
    SetSysStr(backPathKey(), DataPath->text());
    btnStart->setEnabled(QFileInfo(DataPath->text().trimmed()).isDir());
}

void TBackDataForm::outBrowseClick()
{
    const QString chosen =
        BrowseForFolder(this, DataPath->text().trimmed(),
                        GetLangStr(QStringLiteral("BackDataForm"), QStringLiteral("BrowseCaption")),
                        GetLangStr(QStringLiteral("BackDataForm"), QStringLiteral("BrowseTitle")));
    // The chosen folder is shown with native separators, and the textChanged connection then
    // stores it.
    if (!chosen.isEmpty()) DataPath->setText(QDir::toNativeSeparators(chosen));
}

void TBackDataForm::btnStartClick()
{
    BackupRequest request;
    request.userName = session().CurUserName;
    request.dataFolder = session().UserDataPath;
    // An empty mail folder is sent whenever the box is unticked.
    request.mailFolder = cbBackMail->isChecked() ? MemberStore::mailFolder() : QString();
    request.backupFolder = DataPath->text().trimmed();

    // The window is disabled and user input is excluded while events are processed, so the copy
    // cannot be started twice or the folder changed partway through, while painting and progress
    // still update.
    setEnabled(false);
    Animate1->show();
    const BackupReport report = BackUpUserData(request, [this](const QString &file, int percent) {
        ShowProgress(file, percent);
        Animate1->setValue(percent);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // An empty file and 0 clear the status-bar progress.
    ShowProgress(QString(), 0);
    Animate1->hide();
    setEnabled(true);

    if (report.status) {
        ShowMsg(GetLangStr(QStringLiteral("BackupEnd")));
        return;
    }
    QString text = GetLangStr(QStringLiteral("BackupErr"));
    // When files failed, they are listed one per line; otherwise the status's own message explains
    // the failure.
    if (!report.failed.isEmpty())
        text += u'\n' + GetLangStr(QStringLiteral("BackupFailedFiles")) + u'\n' +
                QDir::toNativeSeparators(report.failed.join(u'\n'));
    else
        text += u'\n' + report.status.message();
    ShowMsg(text);
}

void RunBackDataForm()
{
    TBackDataForm form(MainWindow());
    // The size is fixed at the hint once the constructor has applied the language texts, and the
    // dialog is centred in the primary screen's free area.
    form.setFixedSize(form.sizeHint());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    form.exec();
}

} // namespace tessarin
