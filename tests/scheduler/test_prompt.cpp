// The reminder ticks with the prompt window, at set moments: the start-up tick signals
// without a prompt, a regular tick raises the prompt, its postpone buttons write every
// listed item and close it, the tick before the hour strikes without a prompt, the detail
// button opens the task editor, and the prompt steps below a message box.
#include "platform/Clock.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "platform/ToneSink.h"
#include "scheduler/windows/Prompt.h"
#include "scheduler/windows/ReminderTick.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"
#include "ui/MainServices.h"

#include <QDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace tessarin;
using namespace tessarin::test;

namespace
{

// Every appointment of this suite is dated on this fixed day, and at() builds the clock moments on
// the same day, so TaskDate and Clock::set always agree.
const QDate kDay(2026, 3, 18);

// Seconds and milliseconds default to zero, so at(9, 50) is 09:50:00.000 on kDay.
QDateTime at(int h, int m, int s = 0, int ms = 0)
{
    return QDateTime(kDay, QTime(h, m, s, ms));
}

// The main window's services as the reminder module uses them.
class FakeMain : public MainServices
{
public:
    // Each showTrayAni call is recorded as its signal plus " on" or " off", so the exact sequence
    // of tray animation changes can be compared.
    QStringList trayCalls;
    // This is read only through optionChecked for "mnHourSound". Clearing it checks that no hour
    // is struck.
    bool hourSound = true;
    // This is the answer that checkRestoreFromMin gives. restoreAsked counts how often the
    // reminder asked it.
    bool restoreAllowed = true;
    int restoreAsked = 0;

    QWidget *mainWindow() override { return nullptr; }
    QWidget *openForm(const QString &) override { return nullptr; }
    bool closeAllWin() override { return true; }
    bool stopWorking() override { return true; }
    void startWorking() override {}
    bool openFormRunning() const override { return false; }
    void showProgress(const QString &, int) override {}
    QProgressBar *progressBar() override { return nullptr; }
    // Records the call instead of animating anything, in the form "task on" or "task off".
    void showTrayAni(const QString &signal, bool on) override
    {
        trayCalls << signal + (on ? QStringLiteral(" on") : QStringLiteral(" off"));
    }
    // The argument is ignored. Each call is counted and answered with restoreAllowed.
    bool checkRestoreFromMin(bool) override
    {
        ++restoreAsked;
        return restoreAllowed;
    }
    void showHelp(const QString &) override {}
    // Only "mnHourSound" can read as checked, and only while hourSound is set. Every other option
    // reads unchecked.
    bool optionChecked(const QString &name) const override { return name == u"mnHourSound" && hourSound; }
    QString weekDayName(int) const override { return {}; }
    void applyUserSettings() override {}
};

} // namespace

// init and cleanup build and tear down a fresh folder, data module, fake main window, session and
// tone sink around each test function, so no state is carried from one test function to the next.
class TestPrompt : public QObject
{
    Q_OBJECT

    StagedFolder *folder = nullptr;
    Tdm *m = nullptr;
    FakeMain main;
    // This collects every tone handed to the ToneSink between init and cleanup, in playing order.
    QList<Tone> tones;

    // Appends a today's type-1 appointment that needs a reminder 15 minutes ahead. The unit text
    // comes from GetLangStr, so it is the open language file's word for minutes. Returns the
    // TaskID that Post assigned.
    int appointment(const char *desc, const char *begin, const char *end)
    {
        TGnTbl &task = m->Task;
        if (!task.Append()) qFatal("append fails");
        const QVariantMap values{{QStringLiteral("TaskType"), 1},
                                 {QStringLiteral("TaskDate"), kDay},
                                 {QStringLiteral("TaskDesc"), QString::fromUtf8(desc)},
                                 {QStringLiteral("BegTime"), QString::fromLatin1(begin)},
                                 {QStringLiteral("EndTime"), QString::fromLatin1(end)},
                                 {QStringLiteral("RmdNeed"), true},
                                 {QStringLiteral("RmdTime"), 15},
                                 {QStringLiteral("RmdUnit"), GetLangStr(QStringLiteral("UnitMin"))}};
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            task.FieldByName(it.key()).setValue(it.value());
        if (!task.Post()) qFatal("post fails");
        return task.FieldByName(QStringLiteral("TaskID")).AsInteger();
    }

    // Returns an invalid QDateTime when no row has the id, so a comparison against a real moment
    // then fails.
    QDateTime nextReminder(int id)
    {
        if (!m->Task.Locate(QStringLiteral("TaskID"), id)) return {};
        return m->Task.FieldByName(QStringLiteral("NextRmdTime")).AsDateTime();
    }

    // Searches the current prompt by object name. Prompt() must exist when this is called.
    QPushButton *button(const char *name)
    {
        return Prompt()->findChild<QPushButton *>(QString::fromLatin1(name));
    }

private Q_SLOTS:
    // The installed services pointer stays &main. Assigning a fresh FakeMain afterwards only
    // resets its counters and flags.
    void init()
    {
        folder = new StagedFolder;
        OpenLangFile(QStringLiteral("中文(中国).ini"));
        m = new Tdm;
        m->setProgramFolder(folder->path());
        m->UserDB.DatabaseFile = folder->path() + QStringLiteral("Tom");
        QVERIFY(m->Task.OpenTable());
        setDm(m);
        InstallMainServices(&main);
        main = FakeMain();
        // Resetting the session clears TrayTipText and HiddenInTray that an earlier test function
        // left set.
        session() = Session();
        tones.clear();
        // Tones are appended to the list rather than played, so chimes can be counted.
        ToneSink::setSink([this](const QList<Tone> &played) { tones += played; });
    }

    // Tears down in roughly the reverse order of init. Clock::reset lets later code see the real
    // time again.
    void cleanup()
    {
        if (Prompt()) delete Prompt();
        ClearRegistrations();
        ToneSink::setSink({});
        InstallMainServices(nullptr);
        setDm(nullptr);
        m->Task.Close();
        delete m;
        delete folder;
        Clock::reset();
    }

    // At 09:50 both the 10:00 and the 09:55 appointments are inside their 15-minute leads (from
    // 09:45 and 09:40). The 15:00 one opens only at 14:45, so the start-up tick counts three for
    // the day while the prompt shows two.
    void regularTickPromptsAndPostponesAll()
    {
        const int first = appointment("部门例会", "10:00", "11:00");
        const int second = appointment("见客户", "09:55", "10:30");
        appointment("下午的会", "15:00", "16:00");

        Clock::set(at(9, 50));
        TaskTimerTimer(ReminderTick::StartUp);
        // The start-up tick signals the tray and writes the day's summary but raises no prompt.
        QCOMPARE(Prompt(), nullptr);
        QCOMPARE(main.trayCalls, QStringList{"task on"});
        QVERIFY(session().TrayTipText.startsWith(QStringLiteral("今天有 3 项日程\n")));

        Clock::set(at(9, 50, 30));
        TaskTimerTimer(ReminderTick::Regular);
        QVERIFY(Prompt());
        QVERIFY(Prompt()->isVisible());
        QVERIFY(Prompt()->topmost());
        QCOMPARE(Prompt()->TaskGrid->model()->rowCount(), 2);
        QCOMPARE(Prompt()->TaskGrid->model()->headerData(3, Qt::Horizontal).toString(),
                 QStringLiteral("内容"));
        // The tray text lists the due items by begin time, so 09:55 comes before 10:00.
        QCOMPARE(session().TrayTipText,
                 QStringLiteral("当前有 2 项日程\n========\n09:55 见客户\n10:00 部门例会"));
        QVERIFY2(!button("btnTaskDetail")->isEnabled(), "no task editor is built into this program");

        // A later tick refreshes the same window.
        TPromptFrm *shown = Prompt();
        // The column width is taken from the first tick, so the refresh can be seen to keep it.
        const int width = shown->TaskGrid->columnWidth(0);
        QVERIFY(width >= 21);
        TaskTimerTimer(ReminderTick::Regular);
        QCOMPARE(Prompt(), shown);
        QCOMPARE(Prompt()->TaskGrid->columnWidth(0), width);

        // Postponing by five minutes from 09:50:30 writes 09:55:30 into both listed rows, then
        // closes the prompt and stops the tray animation.
        QTest::mouseClick(button("btn5Min"), Qt::LeftButton);
        QCOMPARE(nextReminder(first), at(9, 55, 30));
        QCOMPARE(nextReminder(second), at(9, 55, 30));
        QCOMPARE(Prompt(), nullptr);
        QCOMPARE(main.trayCalls.last(), QStringLiteral("task off"));
        // The prompt fades out before it is freed, so its deletion is awaited through a guarded
        // pointer.
        QPointer<TPromptFrm> closing(shown);
        QTRY_VERIFY(!closing); // faded out and freed

        // One millisecond-exact second before the postponement ends nothing is due. At 09:55:30
        // both rows return.
        Clock::set(at(9, 55, 29));
        TaskTimerTimer(ReminderTick::Regular);
        QCOMPARE(Prompt(), nullptr);
        Clock::set(at(9, 55, 30));
        TaskTimerTimer(ReminderTick::Regular);
        QVERIFY(Prompt());
        QCOMPARE(Prompt()->TaskGrid->model()->rowCount(), 2);

        // Nothing due any more: the prompt goes by itself.
        Clock::set(at(11, 0, 1));
        TaskTimerTimer(ReminderTick::Regular);
        QCOMPARE(Prompt(), nullptr);
    }

    // 12:59:50.400 is under 10 s before the hour. The chime is 15 tones, the first lasting 800 ms.
    // The 13:00 appointment is already inside its lead from 12:45, so the tray still signals.
    void tickBeforeTheHourStrikesWithoutPrompt()
    {
        appointment("整点的会", "13:00", "14:00");
        Clock::set(at(12, 59, 50, 400));
        TaskTimerTimer(ReminderTick::BeforeHour);
        QCOMPARE(tones.size(), 15);
        QCOMPARE(tones.first(), (Tone{175, 800}));
        QCOMPARE(Prompt(), nullptr);
        QCOMPARE(main.trayCalls, QStringList{"task on"});

        // The next regular tick prompts; without the option no hour is struck.
        main.hourSound = false;
        tones.clear();
        // This moment is also inside the chime window, yet no tone plays once the hour-sound
        // option is off.
        Clock::set(at(12, 59, 59, 900));
        TaskTimerTimer(ReminderTick::Regular);
        QVERIFY(Prompt());
        QCOMPARE(tones, QList<Tone>());
    }

    // While hidden in the tray the program asks to restore first. A refusal leaves no prompt and
    // no tray text, and the next tick asks again.
    void hiddenProgramAsksForThePassword()
    {
        appointment("开会", "10:00", "11:00");
        session().HiddenInTray = true;
        main.restoreAllowed = false;
        Clock::set(at(10, 0));
        TaskTimerTimer(ReminderTick::Regular);
        QCOMPARE(main.restoreAsked, 1);
        QCOMPARE(Prompt(), nullptr);
        QCOMPARE(session().TrayTipText, QString());
        main.restoreAllowed = true;
        TaskTimerTimer(ReminderTick::Regular);
        QVERIFY(Prompt());
        QVERIFY(!session().TrayTipText.isEmpty());
    }

    // The registered editor is a dialog whose zero-delay timer fires once its modal loop runs. It
    // records the Task row's description and whether the prompt was topmost, then accepts.
    void detailOpensTheEditor()
    {
        appointment("部门例会", "10:00", "11:00");
        const int second = appointment("见客户", "09:55", "10:30");
        QString editedDesc;
        bool topmostWhileEditing = true;
        RegisterForm(QStringLiteral("TTaskItemFrm"), [&] {
            auto *editor = new QDialog;
            QTimer::singleShot(0, editor, [&, editor] {
                editedDesc = m->Task.FieldByName(QStringLiteral("TaskDesc")).AsString();
                topmostWhileEditing = Prompt()->topmost();
                editor->accept();
            });
            return editor;
        });
        Clock::set(at(10, 0));
        TaskTimerTimer(ReminderTick::Regular);
        QVERIFY(button("btnTaskDetail")->isEnabled());
        // The grid is ordered by begin time, so row 0 is the 09:55 appointment, and the detail
        // button must position Task on it.
        Prompt()->TaskGrid->selectRow(0); // by begin time: 见客户 first
        QTest::mouseClick(button("btnTaskDetail"), Qt::LeftButton);
        QCOMPARE(editedDesc, QStringLiteral("见客户"));
        QCOMPARE(m->Task.FieldByName(QStringLiteral("TaskID")).AsInteger(), second);
        QVERIFY2(!topmostWhileEditing, "the editor is never hidden behind the prompt");
        QVERIFY(Prompt()->topmost());
        QVERIFY(Prompt()->Timer1->isActive());
    }

    // Timer1Timer is called directly instead of waiting for the timer. A visible modal dialog
    // makes the prompt give up topmost without hiding, and topmost comes back once the dialog is
    // hidden.
    void neverHidesAMessageBox()
    {
        appointment("开会", "10:00", "11:00");
        Clock::set(at(10, 0));
        TaskTimerTimer(ReminderTick::Regular);
        QDialog box;
        box.setModal(true);
        box.show();
        Prompt()->Timer1Timer();
        QVERIFY(!Prompt()->topmost());
        QVERIFY(Prompt()->isVisible());
        box.hide();
        Prompt()->Timer1Timer();
        QVERIFY(Prompt()->topmost());
        QVERIFY(Prompt()->isVisible());
        // A close is never refused: the program's end closes every window and stops at
        // one that refuses.
        QVERIFY(Prompt()->close());
    }
};

// QTEST_MAIN is used because the prompt and the editor need a widget application.
QTEST_MAIN(TestPrompt)
#include "test_prompt.moc"
