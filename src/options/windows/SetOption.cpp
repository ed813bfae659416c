/*
 * Builds the options window. The constructor opens the option tables, creates the six pages and
 * lays them out above the help and close buttons. It then translates the captions and fills the
 * controls while m_showing is set. The face page writes each colour and toolbar change straight to
 * the user settings and asks the main window to apply them; the main-option boxes drive the main
 * window's own actions. Closing passes through done, which runs FormClose a single time to store
 * the sync page and leave the tables, rebuilding the address book layout when the field
 * definitions changed.
 */
#include "options/windows/SetOption.h"

#include "options/OptionTables.h"
#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "storage/Settings.h"
#include "storage/datamod.h"
#include "ui/ColorValue.h"
#include "ui/MainServices.h"
#include "ui/Messages.h"
#include "ui/NamedControl.h"
#include "ui/Translate.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

namespace tessarin
{

namespace
{

// The settings the toolbar boxes stand for, in the boxes' order.
constexpr const char *kToolbarKeys[] = {"tbTask", "tbAddr", "tbIoBook", "tbNote", "tbStock", "tbMail"};

// The main window's option ticks the interface page offers as well.
constexpr const char *kMainOptions[] = {"mnRestoreLogin", "mnBootLogin",   "mnAutoStart",    "mnTaskSound",
                                        "mnHourSound",    "mnShowCaption", "mnUseInnerMail", "mnMailSound"};

// A command's caption without its keyboard mark: "整点报时(&H)" becomes "整点报时".
QString plainCaption(QString text)
{
    // "\(&.\)" removes a bracketed mark such as "(&H)". The following remove drops any bare '&',
    // so "&Help" becomes "Help".
    static const QRegularExpression mark(QStringLiteral("\\(&.\\)"));
    return text.remove(mark).remove(u'&');
}

void showColor(QLabel *sample, int value)
{
    // colorFromValue turns the stored integer into a QColor, and its #rrggbb name fills the
    // sample.
    sample->setStyleSheet(
        QStringLiteral("background: %1; border: 1px solid palette(mid);").arg(colorFromValue(value).name()));
}

} // namespace

TSetOptionFrm::TSetOptionFrm(QWidget *parent) : TaForm(parent)
{
    setObjectName(QStringLiteral("SetOptionFrm"));
    // m_dm stays null without a data module; no tables are opened then, and FormClose leaves them
    // alone.
    if (hasDm()) m_dm = &dm();
    // The tables first: the grids take their column titles from the language file.
    const Status opened = m_dm ? OpenOptionTables(*m_dm) : Status();

    PageControl = namedControl<QTabWidget>(this, "PageControl");
    PageControl->setUsesScrollButtons(false); // every page's name shows whole
    tsFace = createFacePage();
    tsIoItem = createItemPage();
    tsAddrFld = createAddrFldPage();
    tsUAddrFld = createUAddrFldPage();
    tsStock = createStockPage();
    tsSync = createSyncPage();
    // The page's objectName is the tab's first title.
    for (QWidget *page : {tsFace, tsIoItem, tsAddrFld, tsUAddrFld, tsStock, tsSync})
        PageControl->addTab(page, page->objectName());

    btnHelp = namedControl<QPushButton>(this, "btnHelp");
    btnClose = namedControl<QPushButton>(this, "btnClose");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnHelp);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, &TSetOptionFrm::accept);
    connect(btnHelp, &QPushButton::clicked, this, &TSetOptionFrm::btnHelpClick);

    // Translation runs first, so the captions taken from the main window's commands below replace
    // whatever it set on those boxes.
    ApplyLanguage(this);
    // The captions of the main window's options are its commands' own.
    for (QCheckBox *box : MainOptionBoxes)
        if (const QAction *option = MainAction(box->property("option").toString()))
            box->setText(plainCaption(option->text()));

    // The reference definitions are edited on a development installation only.
    if (!IsDevelopmentInstallation(appPath())) PageControl->removeTab(PageControl->indexOf(tsAddrFld));
    // m_showing stays set while the loaders fill the controls, so handlers can tell loading from
    // user edits.
    m_showing = true;
    loadFace();
    loadSync();
    loadItemTree();
    showDefinition();
    selectCurrentDefinition(UAddrFldGrid);
    m_showing = false;
    // Reset after loading, so that only changes made from here on count as the user's.
    m_fieldsChanged = false;
    // The window opens at its size hint, but never smaller than 640 by 480.
    resize(sizeHint().expandedTo(QSize(640, 480)));
    // The failure is shown only after the window is fully built, so its pages exist even when the
    // tables are missing.
    if (!opened) ShowFailure(QStringLiteral("ArchiveUnreadable"), opened);
}

QWidget *TSetOptionFrm::createFacePage()
{
    auto *page = namedControl<QWidget>(this, "tsFace");
    lbColor = namedControl<QLabel>(page, "lbColor");
    outColorSample = namedControl<QLabel>(page, "outColorSample");
    outColorSample->setFixedSize(48, 22);
    btnColor = namedControl<QPushButton>(page, "btnColor");
    btnDefaultColor = namedControl<QPushButton>(page, "btnDefaultColor");
    connect(btnColor, &QPushButton::clicked, this, &TSetOptionFrm::btnColorClick);
    connect(btnDefaultColor, &QPushButton::clicked, this, &TSetOptionFrm::btnDefaultColorClick);

    gbToolbar = namedControl<QGroupBox>(page, "gbToolbar");
    auto *toolbar = new QGridLayout(gbToolbar);
    // Pointers to the members let one loop create, name and connect all six boxes.
    QCheckBox **boxes[] = {&tbTask, &tbAddr, &tbIoBook, &tbNote, &tbStock, &tbMail};
    for (int i = 0; i < 6; ++i) {
        *boxes[i] = namedControl<QCheckBox>(gbToolbar, kToolbarKeys[i]);
        // Six boxes fill two rows of three: index 4 lands in row 1, column 1.
        toolbar->addWidget(*boxes[i], i / 3, i % 3);
        connect(*boxes[i], &QCheckBox::clicked, this, &TSetOptionFrm::ToolbarBoxClick);
    }

    gbMainOptions = namedControl<QGroupBox>(page, "gbMainOptions");
    auto *mainOptions = new QGridLayout(gbMainOptions);
    for (const char *name : kMainOptions) {
        const QString option = QString::fromLatin1(name);
        // Skipping the first two characters drops "mn", so "mnBootLogin" gives the box
        // "optBootLogin".
        const QByteArray boxName = "opt" + QByteArray(name + 2);
        auto *box = namedControl<QCheckBox>(gbMainOptions, boxName.constData());
        box->setProperty("option", option);
        const int i = int(MainOptionBoxes.size());
        // Two columns: the fifth box (i = 4) goes to row 2, column 0.
        mainOptions->addWidget(box, i / 2, i % 2);
        MainOptionBoxes.append(box);
        // The box acts as the menu's tick does: the command runs, then the box shows its result
        // (starting with the desktop session may fail and stay off).
        connect(box, &QCheckBox::clicked, this, [box, option] {
            if (QAction *act = MainAction(option)) {
                // The action is triggered only when its state differs from the box, so a click
                // never toggles it back.
                if (act->isChecked() != box->isChecked()) act->trigger();
                // The box then shows the action's real state, which can differ when the command
                // failed.
                box->setChecked(act->isChecked());
            }
        });
    }

    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(lbColor);
    colorRow->addWidget(outColorSample);
    colorRow->addWidget(btnColor);
    colorRow->addWidget(btnDefaultColor);
    colorRow->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(colorRow);
    layout->addWidget(gbToolbar);
    layout->addWidget(gbMainOptions);
    layout->addStretch();
    return page;
}

void TSetOptionFrm::loadFace()
{
    // Without a stored colour, ColorAppWorkSpace is shown.
    showColor(outColorSample, GetUserInt(QStringLiteral("MainWinColor"), ColorAppWorkSpace));
    const QList<QCheckBox *> boxes{tbTask, tbAddr, tbIoBook, tbNote, tbStock, tbMail};
    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked(GetUserBool(QString::fromLatin1(kToolbarKeys[i]), true));
    // Without a main window there are no options to show.
    gbMainOptions->setVisible(MainAction(QStringLiteral("mnBootLogin")) != nullptr);
    for (QCheckBox *box : MainOptionBoxes)
        if (const QAction *option = MainAction(box->property("option").toString()))
            box->setChecked(option->isChecked());
}

void TSetOptionFrm::btnColorClick()
{
    const QColor current = colorFromValue(GetUserInt(QStringLiteral("MainWinColor"), ColorAppWorkSpace));
    // The label's own text serves as the dialog's title.
    const QColor chosen = QColorDialog::getColor(current, this, lbColor->text());
    // A cancelled dialog returns an invalid colour and changes nothing.
    if (!chosen.isValid()) return;
    SetUserInt(QStringLiteral("MainWinColor"), colorToValue(chosen));
    showColor(outColorSample, colorToValue(chosen));
    ApplyMainSettings();
}

void TSetOptionFrm::btnDefaultColorClick()
{
    SetUserInt(QStringLiteral("MainWinColor"), ColorAppWorkSpace);
    showColor(outColorSample, ColorAppWorkSpace);
    ApplyMainSettings();
}

void TSetOptionFrm::ToolbarBoxClick()
{
    const QList<QCheckBox *> boxes{tbTask, tbAddr, tbIoBook, tbNote, tbStock, tbMail};
    // Every click writes all six boxes, so the settings always match the whole group.
    for (int i = 0; i < boxes.size(); ++i)
        SetUserBool(QString::fromLatin1(kToolbarKeys[i]), boxes[i]->isChecked());
    ApplyMainSettings();
}

void TSetOptionFrm::btnHelpClick()
{
    ShowHelp(GetLangStr(QStringLiteral("OptionsHelp")));
}

void TSetOptionFrm::done(int result)
{
    // FormClose runs before the base closes the dialog, while the controls still hold the user's
    // values.
    FormClose();
    TaForm::done(result);
}

void TSetOptionFrm::FormClose()
{
    // m_closed makes any later call do nothing, so the settings and tables are handled once.
    if (m_closed) return;
    m_closed = true;
    // The sync page is stored even without a data module.
    saveSync();
    if (!m_dm) return;
    QProgressBar *progress = MainProgressBar();
    // The callback moves the main window's progress bar; with no bar it does nothing.
    const Status closed = CloseOptionTables(*m_dm, m_fieldsChanged, [progress](int done, int total) {
        if (!progress) return;
        progress->setRange(0, total);
        progress->setValue(done);
    });
    // The bar is cleared whether or not the close succeeded.
    if (progress) progress->reset();
    if (!closed) ShowFailure(QStringLiteral("SaveFailed"), closed);
}

} // namespace tessarin
