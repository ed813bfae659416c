// The notebook, its groups window and its search window as a user drives them: groups with
// counts, new notes that own their body member at once, saves that write only what changed,
// deletion with and without the question, periods, moving notes between groups, deleting a
// group, and the search with its history.
#include "notebook/MemberStore.h"
#include "notebook/NoteBodies.h"
#include "notebook/NoteGroups.h"
#include "notebook/windows/NoteFrm.h"
#include "notebook/windows/NoteGrp.h"
#include "notebook/windows/NoteSeek.h"
#include "platform/Clock.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "report/windows/RunReport.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"
#include "ui/CnCalendar.h"
#include "ui/Messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <memory>

using namespace tessarin;

// Qt Test fixture that drives TNoteFrm and the windows it opens, each test on a fresh staged
// folder. Message boxes never block: init installs a hook that records each box's text and returns
// m_answer in place of a click.
class TestNotebookWindows : public QObject
{
    Q_OBJECT
private:
    // Owns the staged program folder. cleanup resets it last, after the data module that stores
    // its files inside it.
    std::unique_ptr<test::StagedFolder> m_folder;
    // The data module the windows work on. init registers it with setDm, and cleanup unregisters
    // it before destroying it.
    std::unique_ptr<Tdm> m_dm;
    // Texts of the boxes, in the order they appeared. Tests compare the whole list, its size or
    // its last entry, so deletion clears it before the step it checks.
    QStringList m_boxes; // texts of the message boxes shown
    // The button the hook reports as pressed. init resets it to Ok, so a Cancel chosen by one
    // deletion row does not carry into the next test.
    int m_answer = QMessageBox::Ok;

    // The same notebook table the form uses, so tests can read its current record, RecordCount and
    // needsSave directly after driving the form.
    TGnTbl &notes() { return m_dm->NoteBook; }
    QString userArchive() const { return m_dm->UserDB.archivePath(); }
    // Archive number 1 is where new and converted note bodies are stored in these tests, so its
    // write stamp shows whether a body was written.
    QString noteArchive() const { return MemberStore::archivePath(MemberStore::noteArchiveName(1)); }

    // Three groups; notes stored in the user's archive before the window opens.
    void storeNotes(const QList<std::tuple<int, QDate, QString>> &rows)
    {
        // The groups table is opened, seeded and closed again so the form reads the groups from
        // storage when it opens. The order of the names gives the positions 0, 1 and 2 that the
        // rows' group numbers refer to.
        QVERIFY_OK(m_dm->NoteGrp.OpenTable());
        QVERIFY_OK(addDefaultNoteGroups(
            m_dm->NoteGrp, {QStringLiteral("Work"), QStringLiteral("Private"), QStringLiteral("Memo")}));
        QVERIFY_OK(m_dm->NoteGrp.CloseTable());
        QVERIFY_OK(notes().OpenTable());
        // Each tuple is (group position, work day, title). NewDate comes from the fixed clock, so
        // every stored note carries 14 Mar 2005 9:00.
        for (const auto &[group, day, title] : rows) {
            QVERIFY_OK(notes().Append());
            notes().FieldByName(QStringLiteral("Group")).setValue(group);
            notes().FieldByName(QStringLiteral("workdate")).setValue(day);
            notes().FieldByName(QStringLiteral("Title")).setValue(title);
            notes().FieldByName(QStringLiteral("NewDate")).setValue(Clock::now());
            QVERIFY_OK(notes().Post());
        }
        // The table is left closed so the form opens it itself and sees these rows as stored data.
        QVERIFY_OK(notes().CloseTable());
    }

    // Choosing a row in the group list is what enables the grid and New in these tests. The
    // comparison fails at once if the row does not exist.
    void choose(TNoteFrm &form, int group)
    {
        form.NoteGroup->setCurrentRow(group);
        QCOMPARE(form.NoteGroup->currentRow(), group);
    }

    // The period combo's indexes follow the order of NotePeriodUnit, so the unit cast to int is
    // the index.
    void setPeriod(TNoteFrm &form, NotePeriodUnit unit) { form.IOUnit->setCurrentIndex(int(unit)); }

    // Each caption is the group name followed by its note count in parentheses, e.g. "Work(2)".
    // Tests compare these to see counts follow every change.
    QStringList captions(const TNoteFrm &form)
    {
        QStringList texts;
        for (int i = 0; i < form.NoteGroup->count(); ++i)
            texts << form.NoteGroup->item(i)->text();
        return texts;
    }

    // Column 1 of the grid's model holds the title. The list follows the grid's row order, which
    // is the date order in the period checks.
    QStringList gridTitles(const TNoteFrm &form)
    {
        QStringList titles;
        for (int row = 0; row < form.NoteGrid->model()->rowCount(); ++row)
            titles << form.NoteGrid->model()->index(row, 1).data().toString();
        return titles;
    }

    // The window must be shown and active so that setFocus, focus changes and QTest key clicks
    // reach its widgets. The test fails if the window cannot be activated.
    void showForm(QWidget &form)
    {
        form.resize(1200, 800);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }

private Q_SLOTS:
    // Resets all process-wide state before each test: session, language file, data module, clock
    // and message hook.
    void init()
    {
        session() = Session();
        CloseLangFile();
        m_folder = std::make_unique<test::StagedFolder>();
        QVERIFY(QDir().mkpath(m_folder->path() + QStringLiteral("dat")));
        session().CurUserName = QStringLiteral("Tom");
        session().UserDataPath = m_folder->path() + QStringLiteral("dat/");
        session().LangName = QStringLiteral("中文(中国)");
        // The language file is named after LangName plus ".ini". The message texts compared below,
        // such as NoNoteFound, come from it.
        OpenLangFile(session().LangName + QStringLiteral(".ini"));
        m_dm = std::make_unique<Tdm>();
        m_dm->setProgramFolder(m_folder->path());
        // The user database is the file "Tom" under the dat folder created just above. A second
        // Tdm given the same file and password reads the same data.
        m_dm->UserDB.DatabaseFile = session().UserDataPath + QStringLiteral("Tom");
        m_dm->UserDB.password = QStringLiteral("user-test");
        // Registers the module so the windows built in the tests work on it and not on a module of
        // their own.
        setDm(m_dm.get());
        // Fixes "now" at 14 Mar 2005 9:00. New notes get that work date, and the Year period
        // starts in 2005.
        Clock::set(QDateTime(QDate(2005, 3, 14), QTime(9, 0)));
        m_boxes.clear();
        m_answer = QMessageBox::Ok;
        // The hook runs in place of the box's own loop, so modal questions return m_answer at once
        // and the test keeps running.
        setMessageBoxHook([this](QMessageBox &box) {
            m_boxes << box.text();
            return m_answer;
        });
    }

    // Undoes init in reverse order: the hook and clock first, then the module is unregistered
    // before it is freed, and the folder goes last.
    void cleanup()
    {
        setMessageBoxHook({});
        Clock::reset();
        setDm(nullptr);
        m_dm.reset();
        m_folder.reset();
    }

    // Work has one note in 2005 and one in 2004, Memo one, Private none. The captions count every
    // period: Work(2), Private(0), Memo(1). The grid and New stay disabled until a group is
    // chosen.
    void groupsWithCountsAndControlsAfterChoosing()
    {
        storeNotes({{0, QDate(2005, 3, 14), QStringLiteral("a")},
                    {0, QDate(2004, 1, 1), QStringLiteral("last year")},
                    {2, QDate(2005, 3, 1), QStringLiteral("c")}});
        TNoteFrm form;
        showForm(form);
        QCOMPARE(captions(form), QStringList({QStringLiteral("Work(2)"), QStringLiteral("Private(0)"),
                                              QStringLiteral("Memo(1)")}));
        QVERIFY(!form.NoteGrid->isEnabled());
        QVERIFY(!form.btnNew->isEnabled());
        // A click into the calendar before choosing a group says so.
        form.CnCalendar1Click();
        QCOMPARE(m_boxes, QStringList({QStringLiteral("请先选择左边的分组")}));

        // Choosing Work starts on the Year period of the clock's day. Only the 2005 note "a" is
        // listed, and stepping back is enabled.
        choose(form, 0);
        QVERIFY(form.NoteGrid->isEnabled());
        QVERIFY(form.btnNew->isEnabled());
        QCOMPARE(form.IOUnit->currentIndex(), int(NotePeriodUnit::Year));
        QCOMPARE(gridTitles(form), QStringList({QStringLiteral("a")}));
        QVERIFY(form.btnLast->isEnabled());
        // All lists both notes, the older one first, and disables both steps because that period
        // does not move.
        setPeriod(form, NotePeriodUnit::All);
        QCOMPARE(gridTitles(form), QStringList({QStringLiteral("last year"), QStringLiteral("a")}));
        QVERIFY(!form.btnLast->isEnabled());
        QVERIFY(!form.btnNext->isEnabled());
        // Back on Year, one step back moves the period and the calendar to 2004. The grid then
        // holds only "last year", and that note becomes the shown one.
        setPeriod(form, NotePeriodUnit::Year);
        form.btnLastClick();
        QCOMPARE(gridTitles(form), QStringList({QStringLiteral("last year")}));
        QCOMPARE(form.CnCalendar1->selectedDate().year(), 2004);
        // The shown note follows the cursor.
        QCOMPARE(form.NoteTitle->text(), QStringLiteral("last year"));
    }

    // storeNotes with no rows still creates the three groups. New in Private raises its count to 1
    // at once, and the row already has group 1, the clock's day and body "@!@1".
    void newNoteOwnsItsMemberBeforeTyping()
    {
        storeNotes({});
        TNoteFrm form;
        showForm(form);
        choose(form, 1);
        form.btnNew->trigger();
        QCOMPARE(captions(form).at(1), QStringLiteral("Private(1)"));
        QCOMPARE(notes().RecordCount(), 1);
        const qint64 id = notes().FieldByName(QStringLiteral("Id")).AsLargeInt();
        QCOMPARE(form.currentNoteId(), id);
        QCOMPARE(notes().FieldByName(QStringLiteral("body")).AsString(), QStringLiteral("@!@1"));
        QCOMPARE(notes().FieldByName(QStringLiteral("Group")).AsInteger(), 1);
        QCOMPARE(notes().FieldByName(QStringLiteral("workdate")).AsDate(), QDate(2005, 3, 14));
        // The archive numbered 1 already holds a member named for this id before any text is
        // typed. needsSave being false shows the row naming it was stored as well.
        QVERIFY(MemberStore::ExistsInZip(MemberStore::noteArchiveName(1), MemberStore::noteMemberName(id)));
        QVERIFY(!notes().needsSave());
        // Either the title has focus or no widget has focus at all. Both are accepted here.
        QVERIFY(form.NoteTitle->hasFocus() || !QApplication::focusWidget());
    }

    // Uses the archives' write stamps to prove that focus moving back and forth writes nothing
    // until text actually changes.
    void focusChangesWriteOnlyWhatChanged()
    {
        storeNotes({{0, QDate(2005, 3, 14), QStringLiteral("a")}});
        {
            TNoteFrm form;
            showForm(form);
            choose(form, 0);
            form.NoteEdit->setFocus(); // shows the note and converts the empty inline body
            QApplication::processEvents();
            // Stamps are taken after the first showing, so the comparisons below only see writes
            // caused by the later steps.
            const QString userStamp = test::writeStamp(userArchive());
            const QString noteStamp = test::writeStamp(noteArchive());
            // A stamp exists because the body was written into the note archive when the note was
            // shown.
            QVERIFY(!noteStamp.isEmpty());
            // Three round trips between title and body with no edits. Both stamps must stay the
            // same.
            for (int i = 0; i < 3; ++i) {
                form.NoteTitle->setFocus();
                QApplication::processEvents();
                form.NoteEdit->setFocus();
                QApplication::processEvents();
            }
            form.btnSave->trigger(); // disabled: nothing changed
            QCOMPARE(test::writeStamp(noteArchive()), noteStamp);
            QCOMPARE(test::writeStamp(userArchive()), userStamp);

            // Typing enables Save. Leaving the body then writes the note archive and disables Save
            // again.
            QTest::keyClicks(form.NoteEdit, QStringLiteral("typed"));
            QVERIFY(form.btnSave->isEnabled());
            form.NoteTitle->setFocus();
            QApplication::processEvents();
            QVERIFY(test::writeStamp(noteArchive()) != noteStamp);
            QVERIFY(!form.btnSave->isEnabled());

            // "bc" typed after the existing "a" gives "abc". Leaving the title stores it in the
            // row with nothing left pending.
            QTest::keyClicks(form.NoteTitle, QStringLiteral("bc"));
            form.NoteEdit->setFocus();
            QApplication::processEvents();
            QCOMPARE(notes().FieldByName(QStringLiteral("Title")).AsString(), QStringLiteral("abc"));
            QVERIFY(!notes().needsSave());
        }
        // Closing with nothing changed writes nothing either.
        QVERIFY(!notes().needsSave());
        // A second module on the same user file reads what really reached storage after the form
        // is gone. It does not see the first module's cursor.
        Tdm other;
        other.setProgramFolder(m_folder->path());
        other.UserDB.DatabaseFile = m_dm->UserDB.DatabaseFile;
        other.UserDB.password = m_dm->UserDB.password;
        QVERIFY_OK(other.NoteBook.OpenTable());
        QCOMPARE(other.NoteBook.FieldByName(QStringLiteral("Title")).AsString(), QStringLiteral("abc"));
        // The stored body text and the note's id are enough for loadNoteBody to find the member
        // that holds "typed".
        QTextDocument body;
        loadNoteBody(other.NoteBook.FieldByName(QStringLiteral("body")).AsString(),
                     other.NoteBook.FieldByName(QStringLiteral("Id")).AsLargeInt(), &body);
        QCOMPARE(body.toPlainText(), QStringLiteral("typed"));
    }

    // answer is what the hook returns. asked is whether a box must appear, and deleted is whether
    // the row must be gone. Only a note with both title and body empty is deleted without a
    // question.
    void deletion_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("empty title and body: no question")
            << QString() << QString() << int(QMessageBox::Cancel) << false << true;
        QTest::newRow("empty title, text in the body: asked, cancelled")
            << QString() << QStringLiteral("words") << int(QMessageBox::Cancel) << true << false;
        QTest::newRow("a title: asked, confirmed")
            << QStringLiteral("plan") << QString() << int(QMessageBox::Ok) << true << true;
        QTest::newRow("a title: asked, cancelled")
            << QStringLiteral("plan") << QString() << int(QMessageBox::Cancel) << true << false;
    }

    // Each row creates a note in Work, types its title and body, saves, then presses Delete with
    // the row's answer.
    void deletion()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);
        storeNotes({});
        TNoteFrm form;
        showForm(form);
        choose(form, 0);
        form.btnNew->trigger();
        QTest::keyClicks(form.NoteTitle, title);
        form.NoteEdit->setFocus();
        QTest::keyClicks(form.NoteEdit, body);
        form.btnSave->trigger();
        m_answer = answer;
        m_boxes.clear();
        form.btnDel->trigger();
        QCOMPARE(m_boxes.size(), asked ? 1 : 0);
        // The question must name the note's title. With an empty title the check always holds,
        // since every text contains the empty string.
        if (asked) QVERIFY(m_boxes.first().contains(title));
        QCOMPARE(notes().RecordCount(), deleted ? 0 : 1);
        // The Work caption follows the outcome: 0 after deletion, 1 when the deletion was
        // cancelled.
        QCOMPARE(captions(form).first(), deleted ? QStringLiteral("Work(0)") : QStringLiteral("Work(1)"));
        QVERIFY(!notes().needsSave());
    }

    // Two notes in Work, on 14 and 15 Mar. After choosing Work, the table's current note is "b",
    // as the check in Memo shows.
    void noteDroppedOnAnotherGroup()
    {
        storeNotes(
            {{0, QDate(2005, 3, 14), QStringLiteral("a")}, {0, QDate(2005, 3, 15), QStringLiteral("b")}});
        TNoteFrm form;
        showForm(form);
        choose(form, 0);
        const qint64 id = notes().FieldByName(QStringLiteral("Id")).AsLargeInt();
        // Dropping the note on position 2 moves it to Memo. Work goes from 2 to 1 and Memo from 0
        // to 1, and the move is stored at once.
        form.dropNoteOnGroup(id, 2);
        QCOMPARE(captions(form), QStringList({QStringLiteral("Work(1)"), QStringLiteral("Private(0)"),
                                              QStringLiteral("Memo(1)")}));
        QVERIFY(!notes().needsSave());
        choose(form, 2);
        QCOMPARE(gridTitles(form), QStringList({QStringLiteral("b")}));
    }

    // One note in Private (position 1) and one in Memo (position 2). The Private group is deleted
    // from the groups window.
    void deletingAGroupShiftsLaterNotes()
    {
        storeNotes({{1, QDate(2005, 3, 14), QStringLiteral("private")},
                    {2, QDate(2005, 3, 14), QStringLiteral("memo")}});
        TNoteFrm form;
        showForm(form);
        bool deletedOne = false;
        // The timer fires while btnSetGrp's trigger below is still running the groups window. The
        // lambda drives that window and closes it, which lets trigger return.
        QTimer::singleShot(0, this, [&] {
            auto *groups = form.findChild<TNoteGrpFrm *>();
            QVERIFY(groups);
            // Row 1 of the group grid is Private, so deleting it leaves Work and Memo.
            groups->GrpGrid->setCurrentIndex(groups->GrpGrid->model()->index(1, 1));
            groups->btnDelete->click();
            deletedOne = true;
            groups->btnClose->click();
        });
        form.btnSetGrp->trigger();
        QVERIFY(deletedOne);
        // Exactly one box appeared during the deletion, and the hook answered it with Ok.
        QCOMPARE(m_boxes.size(), 1);
        // Position 1 now means Memo: the private note counts there, the memo note (position 2)
        // nowhere; neither was removed.
        QCOMPARE(captions(form), QStringList({QStringLiteral("Work(0)"), QStringLiteral("Memo(1)")}));
        // A second module on the same files confirms that two groups remain and that both notes
        // are still stored.
        Tdm other;
        other.setProgramFolder(m_folder->path());
        other.UserDB.DatabaseFile = m_dm->UserDB.DatabaseFile;
        other.UserDB.password = m_dm->UserDB.password;
        QVERIFY_OK(other.NoteGrp.OpenTable());
        QCOMPARE(other.NoteGrp.RecordCount(), 2);
        QVERIFY_OK(other.NoteBook.OpenTable());
        QCOMPARE(other.NoteBook.RecordCount(), 2);
    }

    // Two notes in Work. Text is typed into the shown note's body before either preview is asked
    // for.
    void previewOfTheListedNotesUsesTheirBodies()
    {
        storeNotes(
            {{0, QDate(2005, 3, 14), QStringLiteral("a")}, {0, QDate(2005, 3, 15), QStringLiteral("b")}});
        TNoteFrm form;
        showForm(form);
        choose(form, 0);
        form.NoteEdit->setFocus();
        QTest::keyClicks(form.NoteEdit, QStringLiteral("body of b"));
        int previews = 0;
        // The report hook replaces showing the report dialog, so each preview only bumps the
        // counter and the test does not block.
        report::setReportDialogHook([&](QDialog &) { ++previews; });
        form.mnPreviewAll->trigger();
        form.btnPreview->trigger();
        report::setReportDialogHook({});
        QCOMPARE(previews, 2);
        QCOMPARE(m_boxes, QStringList());    // the layout found NoteBody and every field it prints
        QVERIFY(!form.btnSave->isEnabled()); // the typed body was saved before printing
    }

    // Four notes in three groups. "Plan" matches three titles in any letter case and across every
    // group, so the search is not limited to the chosen group.
    void searchListsWhatIsFoundAndKeepsHistory()
    {
        storeNotes({{0, QDate(2005, 3, 1), QStringLiteral("Plan A")},
                    {1, QDate(2005, 3, 14), QStringLiteral("my plan")},
                    {2, QDate(2005, 3, 16), QStringLiteral("PLANNING")},
                    {0, QDate(2005, 3, 2), QStringLiteral("other")}});
        TNoteFrm form;
        showForm(form);
        choose(form, 0);
        // Queues the steps in the search window, then triggers btnSeek, which runs that window
        // until the lambda closes it. Seek and the group control start disabled, and entering text
        // enables Seek.
        const auto search = [&](const QString &text, bool endOnly) {
            QTimer::singleShot(0, this, [&, text, endOnly] {
                auto *seek = form.findChild<TNoteSeekFrm *>();
                QVERIFY(seek);
                QVERIFY(!seek->btnSeek->isEnabled());
                QVERIFY(!seek->group->isEnabled());
                seek->notetitle->setCurrentText(text);
                if (endOnly) {
                    // Checking the end date and setting 14 Mar limits the search to notes up to
                    // and including that day.
                    seek->chkEndDate->setChecked(true);
                    seek->EndDate->setDate(QDate(2005, 3, 14));
                }
                QVERIFY(seek->btnSeek->isEnabled());
                seek->btnSeek->click();
                seek->btnClose->click();
            });
            form.btnSeek->trigger();
        };
        // The found notes replace the grid's list, and the grid is enabled for them.
        search(QStringLiteral("Plan"), false);
        QStringList found = gridTitles(form);
        found.sort();
        QCOMPARE(found, QStringList({QStringLiteral("PLANNING"), QStringLiteral("Plan A"),
                                     QStringLiteral("my plan")}));
        QVERIFY(form.NoteGrid->isEnabled());
        // Searching the same text again must not add a second history entry.
        search(QStringLiteral("Plan"), false);
        // With empty text and only the end date, Plan A (1 Mar), other (2 Mar) and my plan (14
        // Mar) are found, and PLANNING (16 Mar) is not.
        search(QString(), true);
        QCOMPARE(gridTitles(form).size(), 3); // Plan A, other, my plan: up to that day, every group
        // No hit shows the NoNoteFound text and keeps the list from the previous search.
        search(QStringLiteral("nothing like it"), false);
        QCOMPARE(m_boxes.last(), GetLangStr(QStringLiteral("NoNoteFound")));
        QCOMPARE(gridTitles(form).size(), 3); // the list stays

        // The history is written under the section "000" as notetitle.Items, newest first. The
        // repeated "Plan" appears once, and the empty search left no entry.
        QSettings file(m_folder->path() + QStringLiteral("Tessarin.ini"), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("000/notetitle.Items")).toStringList(),
                 QStringList({QStringLiteral("nothing like it"), QStringLiteral("Plan")}));
    }

    // Bodies are written directly before the window opens. Only the note titled 中秋 has a body that
    // contains the search text, and the title 外婆的菜谱 contains it too.
    void bodySearchListsHitsWithTheirSentence()
    {
        storeNotes({{0, QDate(2005, 3, 1), QStringLiteral("Plan A")},
                    {1, QDate(2005, 3, 14), QStringLiteral("中秋")},
                    {2, QDate(2005, 3, 16), QStringLiteral("外婆的菜谱")}});
        // showNoteBody fills shown with the note's id. saveNoteBody then writes the body for that
        // id.
        QVERIFY_OK(notes().OpenTable());
        for (notes().First(); !notes().Eof(); notes().Next()) {
            QTextDocument body;
            ShownNote shown;
            QVERIFY_OK(showNoteBody(notes(), &body, &shown));
            // The id after the sentence lets the hit check show that only the matching sentence is
            // listed, without the text that follows it.
            body.setPlainText(QStringLiteral("今年中秋节。我们全家去外婆家赏月！%1").arg(shown.id));
            if (notes().FieldByName(QStringLiteral("Title")).AsString() != u"中秋")
                body.setPlainText(QStringLiteral("nothing to find"));
            QVERIFY_OK(saveNoteBody(notes(), shown, body));
        }
        QVERIFY_OK(notes().CloseTable());
        TNoteFrm form;
        showForm(form);
        choose(form, 0);
        QStringList hits;
        bool listShown = false;
        // The timer drives the search window while btnSeek's trigger below runs it. The hit list
        // only becomes visible after a search in bodies.
        QTimer::singleShot(0, this, [&] {
            auto *seek = form.findChild<TNoteSeekFrm *>();
            QVERIFY(seek);
            QVERIFY(seek->HitList->isHidden());
            seek->notetitle->setCurrentText(QStringLiteral("外婆"));
            // With bodies searched, the title-only match 外婆的菜谱 is still a hit, and Plan A is not.
            seek->chkBody->setChecked(true);
            seek->btnSeek->click();
            listShown = seek->HitList->isVisible();
            QAbstractItemModel *model = seek->HitList->model();
            for (int row = 0; row < model->rowCount(); ++row)
                hits << model->index(row, 0).data().toString() + u'|' +
                            model->index(row, 1).data().toString();
            // Choosing the hit found by its body makes it the notebook's note.
            const QModelIndexList body =
                model->match(model->index(0, 0), Qt::DisplayRole, QStringLiteral("中秋"));
            QCOMPARE(body.size(), 1);
            seek->HitList->setCurrentIndex(body.first());
            // activated is emitted by hand, as a double click or Enter on the row would emit it.
            Q_EMIT seek->HitList->activated(body.first());
        });
        form.btnSeek->trigger();
        // Each hit is "title|text". For the body hit, the text is the sentence between "。" and "！"
        // that holds the search text. For the title hit, the text is its body.
        QVERIFY(listShown);
        hits.sort();
        QCOMPARE(hits, QStringList({QStringLiteral("中秋|我们全家去外婆家赏月！"),
                                    QStringLiteral("外婆的菜谱|nothing to find")}));
        // The grid lists both hits. The table's current note and the grid's current row are both
        // the activated 中秋 note.
        QStringList found = gridTitles(form);
        found.sort();
        QCOMPARE(found, QStringList({QStringLiteral("中秋"), QStringLiteral("外婆的菜谱")}));
        QCOMPARE(notes().FieldByName(QStringLiteral("Title")).AsString(), QStringLiteral("中秋"));
        QCOMPARE(form.NoteGrid->model()->index(form.NoteGrid->currentIndex().row(), 1).data().toString(),
                 QStringLiteral("中秋"));
    }
};

QTEST_MAIN(TestNotebookWindows)
#include "test_notebookwindows.moc"
