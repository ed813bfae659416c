// The schedule as iCalendar: every Gregorian rule form written as an RRULE that libical
// expands to the occurrence engine's own days, lunar rules as RDATE lists, the round trip
// of the program's own file, a calendar program's export, malformed files, and the
// tessarin-tool ical commands.
#include "LanguageTexts.h"
#include "platform/Clock.h"
#include "platform/Session.h"
#include "scheduler/RecurrenceDescription.h"
#include "scheduler/TaskICal.h"
#include "storage/FieldValue.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <libical/ical.h>

using namespace tessarin;
using namespace tessarin::test;

namespace
{

// Builds the iCalendar texts from the shipped Chinese language file. The lookup holds a reference
// to the local file, so it is usable only while fromLookup runs.
ICalTexts chineseTexts()
{
    const LangFile file = shippedLanguageFile(Chinese);
    return ICalTexts::fromLookup(
        [&file](const QString &section, const QString &key) { return file.text(section, key); });
}

// Keeps only the calendar date, dropping time and zone.
QDate dateOf(const icaltimetype &t)
{
    return QDate(t.year, t.month, t.day);
}

// The days libical gives for the first item of a calendar (DTSTART, RRULE and RDATE) up to `to`.
QList<QDate> libicalDays(const QByteArray &calendar, const QDate &to, bool *hasRrule)
{
    // ICAL_ANY_COMPONENT takes the first child of the calendar, whether VEVENT or VTODO.
    icalcomponent *root = icalparser_parse_string(calendar.constData());
    icalcomponent *item = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT);
    const icaltimetype start = icalcomponent_get_dtstart(item);
    // DTSTART is listed as the first day whether or not the rule itself would produce it.
    QList<QDate> days{dateOf(start)};
    icalproperty *rrule = icalcomponent_get_first_property(item, ICAL_RRULE_PROPERTY);
    *hasRrule = rrule != nullptr;
    if (rrule) {
        // The iterator can yield DTSTART again. Since days.first() is still the start date here,
        // the check below keeps it from being listed twice.
        icalrecur_iterator *it = icalrecur_iterator_new(icalproperty_get_rrule(rrule), start);
        // The loop ends when the rule runs out, which is the null time after COUNT or UNTIL, or at
        // the first date past to.
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && dateOf(t) <= to;
             t = icalrecur_iterator_next(it))
            if (dateOf(t) != days.first()) days << dateOf(t);
        icalrecur_iterator_free(it);
    }
    // Each RDATE adds its date if it is not past to; only the date-time part of the value is read.
    for (icalproperty *p = icalcomponent_get_first_property(item, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(item, ICAL_RDATE_PROPERTY))
        if (dateOf(icalproperty_get_rdate(p).time) <= to) days << dateOf(icalproperty_get_rdate(p).time);
    icalcomponent_free(root);
    // RDATEs are appended after the rule's days and may fall between them, so sorting gives the
    // ascending order that ItemDays is compared in.
    std::sort(days.begin(), days.end());
    return days;
}

// Every carried field of the current row as text.
QMap<QString, QString> rowTexts(TDataSet &task)
{
    // Field names are lowercased as keys. TaskID and NextRmdTime are left out, so rows from two
    // tables compare on their other fields alone.
    QMap<QString, QString> texts;
    for (int f = 0; f < task.Fields().size(); ++f) {
        const QString name = task.Fields().at(f).name.toLower();
        if (name != u"taskid" && name != u"nextrmdtime")
            texts[name] = fieldValueText(task.FieldAt(f).Value());
    }
    return texts;
}

} // namespace

class TestTaskICal : public QObject
{
    Q_OBJECT
private:
    // Holds the user archive. A new temporary directory in each init gives every test an empty
    // one.
    std::unique_ptr<QTemporaryDir> m_folder;
    // A staged program folder, used only as the tool's --home.
    std::unique_ptr<StagedFolder> m_staged;
    // Reset in cleanup. toolExportsAndImportsAUsersArchive resets it early so that it can reread
    // the archive after the tool has written it.
    std::unique_ptr<Tdm> m_dm;
    // Chinese texts built in init; export, import and rule descriptions all use these same ones.
    ICalTexts m_texts;
    TGnTbl &task() { return m_dm->Task; }

    // Assigns each named field in turn. QVERIFY_OK on every step makes the first failed Append,
    // Assign or Post end the helper and fail the test.
    void addRow(const QList<std::pair<const char *, QVariant>> &values)
    {
        QVERIFY_OK(task().Append());
        for (const auto &[field, value] : values)
            QVERIFY_OK(task().FieldByName(QLatin1String(field)).Assign(value));
        QVERIFY_OK(task().Post());
    }
    // The optional is dereferenced unchecked, so words must be a valid rule text. The row is a
    // 09:00–10:00 item of the given kind, with the words as its description and the rule's unit,
    // type and builder-written description.
    void addRule(const QString &words, const QDate &anchor, int kind = Appointment)
    {
        const RecurrenceRule rule = *ruleFromWords(words, anchor);
        addRow({{"TaskType", kind},
                {"TaskDate", anchor},
                {"BegTime", QStringLiteral("09:00")},
                {"EndTime", QStringLiteral("10:00")},
                {"TaskDesc", words},
                {"CycNeed", true},
                {"CycUnit", cycUnitText(rule.unit)},
                {"CycType", int(rule.type)},
                {"CycNums", recurrenceDescription(rule, m_texts.recurrence)}});
    }

private Q_SLOTS:
    void init()
    {
        session() = Session();
        // New Year 2026 at 08:00 is today unless a test moves it;
        // ruleExpandedByLibicalGivesTheProgramsDays moves it to each anchor.
        Clock::set(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
        m_folder = std::make_unique<QTemporaryDir>();
        m_staged = std::make_unique<StagedFolder>();
        m_texts = chineseTexts();
        m_dm = std::make_unique<Tdm>();
        m_dm->UserDB.DatabaseFile = m_folder->path() + QStringLiteral("/Tom");
        // The archive is opened with this password; the tool test passes the same one on its
        // command line.
        m_dm->UserDB.password = QStringLiteral("secret");
        QVERIFY_OK(task().OpenTable());
    }
    void cleanup()
    {
        // The data module is destroyed before the clock is reset. The folders are replaced by the
        // next init.
        m_dm.reset();
        Clock::reset();
    }

    // The rrule column says whether the export must carry an RRULE. The yearly weekday form and
    // both lunar forms are expected without one and must reach the same days through RDATE lists.
    void ruleExpandedByLibicalGivesTheProgramsDays_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QDate>("anchor");
        QTest::addColumn<bool>("rrule");
        QTest::newRow("every 3 days") << "days 3" << QDate(2026, 3, 1) << true;
        QTest::newRow("Monday and Friday every 2 weeks") << "weeks 2 1,5" << QDate(2026, 3, 4) << true;
        QTest::newRow("every week, all seven days") << "weeks 1 1,2,3,4,5,6,7" << QDate(2026, 2, 1) << true;
        // Anchored on a 31st, so only months with 31 days may hold it.
        QTest::newRow("the 31st, skipping short months") << "months 1 day" << QDate(2026, 1, 31) << true;
        QTest::newRow("every 2 months, Thursday of week 2")
            << "months 2 weekday" << QDate(2026, 3, 12) << true;
        // With the twelve-year window below, this gives 29 February in 2024, 2028, 2032 and 2036.
        QTest::newRow("29 February, leap years only") << "years 1 day" << QDate(2024, 2, 29) << true;
        QTest::newRow("yearly, Sunday of week 1 (may fall in the month before)")
            << "years 1 weekday" << QDate(2026, 3, 1) << false;
        QTest::newRow("monthly lunar date") << "months 1 lunar" << QDate(2026, 1, 3) << false;
        QTest::newRow("yearly lunar date (八月十五)") << "years 1 lunar" << QDate(2026, 9, 25) << false;
    }
    void ruleExpandedByLibicalGivesTheProgramsDays()
    {
        QFETCH(QString, words);
        QFETCH(QDate, anchor);
        QFETCH(bool, rrule);
        Clock::set(QDateTime(anchor, QTime(8, 0)));
        addRule(words, anchor);
        const QByteArray calendar = ExportICalBytes(task(), m_texts);
        // Yearly rules are expanded over twelve years and all others over one. Anchored
        // 2024-02-29, the window ends 2036-02-29 and so still holds four leap days.
        const QDate to = anchor.addYears(words.startsWith(u"years") ? 12 : 1);
        bool hasRrule = false;
        const QList<QDate> expanded = libicalDays(calendar, to, &hasRrule);
        const TaskRow row = TaskRowReader(task()).read();
        // libical's expansion of the exported item must equal the program's own occurrence days
        // for the same row and window.
        QCOMPARE(expanded, ItemDays(row, anchor, to, m_texts.recurrence));
        QCOMPARE(hasRrule, rrule);
        // At least two days, so an export whose rule yields only DTSTART cannot pass.
        QVERIFY(expanded.size() > 1);
    }

    // Five varied rows are exported. Importing the file back into the same table must skip all
    // five as duplicates. Importing it into a new archive must add five rows whose field texts
    // equal the originals, in the same order.
    void roundTripAndDuplicates()
    {
        // The description holds CRLF, a comma, a semicolon and a backslash, all characters that
        // iCalendar text must escape. The date carries 08:30 while the begin time is 09:30.
        addRow({{"TaskType", 1},
                {"TaskDate", QDateTime(QDate(2026, 1, 5), QTime(8, 30))},
                {"BegTime", QStringLiteral("09:30")},
                {"EndTime", QStringLiteral("10:30")},
                {"TaskDesc", QStringLiteral("部门例会\r\n带上笔记本, 和笔; 还有\\")},
                {"priority", 3},
                {"RmdNeed", true},
                {"RmdTime", 15},
                {"RmdUnit", m_texts.unitMin},
                {"TaskContacters", QStringLiteral("张伟;李娜;")}});
        addRow({{"TaskType", 2},
                {"TaskDate", QDate(2026, 5, 1)},
                {"RngEndDate", QDate(2026, 5, 5)},
                {"TaskDesc", QStringLiteral("五一旅行")},
                {"RmdNeed", false}});
        addRow({{"TaskType", 3},
                {"TaskDate", QDate(2026, 1, 10)},
                {"TaskDesc", QStringLiteral("交报告")},
                {"Status", m_texts.statuses[2]},
                {"PrgRate", 100},
                {"finishDate", QDateTime(QDate(2026, 1, 12), QTime(17, 45, 10))}});
        // A lunar yearly holiday, which has to leave as RDATEs, and an after-completion to-do.
        addRule(QStringLiteral("years 1 lunar"), QDate(2026, 9, 25), Holiday);
        addRule(QStringLiteral("after weeks 2"), QDate(2026, 1, 2), ToDo);
        QList<QMap<QString, QString>> rows;
        // Snapshot of every row's texts, taken before export and compared after the import into
        // the other archive.
        for (task().First(); !task().Eof(); task().Next())
            rows << rowTexts(task());

        const QByteArray file = ExportICalBytes(task(), m_texts);
        QVERIFY(file.contains("BEGIN:VALARM"));
        // The 15-minute reminder is written as an alarm that triggers 15 minutes before the start.
        QVERIFY(file.contains("TRIGGER:-PT15M"));
        QVERIFY(file.contains("BEGIN:VTODO"));
        QVERIFY(file.contains("RDATE"));

        ICalImportResult again;
        QVERIFY_OK(ImportICalBytes(task(), file, m_texts, &again));
        // All five items are read and all five are skipped as duplicates, so the count stays at
        // five.
        QCOMPARE(again.items, 5);
        QCOMPARE(again.skipped, 5);
        QCOMPARE(task().RecordCount(), 5);

        QTemporaryDir folder;
        // A second data module over its own empty folder, without a password.
        Tdm other;
        other.UserDB.DatabaseFile = folder.path() + QStringLiteral("/Ann");
        QVERIFY_OK(other.Task.OpenTable());
        ICalImportResult result;
        QVERIFY_OK(ImportICalBytes(other.Task, file, m_texts, &result));
        QCOMPARE(result.added, 5);
        // No rule of the program's own file needs simplifying on the way back.
        QCOMPARE(result.simplified, 0);
        QList<QMap<QString, QString>> back;
        for (other.Task.First(); !other.Task.Eof(); other.Task.Next())
            back << rowTexts(other.Task);
        QCOMPARE(back, rows);
    }

    // The fixture holds six items. The moved instance merges into its weekly series, five items
    // become rows, and one rule is simplified, the existing comments naming which.
    void calendarProgramExport()
    {
        ICalImportResult result;
        QVERIFY_OK(
            ImportICalFile(task(), fixture(QStringLiteral("ical/calendar-export.ics")), m_texts, &result));
        QCOMPARE(result.items, 6);
        QCOMPARE(result.merged, 1); // the moved instance of the weekly meeting
        QCOMPARE(result.added, 5);
        QCOMPARE(result.simplified, 1); // the last Friday of every month
        // Fails the run at once when a description is missing. It leaves the table positioned on
        // the row it found, and field below reads that current row, so field calls must come after
        // the matching row call.
        const auto row = [&](const QString &desc) {
            if (!task().Locate(QStringLiteral("TaskDesc"), desc)) qFatal("no row %s", qPrintable(desc));
            return TaskRowReader(task()).read();
        };
        const auto field = [&](const char *name) {
            return fieldValueText(task().FieldByName(QLatin1String(name)).Value());
        };

        TaskRow meeting = row(QStringLiteral("部门例会\r\n带上笔记本"));
        QCOMPARE(meeting.taskType, int(Appointment));
        QCOMPARE(field("BegTime"), QStringLiteral("09:30"));
        QCOMPARE(field("EndTime"), QStringLiteral("10:30"));
        QCOMPARE(field("RmdTime"), QStringLiteral("15"));
        QCOMPARE(field("RmdUnit"), m_texts.unitMin);
        // The weekly meeting's series ends on 29 June 2026.
        QCOMPARE(meeting.rngEndDate, QDate(2026, 6, 29));
        // Over 1–14 January the meeting holds on exactly four days.
        QCOMPARE(
            ItemDays(meeting, QDate(2026, 1, 1), QDate(2026, 1, 14), m_texts.recurrence),
            (QList<QDate>{QDate(2026, 1, 5), QDate(2026, 1, 7), QDate(2026, 1, 12), QDate(2026, 1, 14)}));

        TaskRow anniversary = row(QStringLiteral("结婚纪念日"));
        QCOMPARE(anniversary.taskType, int(Plan));
        QVERIFY(!anniversary.rngEndDate.isValid());
        // The yearly 14 February item has no end date, so it holds in each of the three years
        // asked.
        QCOMPARE(ItemDays(anniversary, QDate(2026, 1, 1), QDate(2028, 12, 31), m_texts.recurrence),
                 (QList<QDate>{QDate(2026, 2, 14), QDate(2027, 2, 14), QDate(2028, 2, 14)}));

        TaskRow trip = row(QStringLiteral("五一假期旅行"));
        // The trip spans five days within April and May.
        QCOMPARE(ItemDays(trip, QDate(2026, 4, 1), QDate(2026, 5, 31), m_texts.recurrence).size(), 5);

        TaskRow review = row(QStringLiteral("月度总结"));
        // The monthly rule was simplified to a single item with no unit, dated 30 January 2026,
        // the last Friday of that month.
        QVERIFY(review.cycUnit.isEmpty());
        QCOMPARE(review.taskDate, QDate(2026, 1, 30));

        TaskRow report = row(QStringLiteral("交季度报告"));
        QCOMPARE(report.taskType, int(ToDo));
        QCOMPARE(report.taskDate, QDate(2026, 1, 10));
        // The second status with progress 50 and priority 1 come through from the to-do.
        QCOMPARE(report.status, m_texts.statuses[1]);
        QCOMPARE(field("PrgRate"), QStringLiteral("50"));
        QCOMPARE(field("priority"), QStringLiteral("1"));
    }

    // Each malformed file comes with the "line N:" prefix its error message must start with.
    void malformedFileNamesTheLineAndChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error");
        QTest::newRow("an item that does not end")
            << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:a\r\nEND:VCALENDAR\r\n")
            << "line 3:";
        QTest::newRow("a line that is no property")
            << QByteArray(
                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART:20260101\r\nSUMMARY a\r\n"
                   "END:VEVENT\r\nEND:VCALENDAR\r\n")
            << "line 5:";
        QTest::newRow("not a calendar") << QByteArray("hello\r\n") << "line 1:";
        QTest::newRow("an unreadable start")
            << QByteArray(
                   "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART:2026-01-xx\r\nSUMMARY:a\r\n"
                   "END:VEVENT\r\nEND:VCALENDAR\r\n")
            << "line 4:";
    }
    // A row exists before the import. A failed import must return a not-ok status naming the line
    // and leave that single row as the only one.
    void malformedFileNamesTheLineAndChangesNothing()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        addRow({{"TaskType", 3}, {"TaskDate", QDate(2026, 1, 1)}, {"TaskDesc", QStringLiteral("已有")}});
        ICalImportResult result;
        const Status s = ImportICalBytes(task(), file, m_texts, &result);
        QVERIFY(!s.ok());
        QVERIFY2(s.message().startsWith(error), qPrintable(s.message()));
        QCOMPARE(task().RecordCount(), 1);
    }

    // Saves one weekly rule and then runs the tool as a separate process: export, re-import of the
    // export (all skipped), import of the fixture, and help. Reopening the archive must then show
    // 6 rows, the rule plus five added items.
    void toolExportsAndImportsAUsersArchive()
    {
        addRule(QStringLiteral("weeks 1 1,3"), QDate(2026, 1, 5));
        // The tool reads the archive from disk, so the row must be saved first.
        QVERIFY_OK(task().SaveTable());
        const QString archive = m_dm->UserDB.archivePath();
        const QString ics = m_folder->path() + QStringLiteral("/out.ics");
        // Starts the tool with the staged folder as home, the ical command, the given arguments
        // and the archive password. It waits up to 60 seconds, gathers stdout and stderr into out
        // and returns the exit code.
        const auto run = [&](const QStringList &args, QString *out) {
            QProcess tool;
            tool.start(toolPath(),
                       QStringList{QStringLiteral("--home"), m_staged->path(), QStringLiteral("ical")} +
                           args + QStringList{QStringLiteral("--password"), QStringLiteral("secret")});
            tool.waitForFinished(60000);
            *out = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
            return tool.exitCode();
        };
        QString out;
        QVERIFY2(run({QStringLiteral("export"), archive, ics}, &out) == 0, qPrintable(out));
        QCOMPARE(out, QStringLiteral("exported 1 items\n"));
        QVERIFY2(run({QStringLiteral("import"), archive, ics}, &out) == 0, qPrintable(out));
        QCOMPARE(out, QStringLiteral("added 0, merged 0, skipped 1, simplified 0\n"));
        QVERIFY2(run({QStringLiteral("import"), archive, fixture(QStringLiteral("ical/calendar-export.ics"))},
                     &out) == 0,
                 qPrintable(out));
        QCOMPARE(out, QStringLiteral("added 5, merged 1, skipped 0, simplified 1\n"));
        QVERIFY2(run({QStringLiteral("--help")}, &out) == 0, qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("ical import|export ARCHIVE FILE")));

        // Destroys this process's data module, so the count below comes from a fresh read of the
        // archive the tool wrote.
        m_dm.reset();
        Tdm reread;
        reread.UserDB.DatabaseFile = m_folder->path() + QStringLiteral("/Tom");
        reread.UserDB.password = QStringLiteral("secret");
        QVERIFY_OK(reread.Task.OpenTable());
        QCOMPARE(reread.Task.RecordCount(), 6);
    }
};

QTEST_GUILESS_MAIN(TestTaskICal)
#include "test_taskical.moc"
