/*
 * Builds the DAV account dialog and carries an account through it: showAccount fills the controls
 * from the saved settings, the find button asks the server for its collections, and OK saves what
 * the controls describe. The saved account, m_saved, is loaded by showAccount and read by both
 * buttons. fillChoice uses it to decide whether to preselect the first collection found. OK
 * compares against it to decide whether the previous account's password should be forgotten. So
 * showAccount must run before the buttons are used. edited() is the one place that turns the
 * controls into a DavAccount.
 */
#include "sync/windows/DavAccountFrm.h"

#include "sync/DavClient.h"
#include "sync/DavDiscovery.h"
#include "sync/DavLog.h"
#include "sync/windows/DavPassword.h"
#include "ui/Messages.h"
#include "ui/NamedControl.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tessarin
{

namespace
{

// Upper end of the interval box: one day, 24 × 60 = 1440 minutes. The lower end 0 is allowed; the
// sync tick only counts intervals above 0.
constexpr int kMostMinutes = 24 * 60;

QString urlText(const QUrl &url)
{
    // The address is shown without its user info, so a name or password written into the URL never
    // appears in a field. The combo items store this same form as their data, so findData compares
    // like with like.
    return url.toString(QUrl::RemoveUserInfo);
}

} // namespace

TDavAccountFrm::TDavAccountFrm(QWidget *parent) : TaForm(parent)
{
    setObjectName(QStringLiteral("DavAccountFrm"));
    edtServer = namedControl<QLineEdit>(this, "edtServer");
    edtServer->setPlaceholderText(QStringLiteral("https://"));
    edtUser = namedControl<QLineEdit>(this, "edtUser");
    edtPassword = namedControl<QLineEdit>(this, "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    btnFind = namedControl<QPushButton>(this, "btnFind");
    cbCalendar = namedControl<QComboBox>(this, "cbCalendar");
    cbAddrBook = namedControl<QComboBox>(this, "cbAddrBook");
    spnInterval = namedControl<QSpinBox>(this, "spnInterval");
    spnInterval->setRange(0, kMostMinutes);
    lbStatus = namedControl<QLabel>(this, "lbStatus");
    lbStatus->setWordWrap(true);
    lbStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnOK = namedControl<QPushButton>(this, "btnOK");
    btnOK->setDefault(true);
    btnCancel = namedControl<QPushButton>(this, "btnCancel");

    auto *grid = new QGridLayout(this);
    int row = 0;
    // Puts the label in column 0 and the control in column 1. The control also spans column 2
    // unless `beside` takes that cell. `row` is captured by reference and moves down one row per
    // call.
    const auto addRow = [&](QWidget *control, const char *labelName, QWidget *beside = nullptr) {
        auto *label = namedControl<QLabel>(this, labelName);
        label->setBuddy(control);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1, 1, beside ? 1 : 2);
        if (beside) grid->addWidget(beside, row, 2);
        ++row;
    };
    addRow(edtServer, "lbServer");
    addRow(edtUser, "lbUser");
    addRow(edtPassword, "lbPassword");
    auto *findRow = new QHBoxLayout;
    findRow->addStretch();
    findRow->addWidget(btnFind);
    // The find row is added directly, not through addRow, so it advances `row` itself. It spans
    // all three columns, with the button pushed right.
    grid->addLayout(findRow, row++, 0, 1, 3);
    addRow(cbCalendar, "lbCalendar");
    addRow(cbAddrBook, "lbAddrBook");
    addRow(spnInterval, "lbInterval", namedControl<QLabel>(this, "lbMinutes"));
    grid->addWidget(lbStatus, row++, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, row, 0, 1, 3);
    // Only the field column stretches, so the fields widen with the dialog while the labels keep
    // their width.
    grid->setColumnStretch(1, 1);
    setMinimumWidth(520);

    connect(btnFind, &QPushButton::clicked, this, &TDavAccountFrm::btnFindClick);
    connect(btnOK, &QPushButton::clicked, this, &TDavAccountFrm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TDavAccountFrm::reject);
}

void TDavAccountFrm::showAccount()
{
    m_saved = LoadDavAccount();
    // The password box is left empty on purpose: both buttons read an empty box as "use the
    // password already known" and not as a new one.
    edtServer->setText(urlText(m_saved.server));
    edtUser->setText(m_saved.user);
    spnInterval->setValue(m_saved.intervalMinutes);
    // Until "find" asks the server, the choices offer what was chosen before.
    fillChoice(cbCalendar, {}, m_saved.calendar);
    fillChoice(cbAddrBook, {}, m_saved.addressBook);
    lbStatus->clear();
}

DavAccount TDavAccountFrm::edited() const
{
    DavAccount account;
    QString address = edtServer->text().trimmed();
    if (!address.isEmpty() && !address.contains(QLatin1String("://")))
        address.prepend(QLatin1String("https://"));
    account.server = QUrl(address);
    account.user = edtUser->text().trimmed();
    // The "none" item's data is an empty string, which gives an empty QUrl, meaning no collection.
    account.calendar = QUrl(cbCalendar->currentData().toString());
    account.addressBook = QUrl(cbAddrBook->currentData().toString());
    account.intervalMinutes = spnInterval->value();
    return account;
}

void TDavAccountFrm::fillChoice(QComboBox *box, const QList<DavCollection> &found, const QUrl &chosen)
{
    // A first setup pairs the first collection found; an account saved before keeps its choice,
    // "none" included.
    const bool pickFirst = chosen.isEmpty() && !m_saved.configured() && !found.isEmpty();
    // Index 0 is always "none" and the found collections start at index 1, which is why pickFirst
    // selects index 1.
    box->clear();
    box->addItem(DavText("DavNone"), QString());
    for (const DavCollection &c : found)
        box->addItem(c.displayName.isEmpty() ? urlText(c.url) : c.displayName, urlText(c.url));
    // A collection chosen before that the server did not list stays offered rather than dropped.
    if (!chosen.isEmpty() && box->findData(urlText(chosen)) < 0)
        box->addItem(urlText(chosen), urlText(chosen));
    // When pickFirst is false, the chosen URL's item is selected. If the URL is not empty, the
    // step above has ensured that item exists.
    box->setCurrentIndex(pickFirst ? 1 : box->findData(urlText(chosen)));
}

void TDavAccountFrm::btnFindClick()
{
    // The check and the discovery use the address and name as currently typed, not the saved ones.
    const DavAccount account = edited();
    if (Status allowed = DavClient::checkUrl(account.server); !allowed) {
        lbStatus->setText(allowed.message());
        return;
    }
    const QString password =
        edtPassword->text().isEmpty() ? DavPassword::known(account) : edtPassword->text();
    lbStatus->setText(DavText("DavFinding"));
    // Discovery runs on this thread and blocks until it ends. The cursor is restored before the
    // result is checked, so neither outcome leaves it waiting.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DavClient client(account.server, account.user, [password] { return password; });
    DavDiscovered found;
    const Status discovered = DiscoverDav(client, &found);
    QApplication::restoreOverrideCursor();
    if (!discovered) {
        lbStatus->setText(discovered.message());
        return;
    }
    // A choice made here before "find" is kept when the server still lists it.
    fillChoice(cbCalendar, found.calendars, account.calendar);
    fillChoice(cbAddrBook, found.addressBooks, account.addressBook);
    // On success the status line shows the number of calendars and address books found.
    lbStatus->setText(DavText("DavFound").arg(found.calendars.size()).arg(found.addressBooks.size()));
}

void TDavAccountFrm::btnOKClick()
{
    const DavAccount account = edited();
    // An empty server skips the check, so the account can be saved with no server.
    if (!account.server.isEmpty())
        if (Status allowed = DavClient::checkUrl(account.server); !allowed) {
            ShowMsg(allowed.message());
            edtServer->setFocus(Qt::OtherFocusReason);
            return;
        }
    // The comparison is against the account loaded in showAccount, using the address after
    // edited() has added any scheme.
    const bool otherAccount = account.server != m_saved.server || account.user != m_saved.user;
    // The account is saved before the password is handled. A keeper failure below shows a message
    // but still saves and closes.
    SaveDavAccount(account);
    if (!edtPassword->text().isEmpty()) {
        // A typed password is written to memory and to the keeper for the new account.
        if (Status kept = DavPassword::keep(account, edtPassword->text()); !kept) ShowMsg(kept.message());
    } else if (otherAccount && m_saved.configured()) {
        // The password kept belonged to the account before.
        (void)DavPassword::forget(m_saved); // whether one was kept does not matter here
    }
    // The dialog closes as accepted whether or not the password could be kept.
    accept();
}

} // namespace tessarin
