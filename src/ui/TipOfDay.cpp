/*
 * Builds the tip window, fills it with the tip file's lines and keeps the start-up tick per user.
 * ShowTipOfDay translates the form, hands it the tips and the stored tick, runs it modally and
 * writes the tick back once exec returns. showEvent picks a random starting tip, and the step
 * slots move m_index around the list, wrapping at both ends. The Close button clears the tips, so
 * a later show without a new setTips finds none and shows the NoTips text.
 */
#include "ui/TipOfDay.h"

#include "platform/Gbk.h"
#include "platform/LangFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Session.h"
#include "storage/Settings.h"
#include "ui/Translate.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace tessarin
{

namespace
{

// Key of the per-user setting; both readers below default it to true, so a user who never touched
// the tick sees the tips.
const QString kSetting = QStringLiteral("ShowTipOnStartUp");

} // namespace

TTipOfDayFrm::TTipOfDayFrm(QWidget *parent) : TaForm(parent)
{
    setObjectName(QStringLiteral("TipOfDayFrm"));
    // These English texts and the object names set below are what ApplyLanguage replaces, looking
    // each control up by its object name.
    setWindowTitle(QStringLiteral("Tip of the day"));

    auto *panel2 = new QWidget(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    Image1 = new QLabel(panel2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    auto *panelLayout = new QVBoxLayout(panel2);
    panelLayout->addWidget(Image1);
    panelLayout->addStretch();

    Label1 = new QLabel(QStringLiteral("Did you know..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont heading = Label1->font();
    heading.setBold(true);
    Label1->setFont(heading);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);

    cbShowAtStart = new QCheckBox(QStringLiteral("Show tips at start-up"), this);
    cbShowAtStart->setObjectName(QStringLiteral("cbShowAtStart"));
    btnLast = new QPushButton(QStringLiteral("< Previous"), this);
    btnLast->setObjectName(QStringLiteral("btnLast"));
    btnNext = new QPushButton(QStringLiteral("Next >"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);

    auto *text = new QVBoxLayout;
    text->addWidget(Label1);
    text->addWidget(Memo1, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(panel2);
    top->addLayout(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cbShowAtStart);
    buttons->addStretch();
    buttons->addWidget(btnLast);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(460, 260);

    connect(btnLast, &QPushButton::clicked, this, &TTipOfDayFrm::btnLastClick);
    connect(btnNext, &QPushButton::clicked, this, &TTipOfDayFrm::btnNextClick);
    connect(btnClose, &QPushButton::clicked, this, &TTipOfDayFrm::btnCloseClick);
}

void TTipOfDayFrm::setTips(const QStringList &tips)
{
    m_tips = tips;
    m_index = -1;
}

bool TTipOfDayFrm::showAtStart() const
{
    return cbShowAtStart->isChecked();
}

void TTipOfDayFrm::setShowAtStart(bool on)
{
    cbShowAtStart->setChecked(on);
}

void TTipOfDayFrm::showEvent(QShowEvent *event)
{
    TaForm::showEvent(event);
    // Centres the window on its screen; this runs after TaForm's showEvent, which may have widened
    // the window to fit its title.
    if (const QScreen *desktop = screen()) move(desktop->availableGeometry().center() - rect().center());
    btnLast->setEnabled(!m_tips.isEmpty());
    btnNext->setEnabled(!m_tips.isEmpty());
    if (m_tips.isEmpty()) {
        m_index = -1;
        Memo1->setPlainText(GetLangStr(QStringLiteral("TipOfDayFrm"), QStringLiteral("NoTips")));
        return;
    }
    // bounded(n) yields 0 to n-1, so with five tips the first one shown is any of indexes 0 to 4.
    showTip(QRandomGenerator::global()->bounded(int(m_tips.size())));
}

void TTipOfDayFrm::showTip(int index)
{
    m_index = index;
    Memo1->setPlainText(m_tips.at(index));
}

void TTipOfDayFrm::btnLastClick()
{
    // Wraps backwards: from 0, or from -1 before any tip, it goes to the last tip, so with five
    // tips 0 becomes 4.
    if (!m_tips.isEmpty()) showTip(m_index <= 0 ? int(m_tips.size()) - 1 : m_index - 1);
}

void TTipOfDayFrm::btnNextClick()
{
    // Wraps forwards: with five tips index 4 becomes 0, and -1 becomes 0.
    if (!m_tips.isEmpty()) showTip(m_index + 1 >= m_tips.size() ? 0 : m_index + 1);
}

void TTipOfDayFrm::btnCloseClick()
{
    // Resets to the state of a window without tips; ShowTipOfDay reads only the tick afterwards.
    m_tips.clear();
    m_index = -1;
    accept();
}

QString TipFilePath()
{
    const QString languageFile = ActiveLangFile().fileName();
    // Without an open language file the session's language name stands in; otherwise "English.ini"
    // gives the base "English".
    const QString base =
        languageFile.isEmpty() ? session().LangName : QFileInfo(languageFile).completeBaseName();
    return shippedPath() + QStringLiteral("language/") + base + QStringLiteral(".tip");
}

QStringList LoadTips(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList tips;
    // Decoded as GBK and split on line feeds; trimming also removes the carriage return a CRLF
    // file leaves, and blank lines are dropped.
    for (const QString &line : fromGbk(file.readAll()).split(u'\n')) {
        if (const QString tip = line.trimmed(); !tip.isEmpty()) tips << tip;
    }
    return tips;
}

void ShowTipOfDay(QWidget *parent)
{
    TTipOfDayFrm form(parent);
    // Translating before exec marks the form as translated, so TaForm's showEvent does not
    // translate it a second time.
    ApplyLanguage(&form);
    form.setTips(LoadTips(TipFilePath()));
    form.setShowAtStart(GetUserBool(kSetting, true));
    form.exec();
    // Stored however the window was closed, since the result of exec is never read.
    SetUserBool(kSetting, form.showAtStart());
}

bool ShowTipAtStartUp()
{
    // Both conditions must hold: without a tip file the window is skipped even for a user whose
    // tick is still on.
    return QFileInfo::exists(TipFilePath()) && GetUserBool(kSetting, true);
}

} // namespace tessarin
