// The notebook's engine without its window: group captions and counts, periods and their
// steps, the title search (quotes looked for as text), export file names and their reading
// back, the batch export and import, and bodies shown, converted and saved.
#include "notebook/MemberStore.h"
#include "notebook/NoteBodies.h"
#include "notebook/NoteFiles.h"
#include "notebook/NoteGroups.h"
#include "notebook/NotePeriod.h"
#include "notebook/NoteSearch.h"
#include "notebook/RichText.h"
#include "platform/Clock.h"
#include "platform/Session.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <memory>

using namespace tessarin;

// Needed so NotePeriodUnit can be a QTest data column and be read back with QFETCH in periods.
Q_DECLARE_METATYPE(tessarin::NotePeriodUnit)

class TestNotes : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<test::StagedFolder> m_folder;
    std::unique_ptr<Tdm> m_dm;

    // The notebook table, kept open for the whole test by init, so the helpers and engine calls
    // share its cursor and filter.
    TGnTbl &notes() { return m_dm->NoteBook; }

    // Appends and posts one note and returns its Id, or -1 if Append or Post fails. An empty body
    // argument leaves the body field untouched, so a legacy inline body is only written when
    // given.
    qint64 addNote(int group, const QDate &day, const QString &title, const QString &body = {})
    {
        TGnTbl &t = notes();
        if (!t.Append()) return -1;
        t.FieldByName(QStringLiteral("Group")).setValue(group);
        t.FieldByName(QStringLiteral("workdate")).setValue(day);
        t.FieldByName(QStringLiteral("Title")).setValue(title);
        if (!body.isEmpty()) t.FieldByName(QStringLiteral("body")).setValue(body);
        if (!t.Post()) return -1;
        return t.FieldByName(QStringLiteral("Id")).AsLargeInt();
    }

    // Walks the rows visible through the current filter and sorts their titles, so checks do not
    // depend on row order. The cursor is left past the last row.
    QStringList listedTitles()
    {
        QStringList titles;
        for (notes().First(); !notes().Eof(); notes().Next())
            titles << notes().FieldByName(QStringLiteral("Title")).AsString();
        titles.sort();
        return titles;
    }

private Q_SLOTS:
    // Unlike the window tests, both tables are opened here and stay open. There is no language
    // file or message hook.
    void init()
    {
        m_folder = std::make_unique<test::StagedFolder>(false);
        QVERIFY(QDir().mkpath(m_folder->path() + QStringLiteral("dat")));
        session() = Session();
        session().CurUserName = QStringLiteral("Tom");
        session().UserDataPath = m_folder->path() + QStringLiteral("dat/");
        m_dm = std::make_unique<Tdm>();
        m_dm->setProgramFolder(m_folder->path());
        m_dm->UserDB.DatabaseFile = session().UserDataPath + QStringLiteral("Tom");
        m_dm->UserDB.password = QStringLiteral("user-test");
        QVERIFY_OK(notes().OpenTable());
        QVERIFY_OK(m_dm->NoteGrp.OpenTable());
        // Fixes "now" at 14 Mar 2005 9:00. Imports without a date and save times use it.
        Clock::set(QDateTime(QDate(2005, 3, 14), QTime(9, 0)));
    }

    void cleanup()
    {
        Clock::reset();
        m_dm.reset();
        m_folder.reset();
    }

    // A caption is the name plus the count in parentheses. Adjusting adds the delta to that count,
    // and a caption with no count is treated as 0, so "Work" with -1 becomes "Work(-1)".
    // noteGroupName strips the count again.
    void captionsCountAndShift()
    {
        QCOMPARE(noteGroupCaption(QStringLiteral("Work"), 3), QStringLiteral("Work(3)"));
        QCOMPARE(adjustNoteGroupCaption(QStringLiteral("Work(3)"), 1), QStringLiteral("Work(4)"));
        QCOMPARE(adjustNoteGroupCaption(QStringLiteral("Work"), -1), QStringLiteral("Work(-1)"));
        QCOMPARE(noteGroupName(QStringLiteral("工作笔记(12)")), QStringLiteral("工作笔记"));
    }

    // Groups A, B and C at positions 0 to 2. Group 0 counts "a" plus the group-less note, giving
    // 2. Group 2 counts c1 and c2, giving 2. The note at position 7 is past the end and counted
    // nowhere.
    void countsFollowPositionsAndFillMissingGroups()
    {
        QVERIFY_OK(addDefaultNoteGroups(m_dm->NoteGrp,
                                        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        // The groups table already has rows, so these defaults are not added and three groups
        // remain.
        QVERIFY_OK(addDefaultNoteGroups(m_dm->NoteGrp, {QStringLiteral("again")})); // has rows: nothing
        QCOMPARE(readNoteGroups(m_dm->NoteGrp).size(), 3);
        addNote(0, QDate(2005, 3, 1), QStringLiteral("a"));
        addNote(2, QDate(2005, 3, 1), QStringLiteral("c1"));
        addNote(2, QDate(2005, 3, 2), QStringLiteral("c2"));
        addNote(7, QDate(2005, 3, 2), QStringLiteral("past the end"));
        // A note without a group goes into the first one.
        QVERIFY(notes().Append());
        notes().FieldByName(QStringLiteral("Title")).setValue(QStringLiteral("none"));
        QVERIFY_OK(notes().Post());
        QList<int> counts;
        QVERIFY_OK(countNotesByGroup(m_dm->TmpQry, 3, &counts));
        QCOMPARE(counts, QList<int>({2, 0, 2}));

        // Deleting group B makes position 1 mean C: its notes count there, past the end nowhere.
        QVERIFY(m_dm->NoteGrp.Locate(QStringLiteral("GrpName"), QStringLiteral("B")));
        QVERIFY_OK(m_dm->NoteGrp.Delete());
        QCOMPARE(readNoteGroups(m_dm->NoteGrp).size(), 2);
        // B held no notes, so position 1, now C, counts 0. The two notes stored at position 2 are
        // now past the end and counted nowhere, and all five rows still exist.
        QVERIFY_OK(countNotesByGroup(m_dm->TmpQry, 2, &counts));
        QCOMPARE(counts, QList<int>({2, 0}));
        QCOMPARE(m_dm->TmpQry.OpenSql(QStringLiteral("select id from NoteBook")).ok(), true);
        QCOMPARE(m_dm->TmpQry.RecordCount(), 5); // no note was removed
    }

    // The change counter is read before and after counting, so any write by countNotesByGroup
    // would show even if the data stayed the same.
    void countingChangesNothingWhenEveryNoteHasAGroup()
    {
        addNote(0, QDate(2005, 3, 1), QStringLiteral("a"));
        // Saving first makes needsSave reflect only what the count itself does.
        QVERIFY_OK(notes().SaveTable());
        const quint64 before = notes().changeCount();
        QList<int> counts;
        QVERIFY_OK(countNotesByGroup(m_dm->TmpQry, 3, &counts));
        QCOMPARE(notes().changeCount(), before);
        QVERIFY(!notes().needsSave());
    }

    // Each row gives a day, the period containing it and the start of the next period. 20 Mar 2005
    // is a Sunday whose week runs from Monday 14 to Sunday 20. February 2004 ends on the 29th. All
    // has the fixed bounds listed, and stepping it leaves the start unchanged.
    void periods_data()
    {
        QTest::addColumn<NotePeriodUnit>("unit");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QDate>("nextStart");
        const QDate monday(2005, 3, 14);
        QTest::newRow("day") << NotePeriodUnit::Day << monday << monday << monday << QDate(2005, 3, 15);
        QTest::newRow("week of a Sunday starts on Monday")
            << NotePeriodUnit::Week << QDate(2005, 3, 20) << monday << QDate(2005, 3, 20)
            << QDate(2005, 3, 21);
        QTest::newRow("month of February in a leap year")
            << NotePeriodUnit::Month << QDate(2004, 2, 10) << QDate(2004, 2, 1) << QDate(2004, 2, 29)
            << QDate(2004, 3, 1);
        QTest::newRow("year") << NotePeriodUnit::Year << monday << QDate(2005, 1, 1) << QDate(2005, 12, 31)
                              << QDate(2006, 1, 1);
        QTest::newRow("all does not step") << NotePeriodUnit::All << monday << QDate(1899, 12, 30)
                                           << QDate(4637, 11, 25) << QDate(1899, 12, 30);
    }

    // Steps one period forward from the computed one, then one back from that. The backward step
    // must land on the original start, with the calendar date carried through both steps.
    void periods()
    {
        QFETCH(NotePeriodUnit, unit);
        QFETCH(QDate, day);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QDate, nextStart);
        const NotePeriod period = computeNotePeriod(unit, day);
        QCOMPARE(period.start, start);
        QCOMPARE(period.end, end);
        QDate calendar = day;
        const NotePeriod next = stepNotePeriod(unit, period, 1, &calendar);
        QCOMPARE(next.start, nextStart);
        QDate back = calendar;
        QCOMPARE(stepNotePeriod(unit, next, -1, &back).start, start);
    }

    // The week of Wednesday 16 Mar runs 14 to 20. Only "in" is listed: "next week" (21st) falls
    // outside, and "other group" is in group 1. With All, the group limit stays but the date limit
    // goes, so the 1900 note appears.
    void periodFilterListsOneGroupAndPeriod()
    {
        addNote(0, QDate(2005, 3, 14), QStringLiteral("in"));
        addNote(0, QDate(2005, 3, 21), QStringLiteral("next week"));
        addNote(1, QDate(2005, 3, 14), QStringLiteral("other group"));
        addNote(0, QDate(1900, 1, 1), QStringLiteral("old"));
        notes().setFilter(notePeriodFilter(0, computeNotePeriod(NotePeriodUnit::Week, QDate(2005, 3, 16))));
        notes().setFiltered(true);
        QCOMPARE(listedTitles(), QStringList({QStringLiteral("in")}));
        notes().setFilter(notePeriodFilter(0, computeNotePeriod(NotePeriodUnit::All, QDate(2005, 3, 16))));
        QCOMPARE(listedTitles(),
                 QStringList({QStringLiteral("in"), QStringLiteral("next week"), QStringLiteral("old")}));
    }

    // Five notes in three groups. The search ignores the table's "Group = 0" filter: "only the end
    // date" takes 1, 2 and 14 Mar from three groups and leaves out 16 and 31 Mar, and 15 to 20 Mar
    // finds only PLANNING.
    void search_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("any letter case")
            << QStringLiteral("Plan") << QDate() << QDate()
            << QStringList({QStringLiteral("PLANNING"), QStringLiteral("Plan A"), QStringLiteral("my plan")});
        QTest::newRow("only the end date, every group, that day included")
            << QString() << QDate() << QDate(2005, 3, 14)
            << QStringList(
                   {QStringLiteral("Plan A"), QStringLiteral("it's done"), QStringLiteral("my plan")});
        QTest::newRow("both dates") << QString() << QDate(2005, 3, 15) << QDate(2005, 3, 20)
                                    << QStringList({QStringLiteral("PLANNING")});
        QTest::newRow("a quote is text")
            << QStringLiteral("it's") << QDate() << QDate() << QStringList({QStringLiteral("it's done")});
        // The quotes and brackets must be matched as title text. No title contains them, so
        // nothing is found.
        QTest::newRow("quote that would end the statement")
            << QStringLiteral("') or (1=1) or ('") << QDate() << QDate() << QStringList();
    }

    // count is the number of hits. On hits the table lists exactly those notes. With none, the
    // filter and its filtered state stay as they were.
    void search()
    {
        QFETCH(QString, title);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(QStringList, found);
        addNote(0, QDate(2005, 3, 1), QStringLiteral("Plan A"));
        addNote(1, QDate(2005, 3, 14), QStringLiteral("my plan"));
        addNote(2, QDate(2005, 3, 16), QStringLiteral("PLANNING"));
        addNote(2, QDate(2005, 3, 2), QStringLiteral("it's done"));
        addNote(0, QDate(2005, 3, 31), QStringLiteral("other"));
        notes().setFilter(QStringLiteral("Group = 0"));
        notes().setFiltered(true);
        NoteSearchTerms terms;
        terms.title = title;
        if (begin.isValid()) terms.begin = begin;
        if (end.isValid()) terms.end = end;
        int count = -1;
        QVERIFY_OK(runNoteSearch(m_dm->TmpQry, notes(), terms, &count));
        QCOMPARE(count, found.size());
        if (found.isEmpty()) {
            QCOMPARE(notes().Filter(), QStringLiteral("Group = 0")); // left as it was
            QVERIFY(notes().Filtered());
        } else {
            QCOMPARE(listedTitles(), found);
        }
    }

    // 1500 notes, one per day from 1 Jan 2005, cycling through groups 0, 1 and 2. All match
    // "diary" in any case, and all must be listed in the table at once.
    void searchFindsMoreNotesThanAnExpressionCanChain()
    {
        for (int i = 0; i < 1500; ++i)
            addNote(i % 3, QDate(2005, 1, 1).addDays(i), QStringLiteral("Diary %1").arg(i));
        NoteSearchTerms terms;
        terms.title = QStringLiteral("diary");
        int count = 0;
        QVERIFY_OK(runNoteSearch(m_dm->TmpQry, notes(), terms, &count));
        QCOMPARE(count, 1500);
        QCOMPARE(notes().RecordCount(), 1500);
    }

    // Adding a text already present moves it to the front instead of adding it again, so the
    // history stays newest first with one entry per text.
    void historyKeepsOneEntryPerText()
    {
        QStringList history{QStringLiteral("old")};
        addToNoteSearchHistory(&history, QStringLiteral("Plan"));
        addToNoteSearchHistory(&history, QStringLiteral("Plan"));
        QCOMPARE(history, QStringList({QStringLiteral("Plan"), QStringLiteral("old")}));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("importedTitle");
        QTest::newRow("unsafe characters removed")
            << QStringLiteral("Work(3)") << QStringLiteral("a/b:c")
            << QStringLiteral("Work(3)(2005-3-14)abc.rtf") << QStringLiteral("abc");
        QTest::newRow("every unsafe character")
            << QStringLiteral("日记(1)") << QStringLiteral("*a<b>?c\\d|e\"f")
            << QStringLiteral("日记(1)(2005-3-14)abcdef.rtf") << QStringLiteral("abcdef");
        QTest::newRow("a group named with a slash")
            << QStringLiteral("A/B(2)") << QStringLiteral("..") << QStringLiteral("AB(2)(2005-3-14)...rtf")
            << QStringLiteral("..");
    }

    // Reading an export name back yields its title and date. The caption part is dropped.
    void fileNames()
    {
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QFETCH(QString, fileName);
        QFETCH(QString, importedTitle);
        QCOMPARE(noteExportFileName(caption, QDate(2005, 3, 14), title), fileName);
        const ImportedNoteName read = parseNoteFileName(fileName);
        QCOMPARE(read.title, importedTitle);
        QCOMPARE(read.date, std::optional<QDate>(QDate(2005, 3, 14)));
    }

    // For names without the caption(date) mark, the title is the name without ".rtf" and there is
    // no date: "2005-3-14.rtf" stays undated, and "someday" cannot be read as a date. A doubled
    // ".rtf" is removed from the title as well.
    void importNamesWithoutTheMark_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("dated");
        QTest::newRow("a date alone is a title")
            << QStringLiteral("2005-3-14.rtf") << QStringLiteral("2005-3-14") << false;
        QTest::newRow("no extension") << QStringLiteral("notes") << QStringLiteral("notes") << false;
        QTest::newRow("unreadable date")
            << QStringLiteral("x)(someday)t.txt") << QStringLiteral("t") << false;
        QTest::newRow("extension inside the title too")
            << QStringLiteral("W(1)(2005-3-14)a.rtf.rtf") << QStringLiteral("a") << true;
    }

    void importNamesWithoutTheMark()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, title);
        QFETCH(bool, dated);
        const ImportedNoteName read = parseNoteFileName(fileName);
        QCOMPARE(read.title, title);
        QCOMPARE(read.date.has_value(), dated);
    }

    // Showing a note without a body gives it the body "@!@1" and stores an empty member for its id
    // in archive 1. The row that names that member is saved too.
    void showingANewNoteStoresItsEmptyMember()
    {
        const qint64 id = addNote(0, QDate(2005, 3, 14), QString());
        QTextDocument doc;
        ShownNote shown;
        QVERIFY_OK(showNoteBody(notes(), &doc, &shown));
        QCOMPARE(shown.id, id);
        QCOMPARE(notes().FieldByName(QStringLiteral("body")).AsString(), QStringLiteral("@!@1"));
        QVERIFY(MemberStore::ExistsInZip(MemberStore::noteArchiveName(1), MemberStore::noteMemberName(id)));
        QVERIFY(!notes().needsSave()); // the row that names the member is stored too
    }

    // An inline body is shown as-is without marking the document modified. The field is then
    // converted to an archived body, and showing it again reads the same text back from the
    // member.
    void legacyBodyIsShownAndConverted()
    {
        const QString text = QStringLiteral("旧的笔记\nsecond line");
        const qint64 id = addNote(0, QDate(2005, 3, 14), QStringLiteral("old"), text);
        QTextDocument doc;
        ShownNote shown;
        QVERIFY_OK(showNoteBody(notes(), &doc, &shown));
        QCOMPARE(doc.toPlainText(), text);
        QVERIFY(!doc.isModified());
        QVERIFY(MemberStore::isArchivedBody(notes().FieldByName(QStringLiteral("body")).AsString()));
        QTextDocument again;
        QVERIFY_OK(showNoteBody(notes(), &again, &shown));
        QCOMPARE(again.toPlainText(), text);
        QCOMPARE(shown.id, id);
    }

    // The member named by "@!@4" cannot be read. The editor is cleared instead of keeping the
    // previous note's text, the call still succeeds, and shown reports archive 4.
    void unreadableMemberLeavesTheEditorEmpty()
    {
        addNote(0, QDate(2005, 3, 14), QStringLiteral("lost"), QStringLiteral("@!@4"));
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("previous note"));
        ShownNote shown;
        QVERIFY_OK(showNoteBody(notes(), &doc, &shown));
        QVERIFY(doc.isEmpty());
        QCOMPARE(shown.archive, 4);
    }

    // saveNoteBody writes to the note recorded in shown, not the current row. The cursor stays on
    // "later", and the located note gets the typed body and a NewDate of 10:30, the clock at save
    // time.
    void savingWritesBodyAndSaveTime()
    {
        const qint64 id = addNote(0, QDate(2005, 3, 14), QStringLiteral("t"));
        QTextDocument doc;
        ShownNote shown;
        QVERIFY_OK(showNoteBody(notes(), &doc, &shown));
        doc.setPlainText(QStringLiteral("typed"));
        addNote(0, QDate(2005, 3, 15), QStringLiteral("later")); // the cursor is elsewhere now
        Clock::set(QDateTime(QDate(2005, 3, 14), QTime(10, 30)));
        QVERIFY_OK(saveNoteBody(notes(), shown, doc));
        QCOMPARE(notes().FieldByName(QStringLiteral("Title")).AsString(), QStringLiteral("later"));
        QVERIFY(notes().Locate(QStringLiteral("Id"), id));
        QCOMPARE(notes().FieldByName(QStringLiteral("NewDate")).AsDateTime(),
                 QDateTime(QDate(2005, 3, 14), QTime(10, 30)));
        QTextDocument read;
        loadNoteBody(notes().FieldByName(QStringLiteral("body")).AsString(), id, &read);
        QCOMPARE(read.toPlainText(), QStringLiteral("typed"));
    }

    // "a/b:c" and "abc" on the same day map to the same file name, so one of them gets " (2)". The
    // third note keeps an inline body, and exporting it must not convert it.
    void batchExportAndImportRoundTrip()
    {
        const qint64 first = addNote(0, QDate(2005, 3, 14), QStringLiteral("a/b:c"));
        addNote(0, QDate(2005, 3, 14), QStringLiteral("abc")); // the same file name
        addNote(0, QDate(2005, 3, 16), QStringLiteral("日记"), QStringLiteral("inline text"));
        QTextDocument doc;
        ShownNote shown;
        QVERIFY(notes().Locate(QStringLiteral("Id"), first));
        QVERIFY_OK(showNoteBody(notes(), &doc, &shown));
        doc.setHtml(QStringLiteral("<p><b>粗体</b> and plain</p>"));
        QVERIFY_OK(saveNoteBody(notes(), shown, doc));
        const quint64 unchanged = notes().changeCount();

        QTemporaryDir out;
        int written = 0;
        // written counts the files exported: 3 for the three notes. The change counter is compared
        // next to prove the table was not touched.
        QVERIFY_OK(exportNotesToFolder(notes(), out.path(), QStringLiteral("Work(3)"), &written));
        QCOMPARE(written, 3);
        QCOMPARE(notes().changeCount(), unchanged); // export converts nothing
        QStringList files = QDir(out.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files, QStringList({QStringLiteral("Work(3)(2005-3-14)abc (2).rtf"),
                                     QStringLiteral("Work(3)(2005-3-14)abc.rtf"),
                                     QStringLiteral("Work(3)(2005-3-16)日记.rtf")}));

        QStringList paths;
        for (const QString &f : files)
            paths << QDir(out.path()).filePath(f);
        paths << out.path() + QStringLiteral("/missing.rtf");
        int imported = 0;
        // The missing path makes the status fail and name that file, but the three existing files
        // are still imported into group 2 and stored.
        const Status s = importNoteFiles(notes(), paths, 2, &imported);
        QVERIFY(!s.ok());
        QVERIFY(s.message().contains(QStringLiteral("missing.rtf")));
        QCOMPARE(imported, 3);
        QVERIFY(!notes().needsSave());
        notes().setFilter(QStringLiteral("Group = 2"));
        notes().setFiltered(true);
        // Titles come back from the file names, " (2)" included. The note without that suffix
        // holds the rich body saved before export, so its text survives the round trip.
        QCOMPARE(listedTitles(),
                 QStringList({QStringLiteral("abc"), QStringLiteral("abc (2)"), QStringLiteral("日记")}));
        QVERIFY(notes().Locate(QStringLiteral("Title"), QStringLiteral("abc")));
        QCOMPARE(notes().FieldByName(QStringLiteral("workdate")).AsDate(), QDate(2005, 3, 14));
        QTextDocument back;
        loadNoteBody(notes().FieldByName(QStringLiteral("body")).AsString(),
                     notes().FieldByName(QStringLiteral("Id")).AsLargeInt(), &back);
        QVERIFY(back.toPlainText().contains(QStringLiteral("粗体 and plain")));
    }

    // "2005-3-1.rtf" has no caption(date) mark, so its whole base name becomes the title and the
    // work date is the clock's day, 14 Mar 2005. The group is the position passed in, 1.
    void importOfAFileWithoutDateTakesToday()
    {
        QTemporaryDir in;
        const QString path = in.path() + QStringLiteral("/2005-3-1.rtf");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("plain words");
        f.close();
        int imported = 0;
        QVERIFY_OK(importNoteFiles(notes(), {path}, 1, &imported));
        QCOMPARE(imported, 1);
        QCOMPARE(notes().FieldByName(QStringLiteral("workdate")).AsDate(), QDate(2005, 3, 14));
        QCOMPARE(notes().FieldByName(QStringLiteral("Title")).AsString(), QStringLiteral("2005-3-1"));
        QCOMPARE(notes().FieldByName(QStringLiteral("Group")).AsInteger(), 1);
    }
};

QTEST_MAIN(TestNotes)
#include "test_notes.moc"
