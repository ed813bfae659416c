// The task editor, its recurrence editor and the contact picker on a staged user archive:
// what opening writes, the percent arrows, the refusals of OK, Cancel and Delete, counts
// read back from stored descriptions, the weekly description written exactly, contacts
// added once, and every rule built in the recurrence editor occurring on the days it names.
#include "platform/Clock.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "scheduler/Tasking.h"
#include "scheduler/windows/TaskContact.h"
#include "scheduler/windows/TaskCycl.h"
#include "scheduler/windows/TaskItem.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"
#include "ui/Messages.h"
#include "ui/Translate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

using namespace tessarin;
using namespace tessarin::test;

namespace
{

// Tests the task editor, the recurrence editor and the contact picker by driving their widgets
// over the Task table and reading the stored fields back. Before each test, init builds a new
// staged folder, Chinese language file, session, data module and opened Task table, fixes the
// clock at 9:00 on kDay, and routes every message box through a hook. Each test appends a row with
// addTask, opens an editor over m->Task, clicks or sets widgets, then compares field values and
// the recorded box texts. kDay is both the task date and the clock date, so default times, finish
// dates and recurrence captions all derive from it.
const QDate kDay(2026, 3, 18); // a Wednesday

// Converts the UTF-8 literals used for Chinese descriptions and expected texts.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

// folder and m are created in init and deleted in cleanup, so no table state carries over between
// tests.
class TestTaskEditor : public QObject
{
    Q_OBJECT

    StagedFolder *folder = nullptr;
    // Also registered with setDm, so the editors under test reach the same tables.
    Tdm *m = nullptr;
    // Trimmed text of every message box shown, in order, as recorded by the hook.
    QStringList messages;
    // The hook answers Ok while this is true and Cancel otherwise; init resets it to true.
    bool answerOk = true;

    // Reads the named field of the Task table's current row.
    TField field(const char *name) { return m->Task.FieldByName(QLatin1String(name)); }

    // A posted row with the given values; the table's current row afterwards.
    int addTask(const QVariantMap &values)
    {
        // qFatal rather than QVERIFY because QVERIFY can only return from a void function, and
        // this helper returns the row's id.
        if (!m->Task.Append()) qFatal("append fails");
        // TaskDate is set before the caller's values, so a caller could override it.
        field("TaskDate").setValue(kDay);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            m->Task.FieldByName(it.key()).setValue(it.value());
        if (!m->Task.Post()) qFatal("post fails");
        // The id is read back after Post, which leaves the posted row current.
        return field("TaskID").AsInteger();
    }

    // The recurrence editor over the current row, as the task editor opens it.
    std::unique_ptr<TTaskCycFrm> cycleEditor(const QDate &anchor = kDay)
    {
        // The anchor date feeds the day captions, e.g. "on the 18 day" for kDay.
        auto cycle = std::make_unique<TTaskCycFrm>(m->Task, anchor);
        ApplyLanguage(cycle.get());
        cycle->fillDetailCaptions();
        return cycle;
    }

private Q_SLOTS:
    void init()
    {
        // A new staged folder for each test, so every test starts from an empty archive.
        folder = new StagedFolder;
        OpenLangFile(QStringLiteral("中文(中国).ini"));
        // A new session drops any language change a previous test made, such as the switch to
        // English.
        session() = Session();
        session().LangName = QStringLiteral("中文(中国)");
        m = new Tdm;
        m->setProgramFolder(folder->path());
        // The user archive lives in the staged folder, so nothing outside it is touched.
        m->UserDB.DatabaseFile = folder->path() + QStringLiteral("Tom");
        QVERIFY(m->Task.OpenTable());
        setDm(m);
        // With the clock at 09:00, opening the editor yields 09:15 and 09:30, and finishing a task
        // stamps 09:00.
        Clock::set(QDateTime(kDay, QTime(9, 0)));
        messages.clear();
        answerOk = true;
        // No box is actually shown; the hook records its text and returns Ok or Cancel at once.
        setMessageBoxHook([this](QMessageBox &box) {
            messages << box.text().trimmed();
            return int(answerOk ? QMessageBox::Ok : QMessageBox::Cancel);
        });
    }

    void cleanup()
    {
        // The hook captures this, so it is removed before the fixture is torn down.
        setMessageBoxHook({});
        setDm(nullptr);
        delete m;
        delete folder;
        Clock::reset();
    }

    // Merely opening the editor writes both times into the row; nothing is clicked before they are
    // read.
    void openingWritesTheTimesAtOnce()
    {
        addTask({{"TaskType", 1}, {"TaskDesc", text("开会")}});
        TTaskItemFrm editor(m->Task);
        QVERIFY(TaskItemOpen());
        QCOMPARE(field("BegTime").AsString(), QStringLiteral("09:15"));
        QCOMPARE(field("EndTime").AsString(), QStringLiteral("09:30"));
        QVERIFY(editor.BegTime->isVisibleTo(&editor));
        // Only appointments keep times on screen.
        editor.TaskType->button(3)->click();
        // The click is stored in the field at once, without OK.
        QCOMPARE(field("TaskType").AsInteger(), 3);
        QVERIFY(!editor.BegTime->isVisibleTo(&editor));
    }

    // 90 up gives 100 rather than 115, and 50 up gives 75, so each arrow step is 25 and results
    // stay within 0..100.
    void percentArrowsClamp_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("result");
        QTest::newRow("90 up") << 90 << 1 << 100;
        QTest::newRow("10 down") << 10 << -1 << 0;
        QTest::newRow("50 up") << 50 << 1 << 75;
    }
    void percentArrowsClamp()
    {
        QFETCH(int, start);
        QFETCH(int, steps);
        QFETCH(int, result);
        addTask({{"TaskType", 3}, {"TaskDesc", text("报告")}, {"PrgRate", start}});
        TTaskItemFrm editor(m->Task);
        // Each arrow step is stored in PrgRate immediately.
        editor.PrgRate->stepBy(steps);
        QCOMPARE(field("PrgRate").AsInteger(), result);
    }

    void okRefusesAndSaves()
    {
        addTask({{"TaskType", 1}});
        TTaskItemFrm editor(m->Task);
        editor.btnOk->click();
        // An empty description refuses OK with exactly one message and leaves the dialog
        // unaccepted.
        QCOMPARE(messages, QStringList{GetLangStr(QStringLiteral("InputItemDesc"))});
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        // The row stays in Edit, so the user can still correct it.
        QVERIFY(m->Task.State() == DataSetState::Edit);

        editor.TaskDesc->setPlainText(text("部门例会"));
        editor.TaskStatus->setCurrentIndex(2); // finished: the after-completion rules count from now
        editor.btnOk->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(field("TaskDesc").AsString(), text("部门例会"));
        QCOMPARE(field("Status").AsString(), text("已完成"));
        // The finish date is the clock's current time.
        QCOMPARE(field("finishDate").AsDateTime(), QDateTime(kDay, QTime(9, 0)));
        // A successful OK posts the row, leaving Browse.
        QVERIFY(m->Task.State() == DataSetState::Browse);
    }

    void cancelDropsTheNewRowAndDeleteAsks()
    {
        const int kept = addTask({{"TaskType", 3}, {"TaskDesc", text("留下")}});
        // A second, unposted row, which Cancel should discard.
        QVERIFY(m->Task.Append());
        {
            // The editor is scoped so it is destroyed before the record count is checked.
            TTaskItemFrm editor(m->Task);
            editor.TaskDesc->setPlainText(text("不要了"));
            editor.btnCancel->click();
        }
        // Only the posted row survives the Cancel.
        QCOMPARE(m->Task.RecordCount(), 1);

        QVERIFY(m->Task.Locate(QStringLiteral("TaskID"), kept));
        // The first delete confirmation is answered Cancel, so the row must stay.
        answerOk = false;
        {
            TTaskItemFrm editor(m->Task);
            editor.btnDelTask->click();
            // The only message is the confirmation itself.
            QCOMPARE(messages.size(), 1);
            QCOMPARE(m->Task.RecordCount(), 1);
            answerOk = true;
            editor.btnDelTask->click();
            // The confirmed delete also closes the dialog as accepted.
            QCOMPARE(editor.result(), int(QDialog::Accepted));
        }
        QCOMPARE(m->Task.RecordCount(), 0);
    }

    void countsLoadFromStoredDescriptions_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("stored");
        // CycType 1 reads the count into the every field and 2 into the after field; "unreadable"
        // has no number, so the expected count is 1.
        QTest::addColumn<int>("count");
        QTest::newRow("monthly 12") << "3" << 1 << text("每12月(该月第 18 日)") << 12;
        QTest::newRow("daily 3") << "1" << 1 << text("每3日") << 3;
        QTest::newRow("weekly 2") << "2" << 1 << text("每2周(一;五;)") << 2;
        QTest::newRow("after 4 weeks") << "2" << 2 << text("完成后4周重新开始") << 4;
        QTest::newRow("unreadable") << "3" << 1 << text("每x月(") << 1;
    }
    void countsLoadFromStoredDescriptions()
    {
        QFETCH(QString, unit);
        QFETCH(int, type);
        QFETCH(QString, stored);
        QFETCH(int, count);
        addTask({{"TaskType", 3},
                 {"TaskDesc", text("例行")},
                 {"CycNeed", true},
                 {"CycUnit", unit},
                 {"CycType", type},
                 {"CycNums", stored}});
        const auto cycle = cycleEditor();
        // Pages are indexed by unit minus one, e.g. unit "3" uses pages[2].
        const TTaskCycFrm::Page &page = cycle->pages[unit.toInt() - 1];
        QCOMPARE((type == 1 ? page.everyNum : page.afterNum)->value(), count);
        QVERIFY((type == 1 ? page.everyNum : page.afterNum)->isEnabled());
        // Only the spin box matching the stored type is enabled.
        QVERIFY(!(type == 1 ? page.afterNum : page.everyNum)->isEnabled());
    }

    void weeklyDescriptionIsExact()
    {
        addTask({{"TaskType", 3}, {"TaskDesc", text("锻炼")}, {"CycNeed", true}});
        const auto cycle = cycleEditor();
        cycle->cycUnit->button(2)->click();
        cycle->pages[1].cycType->button(1)->click();
        // Clears every weekday box, so only the three checked below count.
        cycle->btnWeekNone->click();
        // cbWeek[0] is Monday, so k = 1, 3, 5 names Monday, Wednesday and Friday.
        for (int k : {1, 3, 5})
            cycle->cbWeek[k - 1]->setChecked(true);
        cycle->pages[1].everyNum->setValue(2);
        QCOMPARE(field("CycUnit").AsString(), QStringLiteral("2"));
        QCOMPARE(field("CycType").AsInteger(), 1);
        // Each change rewrites CycNums at once, days in box order, with the count 2 at the front.
        QCOMPARE(field("CycNums").AsString(), text("每2周(一;三;五;)"));
    }

    void okNeedsModeAndEnd()
    {
        addTask({{"TaskType", 3}, {"TaskDesc", text("锻炼")}, {"CycNeed", true}});
        const auto cycle = cycleEditor();
        // With no mode chosen, OK shows CycSetMode and the dialog stays open.
        cycle->btnOk->click();
        cycle->pages[0].cycType->button(1)->click();
        // With a mode but no end, OK shows CycSetEnd instead.
        cycle->btnOk->click();
        QCOMPARE(messages, QStringList({GetLangStr(QStringLiteral("CycSetMode")),
                                        GetLangStr(QStringLiteral("CycSetEnd"))}));
        cycle->RngEndType->button(1)->click();
        cycle->btnOk->click();
        QCOMPARE(cycle->result(), int(QDialog::Accepted));
        // The daily count was never changed, so the description uses its default of 1.
        QCOMPARE(field("CycNums").AsString(), text("每1日"));
    }

    void cancelRestoresTheRule()
    {
        addTask({{"TaskType", 3},
                 {"TaskDesc", text("例行")},
                 {"CycNeed", true},
                 {"CycUnit", "1"},
                 {"CycType", 1},
                 {"CycNums", text("每3日")}});
        // The description is changed before the recurrence editor opens, so Cancel must keep it.
        QVERIFY(m->Task.Edit());
        field("TaskDesc").setValue(text("改过的"));
        const auto cycle = cycleEditor();
        cycle->cycUnit->button(3)->click();
        // Switching unit rewrites the stored rule immediately.
        QVERIFY(field("CycNums").AsString().startsWith(text("每1月(")));
        cycle->btnCancel->click();
        // Cancel puts back the rule fields as they were when the editor opened.
        QCOMPARE(field("CycNums").AsString(), text("每3日"));
        QCOMPARE(field("CycUnit").AsString(), QStringLiteral("1"));
        QCOMPARE(field("TaskDesc").AsString(), text("改过的")); // the task editor's change stays
    }

    // Every form the recurrence editor builds is read by the occurrence test as meaning the
    // days it names.
    void builtRulesOccurOnTheirDays_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("choice"); // weekday bits for weeks, day choice for months and years
        QTest::addColumn<QList<QDate>>("occurs");
        QTest::addColumn<QList<QDate>>("absent");
        const QDate d = kDay;
        QTest::newRow("every 3 days") << 1 << 3 << 0 << QList<QDate>{d, d.addDays(3), d.addDays(30)}
                                      << QList<QDate>{d.addDays(1), d.addDays(4)};
        // 0b10001 sets bits 0 and 4, Monday and Friday; the 16th and 20th fall in the anchor week,
        // the 30th two weeks on, the 23rd and 27th in the skipped week, and the 18th is a
        // Wednesday.
        QTest::newRow("Mon+Fri every 2 weeks")
            << 2 << 2 << 0b10001 << QList<QDate>{QDate(2026, 3, 16), QDate(2026, 3, 20), QDate(2026, 3, 30)}
            << QList<QDate>{QDate(2026, 3, 23), QDate(2026, 3, 27), QDate(2026, 3, 18)};
        // Same day means the 18th each month, so the 17th is absent.
        QTest::newRow("monthly same day")
            << 3 << 1 << 0 << QList<QDate>{QDate(2026, 4, 18), QDate(2026, 7, 18)}
            << QList<QDate>{QDate(2026, 4, 17)};
        QTest::newRow("every 2 months lunar") << 3 << 2 << 2 << QList<QDate>{QDate(2026, 5, 16)}
                                              << QList<QDate>{QDate(2026, 4, 17), QDate(2026, 5, 18)};
        QTest::newRow("yearly same day")
            << 4 << 1 << 0 << QList<QDate>{QDate(2027, 3, 18)} << QList<QDate>{QDate(2027, 3, 19)};
        QTest::newRow("yearly lunar")
            << 4 << 1 << 2 << QList<QDate>{QDate(2027, 3, 7)} << QList<QDate>{QDate(2027, 3, 18)};
    }
    // Each row is built only by clicks, then checked through Tasking, which reads the stored
    // description.
    void builtRulesOccurOnTheirDays()
    {
        QFETCH(int, unit);
        QFETCH(int, count);
        QFETCH(int, choice);
        QFETCH(QList<QDate>, occurs);
        QFETCH(QList<QDate>, absent);
        const int id = addTask({{"TaskType", 3}, {"TaskDesc", text("例行")}, {"CycNeed", true}});
        {
            const auto cycle = cycleEditor();
            cycle->cycUnit->button(unit)->click();
            const TTaskCycFrm::Page &page = cycle->pages[unit - 1];
            page.cycType->button(1)->click();
            page.everyNum->setValue(count);
            if (unit == 2)
                for (int k = 0; k < 7; ++k)
                    cycle->cbWeek[k]->setChecked(choice & (1 << k));
            // Months and years take a day choice from their own button group, by the button id in
            // choice.
            if (unit >= 3) (unit == 3 ? cycle->MonDay : cycle->YearDay)->button(choice)->click();
            cycle->RngEndType->button(1)->click();
            // OK must accept, which requires both a mode and an end type, set just above.
            cycle->btnOk->click();
            QCOMPARE(cycle->result(), int(QDialog::Accepted));
        }
        // The same language texts the editor wrote with are used to read the descriptions back.
        const RecurrenceTexts texts = RecurrenceTexts::fromLanguage();
        for (const QDate &day : occurs)
            QVERIFY2(Tasking(m->Task, id, day, texts),
                     qPrintable(field("CycNums").AsString() + u' ' + day.toString(Qt::ISODate)));
        for (const QDate &day : absent)
            QVERIFY2(!Tasking(m->Task, id, day, texts),
                     qPrintable(field("CycNums").AsString() + u' ' + day.toString(Qt::ISODate)));
    }

    void lunarChoicesOnlyInChinese()
    {
        // The language is switched before the editor is built, since the captions are read at
        // construction.
        OpenLangFile(QStringLiteral("English.ini"));
        session().LangName = QStringLiteral("English");
        addTask({{"TaskType", 3}, {"TaskDesc", QStringLiteral("x")}, {"CycNeed", true}});
        const auto cycle = cycleEditor();
        QVERIFY(cycle->MonDay3->isHidden());
        QVERIFY(cycle->YearDay3->isHidden());
        // The caption takes the anchor's day of month, 18.
        QCOMPARE(cycle->MonDay1->text(), QStringLiteral("on the 18 day"));
    }

    void contactsAreAddedOnce()
    {
        TGnTbl &book = m->AddrBook;
        // The address book gets only the two fields the picker reads.
        book.FieldDefinitions = {strField(QStringLiteral("name"), 16),
                                 strField(QStringLiteral("relate"), 10)};
        QVERIFY(book.OpenTable());
        for (const char *name : {"张三", "张三丰", "李四"}) {
            QVERIFY(book.Append());
            book.FieldByName(QStringLiteral("name")).setValue(text(name));
            // Names starting with 张 share one group, so two groups cover three contacts.
            book.FieldByName(QStringLiteral("relate"))
                .setValue(text(name).startsWith(text("张")) ? text("同事") : text("朋友"));
            QVERIFY(book.Post());
        }
        addTask({{"TaskType", 1}, {"TaskDesc", text("开会")}, {"TaskContacters", text("张三丰;")}});
        TTaskItemFrm editor(m->Task);
        // The picker finds the task and book through the module set by setDm.
        TTaskContactFrm picker;
        QCOMPARE(picker.ContactList->count(), 3);
        QCOMPARE(picker.AddrGrp->count(), 2);
        // "张三" is part of "张三丰;" and so counts as present.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(picker.ContactList->item(i)->checkState() == Qt::Checked,
                     picker.ContactList->item(i)->text() != text("李四"));
        picker.btnSetAll->click();
        // OK appends only names not yet present: 张三 is skipped as part of "张三丰;", so only 李四 is
        // added.
        picker.btnOkClick();
        QCOMPARE(field("TaskContacters").AsString(), text("张三丰;李四;"));

        // value(0) yields null if no group matches, leaving no item selected.
        picker.AddrGrp->setCurrentItem(picker.AddrGrp->findItems(text("同事"), Qt::MatchExactly).value(0));
        // Clicking a group narrows the list to the contacts in it.
        picker.AddrGrpClick();
        QCOMPARE(picker.ContactList->count(), 2); // the group of 张三 and 张三丰
    }
};

// Generates main, which runs each slot with init before it and cleanup after it.
QTEST_MAIN(TestTaskEditor)
#include "test_taskeditor.moc"
