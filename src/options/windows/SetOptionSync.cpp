// TSetOptionFrm's synchronisation page, each control standing for one per-user setting
// (options/SyncSettings.h), read as the window opens and stored as it closes; and the stock
// page, which only shows what the stock module would offer.
#include "options/windows/SetOption.h"

#include "options/SyncSettings.h"
#include "platform/LangFile.h"
#include "ui/Messages.h"
#include "ui/NamedControl.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace tessarin
{

namespace
{

// Shared by every count on both pages, so all of them keep one range.
QSpinBox *newBounded(QWidget *parent, const char *name)
{
    auto *box = namedControl<QSpinBox>(parent, name);
    box->setRange(1, 30); // the bounds the settings hold
    return box;
}

// A row of a box, a field and what follows it.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets)
{
    auto *line = new QHBoxLayout;
    for (QWidget *widget : widgets)
        line->addWidget(widget);
    return line;
}

QLabel *buddyLabel(QWidget *parent, QWidget *buddy)
{
    auto *label = new QLabel(parent);
    label->setBuddy(buddy); // named by the language file through the buddy's ".c" key
    return label;
}

} // namespace

QWidget *TSetOptionFrm::createStockPage()
{
    auto *page = namedControl<QWidget>(this, "tsStock");
    lbStockNote = namedControl<QLabel>(page, "lbStockNote");
    lbStockNote->setWordWrap(true);
    auto *source = namedControl<QComboBox>(page, "cbQuoteSource");
    source->addItems({QString(), QString()}); // named by the language file
    auto *path = namedControl<QLineEdit>(page, "edQuotePath");
    auto *prompt = namedControl<QCheckBox>(page, "cbStockPrompt");
    auto *fees = namedControl<QCheckBox>(page, "cbFeeRules");
    auto *restart = newBounded(page, "edRestartDays");
    auto *backup = newBounded(page, "edBackupDays");
    backup->setValue(7);
    auto *form = new QFormLayout;
    form->addRow(buddyLabel(page, source), source);
    form->addRow(buddyLabel(page, path), path);
    form->addRow(prompt);
    form->addRow(fees);
    form->addRow(buddyLabel(page, restart), restart);
    form->addRow(buddyLabel(page, backup), backup);
    // The stock module is not part of this edition: its settings are shown, not kept.
    for (QWidget *control :
         {static_cast<QWidget *>(source), static_cast<QWidget *>(path), static_cast<QWidget *>(prompt),
          static_cast<QWidget *>(fees), static_cast<QWidget *>(restart), static_cast<QWidget *>(backup)})
        control->setEnabled(false);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(lbStockNote);
    layout->addLayout(form);
    layout->addStretch();
    return page;
}

// Builds the page in five blocks: content boxes, channels, timing, range and the database password
// row. Settings reach these controls only by the object names given here, through findChild in
// loadSync and saveSync.
QWidget *TSetOptionFrm::createSyncPage()
{
    auto *page = namedControl<QWidget>(this, "tsSync");

    gbContent = namedControl<QGroupBox>(page, "gbContent");
    auto *content = new QGridLayout(gbContent);
    // The two arrays pair each member with its object name by position. The grid puts the boxes
    // three to a row: for example, i = 4 (cbStock) goes to row 1, column 1.
    QCheckBox **contentBoxes[] = {&cbAddr, &cbTask, &cbIoBook, &cbNote, &cbStock, &cbMail};
    const char *contentNames[] = {"cbAddr", "cbTask", "cbIoBook", "cbNote", "cbStock", "cbMail"};
    for (int i = 0; i < 6; ++i) {
        *contentBoxes[i] = namedControl<QCheckBox>(gbContent, contentNames[i]);
        content->addWidget(*contentBoxes[i], i / 3, i % 3);
    }

    gbChannel = namedControl<QGroupBox>(page, "gbChannel");
    cbByDir = namedControl<QCheckBox>(gbChannel, "cbByDir");
    fDir = namedControl<QLineEdit>(gbChannel, "fDir");
    btnDir = namedControl<QToolButton>(gbChannel, "btnDir");
    btnDir->setText(QStringLiteral("..."));
    connect(btnDir, &QToolButton::clicked, this, &TSetOptionFrm::btnDirClick);
    cbByMail = namedControl<QCheckBox>(gbChannel, "cbByMail");
    fMailBox = namedControl<QLineEdit>(gbChannel, "fMailBox");
    cbByFTP = namedControl<QCheckBox>(gbChannel, "cbByFTP");
    ftpHost = namedControl<QLineEdit>(gbChannel, "ftpHost");
    ftpUser = namedControl<QLineEdit>(gbChannel, "ftpUser");
    ftpPass = namedControl<QLineEdit>(gbChannel, "ftpPass");
    ftpPass->setEchoMode(QLineEdit::Password);
    ftpDir = namedControl<QLineEdit>(gbChannel, "ftpDir");
    lbSecretNote = namedControl<QLabel>(gbChannel, "lbSecretNote");
    lbSecretNote->setWordWrap(true);
    // Direct transfer between two machines is kept as a setting but not offered.
    cbByP2P = namedControl<QCheckBox>(gbChannel, "cbByP2P");
    fIPAddr = namedControl<QLineEdit>(gbChannel, "fIPAddr");
    // Hidden controls still exist under their names, so findChild still finds them.
    cbByP2P->hide();
    fIPAddr->hide();
    auto *ftp = new QFormLayout;
    for (QLineEdit *box : {ftpHost, ftpUser, ftpPass, ftpDir})
        ftp->addRow(buddyLabel(gbChannel, box), box);
    // The left margin indents the FTP fields under cbByFTP.
    ftp->setContentsMargins(24, 0, 0, 0);
    auto *channel = new QVBoxLayout(gbChannel);
    channel->addLayout(row({cbByDir, fDir, btnDir}));
    channel->addLayout(row({cbByMail, fMailBox}));
    channel->addWidget(cbByFTP);
    channel->addLayout(ftp);
    channel->addWidget(lbSecretNote);

    gbTiming = namedControl<QGroupBox>(page, "gbTiming");
    cbOpen = namedControl<QCheckBox>(gbTiming, "cbOpen");
    cbClose = namedControl<QCheckBox>(gbTiming, "cbClose");
    cbClose->hide(); // kept as a setting, not offered
    cbCycle = namedControl<QCheckBox>(gbTiming, "cbCycle");
    fCycleMin = newBounded(gbTiming, "fCycleMin");
    auto *timing = new QHBoxLayout(gbTiming);
    timing->addWidget(cbOpen);
    timing->addWidget(cbCycle);
    timing->addWidget(fCycleMin);
    // The buddy label comes after the spin box, as the text that follows the number.
    timing->addWidget(buddyLabel(gbTiming, fCycleMin));
    timing->addStretch();

    gbRange = namedControl<QGroupBox>(page, "gbRange");
    rbAll = namedControl<QRadioButton>(gbRange, "rbAll");
    rbRecent = namedControl<QRadioButton>(gbRange, "rbRecent");
    rbSyncDays = newBounded(gbRange, "rbSyncDays");
    auto *range = new QHBoxLayout(gbRange);
    range->addWidget(rbAll);
    range->addWidget(rbRecent);
    range->addWidget(rbSyncDays);
    range->addWidget(buddyLabel(gbRange, rbSyncDays));
    range->addStretch();

    cbEncodeDb = namedControl<QCheckBox>(page, "cbEncodeDb");
    fPassword = namedControl<QLineEdit>(page, "fPassword");
    fPassword->setEchoMode(QLineEdit::Password);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(gbContent);
    layout->addWidget(gbChannel);
    layout->addWidget(gbTiming);
    layout->addWidget(gbRange);
    layout->addLayout(row({cbEncodeDb, fPassword}));
    layout->addStretch();
    return page;
}

// Each setting names its control by object name, found with findChild among the window's
// descendants. Buttons take the value as a flag, line edits as text and spin boxes as a number,
// and a control of any other kind is left alone.
void TSetOptionFrm::loadSync()
{
    for (const SyncSetting &setting : SyncSettings()) {
        const QVariant value = ReadSyncSetting(setting);
        QWidget *control = findChild<QWidget *>(QString::fromLatin1(setting.control));
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            button->setChecked(value.toBool());
        else if (auto *box = qobject_cast<QLineEdit *>(control))
            box->setText(value.toString());
        else if (auto *number = qobject_cast<QSpinBox *>(control))
            number->setValue(value.toInt());
    }
    // Checking rbRecent whenever rbAll is unchecked leaves one of the two range buttons on once
    // loading is done, whatever rbAll was set to.
    rbRecent->setChecked(!rbAll->isChecked());
    lbSecretNote->setVisible(!SyncSecretsKept());
}

// Does the reverse of loadSync: each control's state is turned back into a flag, text or number by
// its kind and written under its setting.
void TSetOptionFrm::saveSync()
{
    Status first;
    for (const SyncSetting &setting : SyncSettings()) {
        QWidget *control = findChild<QWidget *>(QString::fromLatin1(setting.control));
        QVariant value;
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            value = button->isChecked();
        else if (auto *box = qobject_cast<QLineEdit *>(control))
            value = box->text();
        else if (auto *number = qobject_cast<QSpinBox *>(control))
            value = number->value();
        const Status written = WriteSyncSetting(setting, value);
        // Every setting is still tried after a failure. first takes the earliest failed Status
        // while it still reports success, so the one message names that failure.
        if (first && !written) first = written;
    }
    if (!first) ShowFailure(QStringLiteral("SaveFailed"), first);
}

void TSetOptionFrm::btnDirClick()
{
    // The dialog opens at the folder in fDir, is titled with cbByDir's text, and lists folders
    // only.
    QFileDialog dialog(this, cbByDir->text(), fDir->text());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    const QString chosen = RunFileDialog(dialog);
    // An empty result leaves fDir unchanged; a chosen folder is stored with the platform's
    // separators.
    if (!chosen.isEmpty()) fDir->setText(QDir::toNativeSeparators(chosen));
}

} // namespace tessarin
