// TMainForm in the notification area: the icon with its signals and animation, the tray
// menu, the hint that shows the reminder summary, and hiding and restoring the program.
#include "app/MAIN.h"

#include "app/Password.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "platform/ToneSink.h"
#include "ui/ProgramIcon.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>

namespace tessarin
{

namespace
{

const QString kTask = QStringLiteral("task");
const QString kMail = QStringLiteral("mail");
const QString kStock = QStringLiteral("stock");

constexpr int kHintLetters = 30;     // the hint wraps at the width of this many letters "H"
constexpr int kHintAboveBottom = 33; // clear of the panel that holds the notification area

} // namespace

// The icon is created before rebuildTrayIcon runs, because that call ends in stopTrayAnimation,
// which sets TrayIcon's icon. m_trayFrames.first() cannot fail here, since a rebuild always adds a
// base frame. Only a Trigger (a plain click) calls TrayIconClick; the context menu comes from
// TrayPop.
void TMainForm::createTray()
{
    TrayIcon = new QSystemTrayIcon(this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setContextMenu(TrayPop);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) TrayIconClick();
    });
    m_traySignals = {{kTask, false}, {kMail, false}, {kStock, false}};
    rebuildTrayIcon();
    setWindowIcon(m_trayFrames.first());

    // A tooltip-type label painted with the tooltip palette. It stays hidden until tmrhintTimer
    // fills it, sizes it and places it.
    m_trayHint = new QLabel(this, Qt::ToolTip);
    m_trayHint->setForegroundRole(QPalette::ToolTipText);
    m_trayHint->setBackgroundRole(QPalette::ToolTipBase);
    m_trayHint->setAutoFillBackground(true);
    m_trayHint->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_trayHint->setMargin(3);
    m_trayHint->setWordWrap(true);
    m_trayHint->setFont(QApplication::font("QMenu"));
}

// Null while the hint is hidden, so a caller can test whether it shows.
QWidget *TMainForm::trayHint() const
{
    return m_trayHint->isVisible() ? m_trayHint : nullptr;
}

bool TMainForm::trayAnimating() const
{
    return TrayAniTimer->isActive();
}

// ---- icon and animation ----

void TMainForm::rebuildTrayIcon()
{
    // Both lists are rebuilt in step, so entry i of m_trayFrameFiles names the file of frame i. An
    // empty name marks the style's fallback icon.
    m_trayFrames.clear();
    m_trayFrameFiles.clear();
    const auto add = [this](const QString &name) {
        const QString file = BundledIconFile(name);
        if (file.isEmpty()) return false;
        m_trayFrames.append(QIcon(file));
        m_trayFrameFiles.append(file);
        return true;
    };
    // The program's own drawings: the frames must tell the signals apart at a glance.
    if (!add(QStringLiteral("tessarin"))) {
        m_trayFrames.append(style()->standardIcon(QStyle::SP_ComputerIcon));
        m_trayFrameFiles.append(QString());
    }
    // Frames come in a fixed order: base, task, mail1 to mail3, stock. With task and mail on,
    // there are 1 + 1 + 3 = 5 frames. A bundled file that is not found just leaves its frame out.
    if (m_traySignals.value(kTask)) add(QStringLiteral("task"));
    if (m_traySignals.value(kMail))
        for (int i = 1; i <= 3; ++i)
            add(QStringLiteral("mail%1").arg(i));
    if (m_traySignals.value(kStock)) add(QStringLiteral("stock"));
    // Each rebuild stops the timer and returns to frame 0, so the frame index never points past
    // the new list.
    stopTrayAnimation();
}

void TMainForm::stopTrayAnimation()
{
    TrayAniTimer->stop();
    m_trayFrame = 0;
    TrayIcon->setIcon(m_trayFrames.first());
}

void TMainForm::nextTrayFrame()
{
    // Wraps over the frame count: with 5 frames, index 4 goes back to 0.
    m_trayFrame = (m_trayFrame + 1) % int(m_trayFrames.size());
    TrayIcon->setIcon(m_trayFrames.at(m_trayFrame));
}

void TMainForm::showTrayAni(const QString &signal, bool on)
{
    // Unknown signal names change nothing. One frame left after the rebuild means no frame beyond
    // the base exists, so the icon stays still and no tone plays. The tone sounds whenever a
    // sounded signal is on, even if this call switched a different one.
    if (!m_traySignals.contains(signal)) return;
    m_traySignals[signal] = on;
    rebuildTrayIcon();
    if (m_trayFrames.size() <= 1) return;
    TrayAniTimer->start();
    if ((optionChecked(QStringLiteral("mnTaskSound")) && m_traySignals.value(kTask)) ||
        (optionChecked(QStringLiteral("mnMailSound")) && m_traySignals.value(kMail)))
        ToneSink::play({{55, 180}, {105, 180}, {150, 180}, {250, 180}});
}

// ---- hiding and restoring ----

void TMainForm::TrayIconClick()
{
    // While the password prompt is already open, a click brings it forward and returns, so no
    // second modal prompt is started.
    hideTrayHint();
    if (TPasswordDlg *prompt = restorePasswordPrompt()) {
        prompt->raise();
        prompt->activateWindow();
        return;
    }
    // A click hides a shown window and restores a hidden one. A refused or cancelled password
    // returns before stopTrayAnimation, so the animation keeps running.
    if (!session().HiddenInTray)
        hideToTray();
    else if (!checkRestoreFromMin(true))
        return;
    stopTrayAnimation();
}

void TMainForm::hideToTray()
{
    // Without a notification area the window is only minimized and HiddenInTray stays false.
    if (!m_trayAvailable) {
        showMinimized();
        return;
    }
    session().HiddenInTray = true;
    setWindowState(windowState() | Qt::WindowMinimized);
    hide();
}

bool TMainForm::checkRestoreFromMin(bool restore)
{
    const RestoreLoginOptions options{optionChecked(QStringLiteral("mnRestoreLogin")),
                                      optionChecked(QStringLiteral("mnBootLogin")), StartedWithArguments};
    if (!CheckRestorePassword(options)) return false;
    // With restore false, the caller only learns whether the password passed; the window is left
    // as it is.
    if (restore) restoreFromTray();
    return true;
}

void TMainForm::restoreFromTray()
{
    setGeometryForScreen();
    showNormal();
    raise();
    activateWindow();
    // Clearing every signal leaves only frame 0 after the rebuild, so the icon stops animating.
    for (auto it = m_traySignals.begin(); it != m_traySignals.end(); ++it)
        it.value() = false;
    rebuildTrayIcon();
    session().HiddenInTray = false;
}

bool TMainForm::shownFromTray()
{
    // True when the window ends up shown. It is false when the password was refused or cancelled,
    // or when a prompt was already open, because HiddenInTray is then still true.
    if (session().HiddenInTray) TrayIconClick();
    return !session().HiddenInTray;
}

void TMainForm::TrayPopPopup()
{
    // The language file is read each time the menu pops up. The open/close entry names the action
    // a click would take under the current HiddenInTray.
    OpenLangFile(session().LangName + QStringLiteral(".ini"));
    action(QStringLiteral("pmOpenClose"))
        ->setText(GetLangStr(session().HiddenInTray ? QStringLiteral("ShowTessarin")
                                                    : QStringLiteral("HideTessarin")));
}

// ---- the hint ----

void TMainForm::TrayIconMouseMove(const QPoint &globalPos)
{
    // An open menu hides the hint. A new hint is scheduled only while tmrhide is idle and the menu
    // is closed, so moving over the icon while a hint shows does not restart it.
    if (m_trayHint->isVisible() && TrayPop->isVisible()) hideTrayHint();
    if (!tmrhide->isActive() && !TrayPop->isVisible()) {
        m_hintPos = globalPos;
        tmrhint->start();
    }
}

void TMainForm::tmrhintTimer()
{
    const QString &text = session().TrayTipText;
    // With no summary, tmrhint is not stopped here, so it stays armed.
    if (text.isEmpty()) return;
    tmrhint->stop();
    // The width is 30 advances of 'H' plus margin and frame on both sides: an 8-pixel 'H', margin
    // 3 and frame 1 give 240 + 8 = 248.
    m_trayHint->setMaximumWidth(kHintLetters * m_trayHint->fontMetrics().horizontalAdvance(u'H') +
                                2 * (m_trayHint->margin() + m_trayHint->frameWidth()));
    m_trayHint->setText(text);
    m_trayHint->adjustSize();
    const QScreen *s = QGuiApplication::screenAt(m_hintPos);
    if (!s) s = QGuiApplication::primaryScreen();
    // Example: on a 1920×1080 screen, a 248×60 hint with the cursor at x 1900 goes to x =
    // min(1900, 1920 − 248) = 1672 and y = 1080 − 60 − 33 = 987. With no screen at all, bottom is
    // 0 and the hint keeps the cursor's x.
    const int bottom = s ? s->geometry().bottom() + 1 : 0;
    // An icon at the screen's right edge would push the hint out of sight.
    const int right = s ? s->geometry().right() + 1 : m_hintPos.x() + m_trayHint->width();
    m_trayHint->move(std::min(m_hintPos.x(), right - m_trayHint->width()),
                     bottom - m_trayHint->height() - kHintAboveBottom);
    m_trayHint->show();
    tmrhide->start();
}

void TMainForm::tmrhideTimer()
{
    // Both timers stop, so the hint returns only after a later mouse move restarts tmrhint.
    tmrhide->stop();
    hideTrayHint();
    tmrhint->stop();
}

void TMainForm::hideTrayHint()
{
    m_trayHint->hide();
}

// Where the desktop gives the icon a window of its own, its mouse moves drive the hint and
// its own tooltip stays off, so one hint shows.
void TMainForm::watchTrayWidget()
{
    // The window is looked up by Qt's class name and hooked once. If none exists yet, nothing is
    // watched and a later call tries again.
    if (m_trayWidget) return;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qstrcmp(window->metaObject()->className(), "QSystemTrayIconSys") == 0) {
            m_trayWidget = window;
            window->setMouseTracking(true);
            window->installEventFilter(this);
            return;
        }
    }
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_trayWidget) {
        // Swallowing ToolTip keeps the icon's own tooltip from showing. Enter counts as a move,
        // and QCursor::pos gives global coordinates because the event's position is local to the
        // icon window.
        if (event->type() == QEvent::ToolTip) return true;
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
            TrayIconMouseMove(QCursor::pos());
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tessarin
