// The reminder pass over a Task table at set moments: the reminder window of an
// appointment, postponements and their lifting at start-up, the start-up list of the day
// with its anniversaries, what is never listed, the summary text and the hour chime.
#include "LanguageTexts.h"
#include "scheduler/ReminderEngine.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace tessarin;
using namespace tessarin::test;

namespace
{

// March 18, 2026 is the day that every row and moment defaults to.
const QDate kDay(2026, 3, 18); // a Wednesday

// Parses "HH:mm:ss" on kDay. A string in any other form gives an invalid time.
QDateTime at(const char *time)
{
    return QDateTime(kDay, QTime::fromString(QString::fromLatin1(time), QStringLiteral("HH:mm:ss")));
}

// Reads the shipped language file the way the program does, so unit words and the finished status
// match what the reminder pass compares against.
ReminderTexts textsOf(const QString &language)
{
    const LangFile file = shippedLanguageFile(language);
    return ReminderTexts::fromLookup(
        [&file](const QString &section, const QString &key) { return file.text(section, key); });
}

// A data module over a fresh folder with Task open and empty.
struct Reminders {
    StagedFolder folder{false};
    Tdm m;
    // These default to Chinese. englishTexts swaps them before adding rows so that RmdUnit
    // matches.
    ReminderTexts texts = textsOf(Chinese);
    // The engine is declared after m, so the data module it refers to is already constructed.
    ReminderEngine engine{m};

    // The program folder and database file must be set before Task is opened on them.
    Reminders()
    {
        m.setProgramFolder(folder.path());
        m.UserDB.DatabaseFile = folder.path() + QStringLiteral("Tom");
        if (!m.Task.OpenTable()) qFatal("Task does not open");
    }

    // TaskDate is preset to kDay before the given values, so a TaskDate in values overrides it.
    // Any field that refuses its value ends the run.
    int add(const QVariantMap &values)
    {
        if (!m.Task.Append()) qFatal("append fails");
        m.Task.FieldByName(QStringLiteral("TaskDate")).setValue(kDay);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (!m.Task.FieldByName(it.key()).setValue(it.value()))
                qFatal("%s refuses its value", qPrintable(it.key()));
        }
        if (!m.Task.Post()) qFatal("post fails");
        return m.Task.FieldByName(QStringLiteral("TaskID")).AsInteger();
    }

    // An appointment of today with a lead in minutes.
    int appointment(const char *desc, const char *begin, const char *end, int leadMinutes = 15)
    {
        // The unit word comes from texts.unitMin, so rows written after swapping texts carry that
        // language's word.
        return add({{QStringLiteral("TaskType"), 1},
                    {QStringLiteral("TaskDesc"), QString::fromUtf8(desc)},
                    {QStringLiteral("BegTime"), QString::fromLatin1(begin)},
                    {QStringLiteral("EndTime"), QString::fromLatin1(end)},
                    {QStringLiteral("RmdNeed"), true},
                    {QStringLiteral("RmdTime"), leadMinutes},
                    {QStringLiteral("RmdUnit"), texts.unitMin}});
    }

    // TaskDesc of the rows listed after a pass at `now`, in TaskWatch's order.
    QStringList listed(bool start, const QDateTime &now)
    {
        // A pass fills TaskWatch with the rows to list. A failed pass ends the whole run with its
        // message.
        const Status status = engine.run(start, now, texts);
        if (!status) qFatal("pass fails: %s", qPrintable(status.message()));
        QStringList descs;
        TQuery &watch = m.TaskWatch;
        for (watch.First(); !watch.Eof(); watch.Next())
            descs.append(watch.FieldByName(QStringLiteral("TaskDesc")).AsString());
        return descs;
    }

    // Writing NextRmdTime is how a postponement is stored. Any failing step ends the run.
    void postpone(int id, const QDateTime &until)
    {
        if (!m.Task.Locate(QStringLiteral("TaskID"), id) || !m.Task.Edit() ||
            !m.Task.FieldByName(QStringLiteral("NextRmdTime")).setValue(until) || !m.Task.Post())
            qFatal("postponing fails");
    }
};

// Converts UTF-8 literals into a QStringList. texts({}) gives an empty list.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

} // namespace

class TestReminder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // With begin 10:00 and a 15-minute lead the window runs from 09:45:00 through 11:00:00
    // inclusive. A 2-hour lead opens at 08:00. A 1-day lead is not due at 09:59:59 but is due at
    // 10:00:00. A lead reaching before midnight starts at 00:00. A missing or unreadable begin or
    // end time is never due.
    void reminderWindow_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("lead");
        QTest::addColumn<QString>("unit"); // "min", "hour" or "day"
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("due");
        QTest::newRow("before the lead") << "10:00"
                                         << "11:00" << 15 << "min"
                                         << "09:44:59" << false;
        QTest::newRow("lead begins") << "10:00"
                                     << "11:00" << 15 << "min"
                                     << "09:45:00" << true;
        QTest::newRow("at the end") << "10:00"
                                    << "11:00" << 15 << "min"
                                    << "11:00:00" << true;
        QTest::newRow("after the end") << "10:00"
                                       << "11:00" << 15 << "min"
                                       << "11:00:01" << false;
        QTest::newRow("lead in hours") << "10:00"
                                       << "11:00" << 2 << "hour"
                                       << "08:00:00" << true;
        QTest::newRow("days keep the time") << "10:00"
                                            << "11:00" << 1 << "day"
                                            << "09:59:59" << false;
        QTest::newRow("days reach the time") << "10:00"
                                             << "11:00" << 1 << "day"
                                             << "10:00:00" << true;
        QTest::newRow("past midnight: from 00:00") << "00:30"
                                                   << "01:00" << 2 << "hour"
                                                   << "00:00:00" << true;
        QTest::newRow("no begin time") << ""
                                       << "11:00" << 15 << "min"
                                       << "10:30:00" << false;
        QTest::newRow("begin not a time") << "ten"
                                          << "11:00" << 15 << "min"
                                          << "10:30:00" << false;
        QTest::newRow("no end time") << "10:00"
                                     << "" << 15 << "min"
                                     << "10:30:00" << false;
        QTest::newRow("end not a time") << "10:00"
                                        << "25:00" << 15 << "min"
                                        << "10:30:00" << false;
    }
    void reminderWindow()
    {
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(int, lead);
        QFETCH(QString, unit);
        QFETCH(QString, now);
        QFETCH(bool, due);
        Reminders r;
        // There is no day unit in ReminderTexts, so the day row stores the Chinese word directly.
        const QString unitText = unit == u"min"    ? r.texts.unitMin
                                 : unit == u"hour" ? r.texts.unitHour
                                                   : QStringLiteral("天");
        r.add({{QStringLiteral("TaskType"), 1},
               {QStringLiteral("TaskDesc"), QStringLiteral("开会")},
               {QStringLiteral("BegTime"), begin},
               {QStringLiteral("EndTime"), end},
               {QStringLiteral("RmdNeed"), true},
               {QStringLiteral("RmdTime"), lead},
               {QStringLiteral("RmdUnit"), unitText}});
        QCOMPARE(r.listed(false, at(qPrintable(now))), due ? texts({"开会"}) : QStringList());
    }

    // Traced: due at 09:50. Postponed to 09:55 it stays hidden until 09:55:00. Postponed to
    // tomorrow it stays hidden, until the start-up pass at 09:57:00 lists it and moves NextRmdTime
    // to 09:57:30, from which regular ticks list it again.
    void postponementsAndRestart()
    {
        Reminders r;
        const int id = r.appointment("开会", "10:00", "11:00");
        QCOMPARE(r.listed(false, at("09:50:00")), texts({"开会"}));
        r.postpone(id, at("09:55:00"));
        QCOMPARE(r.listed(false, at("09:50:30")), QStringList());
        QCOMPARE(r.listed(false, at("09:54:59")), QStringList());
        QCOMPARE(r.listed(false, at("09:55:00")), texts({"开会"}));
        // "Not again today", then a restart: the start-up tick lifts it to now + 30 s.
        r.postpone(id, at("09:56:00").addDays(1));
        QCOMPARE(r.listed(false, at("09:56:00")), QStringList());
        QCOMPARE(r.listed(true, at("09:57:00")), texts({"开会"}));
        QCOMPARE(r.m.Task.FieldByName(QStringLiteral("NextRmdTime")).AsDateTime(), at("09:57:30"));
        QCOMPARE(r.listed(false, at("09:57:29")), QStringList());
        QCOMPARE(r.listed(false, at("09:57:30")), texts({"开会"}));
    }

    // The start-up pass lists the 15:00 appointment regardless of its lead, today's unfinished
    // to-do and the birthday card whose month and day match kDay. It skips the finished to-do, the
    // one with an empty description and yesterday's.
    void startUpListsTheDay()
    {
        Reminders r;
        r.appointment("开会", "15:00", "16:00");
        r.add({{QStringLiteral("TaskType"), 3}, {QStringLiteral("TaskDesc"), QStringLiteral("交报告")}});
        r.add({{QStringLiteral("TaskType"), 3},
               {QStringLiteral("TaskDesc"), QStringLiteral("已交")},
               {QStringLiteral("Status"), r.texts.haveFinished}});
        r.add({{QStringLiteral("TaskType"), 3}, {QStringLiteral("TaskDesc"), QString()}});
        r.add({{QStringLiteral("TaskType"), 3},
               {QStringLiteral("TaskDesc"), QStringLiteral("昨天的事")},
               {QStringLiteral("TaskDate"), kDay.addDays(-1)}});
        // Field definitions must be set before OpenTable. The card's MemoDay stays empty.
        TGnTbl &book = r.m.AddrBook;
        book.FieldDefinitions = {strField(QStringLiteral("name"), 16),
                                 field(QStringLiteral("Birthday"), FieldKind::Date),
                                 field(QStringLiteral("MemoDay"), FieldKind::Date)};
        QVERIFY(book.OpenTable());
        QVERIFY(book.Append());
        book.FieldByName(QStringLiteral("name")).setValue(QStringLiteral("张三"));
        book.FieldByName(QStringLiteral("Birthday")).setValue(QDate(1990, 3, 18));
        QVERIFY(book.Post());
        QVERIFY(book.SaveTable());
        // The row count is taken before the pass, so the temporary anniversary row can be shown to
        // be removed afterwards.
        const int rows = r.m.Task.RecordCount();

        QCOMPARE(r.listed(true, at("08:00:00")), texts({"开会", "交报告", "张三*生日"}));
        // The start-up summary opens with "今天有" and a regular one with "当前有". Appointments carry
        // their begin time, other rows only their text.
        QCOMPARE(r.engine.trayTipText(true, r.texts),
                 QStringLiteral("今天有 3 项日程\n========\n15:00 开会\n交报告\n张三*生日"));
        // The anniversary row is gone from Task again; a regular tick lists nothing yet.
        QCOMPARE(r.m.Task.RecordCount(), rows);
        // At 08:00:30 the 15:00 appointment is far outside its lead (from 14:45), and regular
        // ticks list only appointments.
        QCOMPARE(r.listed(false, at("08:00:30")), QStringList());
        QCOMPARE(r.listed(false, at("14:45:00")), texts({"开会"}));
        QCOMPARE(r.engine.trayTipText(false, r.texts),
                 QStringLiteral("当前有 1 项日程\n========\n15:00 开会"));
    }

    // Cards kept in the lunar calendar are reminded on their lunar day: Mid-Autumn
    // (八月十五, the birthday 1990-10-03) falls on 2026-09-25, 2027-09-15 and 2028-10-03; a
    // memorial day of 闰二月初一 (2004-03-21) on 二月初一 in years without that leap month.
    void lunarAnniversariesAreReminded_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("2026") << QDate(2026, 9, 25) << texts({"王五*生日"});
        QTest::newRow("2027") << QDate(2027, 9, 15) << texts({"王五*生日"});
        QTest::newRow("2028, also the Gregorian card's day")
            << QDate(2028, 10, 3) << texts({"王五*生日", "赵六*生日"});
        QTest::newRow("the Gregorian day is not the lunar card's")
            << QDate(2026, 10, 3) << texts({"赵六*生日"});
        QTest::newRow("leap month in a year without it") << QDate(2026, 3, 19) << texts({"李四*纪念日"});
        QTest::newRow("leap month in a year with it") << QDate(2023, 3, 22) << texts({"李四*纪念日"});
        QTest::newRow("the ordinary month of that year") << QDate(2023, 2, 20) << texts({});
    }
    void lunarAnniversariesAreReminded()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, listed);
        Reminders r;
        TGnTbl &book = r.m.AddrBook;
        book.FieldDefinitions = {
            strField(QStringLiteral("name"), 16), field(QStringLiteral("Birthday"), FieldKind::Date),
            strField(QStringLiteral("daytype"), 8), field(QStringLiteral("MemoDay"), FieldKind::Date),
            strField(QStringLiteral("mdaytype"), 8)};
        QVERIFY(book.OpenTable());
        const auto card = [&](const QString &name, const char *field, const QDate &date,
                              const char *typeField, const QString &type) {
            QVERIFY(book.Append());
            book.FieldByName(QStringLiteral("name")).setValue(name);
            book.FieldByName(QString::fromLatin1(field)).setValue(date);
            book.FieldByName(QString::fromLatin1(typeField)).setValue(type);
            QVERIFY(book.Post());
        };
        // 王五 and 赵六 share a birth date. Only 王五's card is kept in the lunar calendar.
        card(QStringLiteral("王五"), "Birthday", QDate(1990, 10, 3), "daytype", QStringLiteral("农历"));
        card(QStringLiteral("赵六"), "Birthday", QDate(1990, 10, 3), "daytype", QStringLiteral("阳历"));
        card(QStringLiteral("李四"), "MemoDay", QDate(2004, 3, 21), "mdaytype", QStringLiteral("农历"));
        QVERIFY(book.SaveTable());
        QCOMPARE(r.listed(true, QDateTime(today, QTime(8, 0))), listed);
    }

    // A finished appointment, one with an empty description, tomorrow's appointment and a to-do:
    // regular ticks list none of them, and start-up lists only the to-do.
    void neverListed()
    {
        Reminders r;
        const int finished = r.appointment("做完了", "10:00", "11:00");
        r.appointment("", "10:00", "11:00");
        r.add({{QStringLiteral("TaskType"), 1},
               {QStringLiteral("TaskDesc"), QStringLiteral("明天的会")},
               {QStringLiteral("TaskDate"), kDay.addDays(1)},
               {QStringLiteral("BegTime"), QStringLiteral("10:00")},
               {QStringLiteral("EndTime"), QStringLiteral("11:00")}});
        r.add({{QStringLiteral("TaskType"), 3}, {QStringLiteral("TaskDesc"), QStringLiteral("待办")}});
        QVERIFY(r.m.Task.Locate(QStringLiteral("TaskID"), finished));
        QVERIFY(r.m.Task.Edit());
        r.m.Task.FieldByName(QStringLiteral("Status")).setValue(r.texts.haveFinished);
        QVERIFY(r.m.Task.Post());
        // Regular ticks list appointments only; finished and empty ones never.
        QCOMPARE(r.listed(false, at("10:30:00")), QStringList());
        QCOMPARE(r.listed(true, at("10:30:00")), texts({"待办"}));
    }

    // Each line is cut at 56 GBK bytes. The appointment line is "09:00 " (6 bytes) plus 25
    // characters (50 bytes), and the to-do line is 28 characters (56 bytes). A lead of 0 makes the
    // appointment due exactly at 09:00:00.
    void summaryCutsInBytes()
    {
        Reminders r;
        r.appointment("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十", "09:00", "10:00", 0);
        r.add({{QStringLiteral("TaskType"), 3},
               {QStringLiteral("TaskDesc"),
                QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十")}});
        QCOMPARE(r.listed(true, at("09:00:00")).size(), 2);
        // Index 0 is the header and index 1 the separator line, so the items start at index 2.
        const QStringList lines = r.engine.trayTipText(true, r.texts).split(u'\n');
        QCOMPARE(lines.value(2), QStringLiteral("09:00 一二三四五六七八九十一二三四五六七八九十一二三四五"));
        QCOMPARE(lines.value(3), QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八"));
    }

    // The summary comes from the English file's texts, with the same layout as the Chinese one.
    void englishTexts()
    {
        Reminders r;
        r.texts = textsOf(English);
        r.appointment("Meeting", "10:00", "11:00");
        QCOMPARE(r.listed(false, at("10:00:00")), texts({"Meeting"}));
        QCOMPARE(r.engine.trayTipText(false, r.texts),
                 QStringLiteral("You now have 1 schedule item(s) due\n========\n10:00 Meeting"));
    }

    // The chime is due only when strictly less than 10 s remain before the hour, through the last
    // millisecond, and never on the hour itself.
    void hourChime_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("due");
        QTest::newRow("35 s left") << "12:59:35.000" << false;
        QTest::newRow("exactly 10 s left") << "12:59:50.000" << false;
        QTest::newRow("just under 10 s") << "12:59:50.001" << true;
        QTest::newRow("last moment") << "12:59:59.999" << true;
        QTest::newRow("on the hour") << "13:00:00.000" << false;
    }
    // The tone lengths sum to 6400 + 1600 + 3000 + 2000 = 13000 ms, independent of the moment
    // checked.
    void hourChime()
    {
        QFETCH(QString, now);
        QFETCH(bool, due);
        QCOMPARE(HourChimeDue(QTime::fromString(now, QStringLiteral("HH:mm:ss.zzz"))), due);
        int length = 0;
        for (const Tone &tone : HourChimeTones())
            length += tone.milliseconds;
        QCOMPARE(length, 8 * 800 + 2 * 800 + 3 * 1000 + 2 * 1000);
    }
};

// No widgets are involved, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestReminder)
#include "test_reminder.moc"
