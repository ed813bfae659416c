/*
 * Runs each tick of the reminder timer. It strikes the hour, runs the reminder engine over the
 * data module, and turns the number of due items into the tray signal, a desktop notification and
 * the prompt. The engine and the notification are each created once and kept in function statics.
 * installReminders registers the pass and the tray command that opens the prompt.
 */
#include "scheduler/windows/ReminderTick.h"

#include "platform/Clock.h"
#include "platform/DesktopNotice.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "platform/ToneSink.h"
#include "scheduler/Log.h"
#include "scheduler/ReminderEngine.h"
#include "scheduler/windows/Prompt.h"
#include "storage/datamod.h"
#include "ui/MainServices.h"

#include <QApplication>

#include <memory>

namespace tessarin
{

namespace
{

DesktopNotice &notice()
{
    // Built on first use with the program's name. Clicking the notification opens the prompt
    // unless the program is hidden in the tray and the restore check fails.
    static auto *instance = [] {
        auto *n = new DesktopNotice(GetLangStr(QStringLiteral("SoftName")), qApp);
        QObject::connect(n, &DesktopNotice::activated, qApp, [] {
            if (!session().HiddenInTray || CheckRestoreFromMin(false)) ShowPrompt();
        });
        return n;
    }();
    return *instance;
}

// A failing pass fails again every 30 seconds: the log says it once, and again when it
// changes or after a pass went through.
void logFailure(const Status &status)
{
    static QString last;
    if (!status.ok() && status.message() != last) qCWarning(logScheduler).noquote() << status.message();
    last = status.message();
}

// The engine keeps what it read between passes; a new data module gets a new one.
ReminderEngine &engineFor(Tdm &module)
{
    // Keyed by the module's address, so a different Tdm replaces the engine and drops what the old
    // one had read.
    static Tdm *owner = nullptr;
    static std::unique_ptr<ReminderEngine> engine;
    if (!engine || owner != &module) {
        engine = std::make_unique<ReminderEngine>(module);
        owner = &module;
    }
    return *engine;
}

QString promptCaption()
{
    const QString caption = GetLangStr(QStringLiteral("PromptFrm"), QStringLiteral("C"));
    // Falls back to the built-in Chinese caption when the language file has no text for this key.
    return caption.isEmpty() ? QStringLiteral("日程安排提醒") : caption;
}

} // namespace

void btnHourAlarmClick()
{
    if (MainOptionChecked(QStringLiteral("mnHourSound"))) ToneSink::play(HourChimeTones());
}

void TaskTimerTimer(ReminderTick tick)
{
    const QDateTime now = Clock::now();
    if (HourChimeDue(now.time())) btnHourAlarmClick();
    // Without a data module, only the chime runs.
    if (!hasDm()) return;
    const bool start = tick == ReminderTick::StartUp;
    const ReminderTexts texts = ReminderTexts::fromLanguage();
    ReminderEngine &engine = engineFor(dm());
    if (const Status status = engine.run(start, now, texts); !status) {
        logFailure(status);
        return;
    }
    // A pass that went through resets the remembered message.
    logFailure(Status());
    if (engine.dueCount() == 0) {
        ClosePrompt();
        // On the start-up tick, the notification is left as it is.
        if (!start) notice().close();
        return;
    }
    ShowTrayAni(QStringLiteral("task"), true);
    // Hidden in the tray with the restore check not passed: the task signal stays on, but no
    // summary, notification or prompt is shown.
    if (session().HiddenInTray && !CheckRestoreFromMin(false)) {
        session().TrayTipText.clear();
        return;
    }
    session().TrayTipText = engine.trayTipText(start, texts);
    notice().show(promptCaption(), session().TrayTipText);
    // Start-up ticks notify without opening the prompt.
    if (tick == ReminderTick::Regular) ShowPrompt();
}

void installReminders()
{
    RegisterReminderPass(TaskTimerTimer);
    RegisterCommand(QStringLiteral("pmPrompt"), [] { ShowPrompt(); });
}

} // namespace tessarin
