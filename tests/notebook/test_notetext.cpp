// The full-text index of note bodies: how text is cut into terms, what a typed text finds
// (Chinese phrases of any length, English words, typed query syntax taken as text), the
// matching sentence, and the index kept in step with saves, deletes and bodies changed
// behind its back, rebuilt when its file is lost or damaged.
#include "notebook/MemberStore.h"
#include "notebook/NoteBodies.h"
#include "notebook/NoteSearch.h"
#include "notebook/NoteTextIndex.h"
#include "notebook/NoteTextTokens.h"
#include "notebook/RichText.h"
#include "platform/Session.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTextDocument>
#include <memory>

using namespace tessarin;

namespace
{

// Feeds the text to the tokenizer as UTF-8 and collects each term it reports in order; a term
// marked as a prefix gets a trailing "*", so a data row can show prefix terms apart from whole
// terms.
QStringList termsOf(const QString &text, NoteTokenMode mode)
{
    QStringList list;
    const QByteArray utf8 = text.toUtf8();
    tokenizeNoteText(std::string_view(utf8.constData(), size_t(utf8.size())), mode,
                     [&](std::string_view term, int, int, bool prefix) {
                         list << QString::fromUtf8(term.data(), qsizetype(term.size())) +
                                     (prefix ? QStringLiteral("*") : QString());
                         return 0;
                     });
    return list;
}

} // namespace

class TestNoteText : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<test::StagedFolder> m_folder;
    std::unique_ptr<Tdm> m_dm;
    // found() maps hits back with key(), so the titles used in one test must differ; an id with no
    // title here comes back as an empty string.
    QMap<QString, qint64> m_ids; // by title

    TGnTbl &notes() { return m_dm->NoteBook; }

    // A note saved as the notebook saves it: its row, then its body as a member.
    qint64 addNote(const QString &title, const QString &body)
    {
        TGnTbl &t = notes();
        if (!t.Append()) return -1;
        t.FieldByName(QStringLiteral("Title")).setValue(title);
        t.FieldByName(QStringLiteral("workdate")).setValue(QDate(2026, 3, 1));
        // The row is posted before the body is saved, because the body is stored under the id the
        // post assigns.
        if (!t.Post()) return -1;
        const qint64 id = t.FieldByName(QStringLiteral("Id")).AsLargeInt();
        QTextDocument doc;
        ShownNote shown;
        // showNoteBody fills the ShownNote that saveNoteBody needs, so it runs first even though
        // the loaded text is replaced at once; a failure at any step gives -1, which the callers
        // check with > 0.
        if (!showNoteBody(t, &doc, &shown)) return -1;
        doc.setPlainText(body);
        if (!saveNoteBody(t, shown, doc)) return -1;
        m_ids[title] = id;
        return id;
    }

    QStringList found(NoteTextIndex &index, const QString &typed)
    {
        QList<qint64> ids;
        // A failed search comes back as one "error: " entry, so the comparison prints the message
        // instead of a bare mismatch.
        if (Status s = index.search(typed, &ids); !s) return {QStringLiteral("error: ") + s.message()};
        QStringList titles;
        for (const qint64 id : ids)
            titles << m_ids.key(id);
        // Sorted because the search gives no order the tests rely on.
        titles.sort();
        return titles;
    }

    // Opening alone does not read the notes; the refresh brings the index in step with the
    // notebook table, which here means reading every body saved so far.
    void openIndex(NoteTextIndex &index)
    {
        QVERIFY_OK(index.open(NoteTextIndex::userIndexPath()));
        QVERIFY_OK(index.refresh(m_dm->TmpQry));
    }

    // The three bodies every search row is checked against: one Chinese with an English sentence
    // on its second line, one Chinese with a Latin word run into Chinese, and one English full of
    // quotes, NEAR, a hyphen and stars.
    void addTypicalNotes()
    {
        QVERIFY(
            addNote(QStringLiteral("中秋"), QStringLiteral("今年中秋节我们全家去外婆家赏月。\n吃了很多月饼，"
                                                           "The moon was bright.")) > 0);
        QVERIFY(addNote(QStringLiteral("会议"),
                        QStringLiteral("下午三点开会，讨论年度计划。带上 iPhone手机 和报告！")) > 0);
        QVERIFY(addNote(QStringLiteral("Shopping"),
                        QStringLiteral(
                            "Buy milk, eggs and \"fresh\" bread. NEAR the station; a-b test *star*")) > 0);
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<test::StagedFolder>(false);
        QVERIFY(QDir().mkpath(m_folder->path() + QStringLiteral("dat")));
        // A fresh session per test, so one test's user and data path never reach the next; the
        // index file's name comes from the user, as the TomNoteText.idx pattern below shows.
        session() = Session();
        session().CurUserName = QStringLiteral("Tom");
        session().UserDataPath = m_folder->path() + QStringLiteral("dat/");
        m_dm = std::make_unique<Tdm>();
        m_dm->setProgramFolder(m_folder->path());
        m_dm->UserDB.DatabaseFile = session().UserDataPath + QStringLiteral("Tom");
        QVERIFY_OK(notes().OpenTable());
        m_ids.clear();
    }

    void cleanup()
    {
        m_dm.reset();
        m_folder.reset();
    }

    void terms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("query");
        QTest::addColumn<QStringList>("expected");
        // Each Chinese run gives every pair of neighbouring characters and then its last character
        // alone; 中秋节 gives 中秋, 秋节, 节, and the full stop ends the run.
        QTest::newRow("Chinese in pairs, the last character alone")
            << QStringLiteral("中秋节。") << false << QStringList{"中秋", "秋节", "节"};
        // A query needs only the pairs, since the text's pairs already cover every neighbouring
        // pair the query can hold.
        QTest::newRow("a query phrase needs no term for its last character")
            << QStringLiteral("中秋节") << true << QStringList{"中秋", "秋节"};
        // A lone typed character cannot form a pair, so it becomes a prefix and matches any pair
        // that starts with it.
        QTest::newRow("one character is a prefix") << QStringLiteral("月") << true << QStringList{"月*"};
        // Full-width letters become ASCII before lower-casing, so ＷＯＲＬＤ and world give the same
        // term.
        QTest::newRow("Latin words lower-cased, full-width read as ASCII")
            << QStringLiteral("Hello, ＷＯＲＬＤ 2026!") << false << QStringList{"hello", "world", "2026"};
        QTest::newRow("mixed") << QStringLiteral("iPhone手机x") << false
                               << QStringList{"iphone", "手机", "机", "x"};
        // In a query a Chinese run followed by Latin still gives its last character alone, as the
        // text did in the row above.
        QTest::newRow("a run inside a query ends as in the text")
            << QStringLiteral("手机abc") << true << QStringList{"手机", "机", "abc"};
        QTest::newRow("punctuation only") << QStringLiteral("*-\"「」") << true << QStringList{};
    }
    void terms()
    {
        QFETCH(QString, text);
        QFETCH(bool, query);
        QFETCH(QStringList, expected);
        QCOMPARE(termsOf(text, query ? NoteTokenMode::Query : NoteTokenMode::Document), expected);
    }

    void invalidUtf8SeparatesTerms()
    {
        // Bytes that are not valid UTF-8 stand between and after the two words; they end a term
        // and make none.
        const char bytes[] = "ab\xff\xc0\x80"
                             "cd\xe4\xb8";
        QStringList list;
        tokenizeNoteText(std::string_view(bytes, sizeof bytes - 1), NoteTokenMode::Document,
                         [&](std::string_view term, int, int, bool) {
                             list << QString::fromUtf8(term.data(), qsizetype(term.size()));
                             return 0;
                         });
        QCOMPARE(list, (QStringList{"ab", "cd"}));
    }

    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("a Chinese word") << QStringLiteral("月饼") << QStringList{"中秋"};
        // Becomes the prefix 赏*, which finds the pair 赏月.
        QTest::newRow("one Chinese character") << QStringLiteral("赏") << QStringList{"中秋"};
        QTest::newRow("trailing punctuation is no text") << QStringLiteral("月。") << QStringList{"中秋"};
        QTest::newRow("a longer phrase") << QStringLiteral("讨论年度计划") << QStringList{"会议"};
        // Becomes the pair 中家, which no body holds, although both characters occur.
        QTest::newRow("characters not side by side") << QStringLiteral("中家") << QStringList{};
        QTest::newRow("an English word, any case") << QStringLiteral("MOON") << QStringList{"中秋"};
        // Latin words get no prefix, so a word's first letters find nothing.
        QTest::newRow("a part of a word is no word") << QStringLiteral("moo") << QStringList{};
        QTest::newRow("every word typed") << QStringLiteral("milk bread") << QStringList{"Shopping"};
        // Every typed term must be found in one note; no note holds both.
        QTest::newRow("one word missing") << QStringLiteral("milk 月饼") << QStringList{};
        QTest::newRow("Latin word before Chinese") << QStringLiteral("iPhone手机") << QStringList{"会议"};
        QTest::newRow("typed quotes are text") << QStringLiteral("\"fresh\"") << QStringList{"Shopping"};
        QTest::newRow("an unbalanced quote") << QStringLiteral("\"fresh") << QStringList{"Shopping"};
        QTest::newRow("NEAR is a word") << QStringLiteral("near") << QStringList{"Shopping"};
        QTest::newRow("NEAR( is no syntax") << QStringLiteral("NEAR(milk eggs)") << QStringList{};
        // The star is dropped and sta is looked up as a whole word, which no note holds.
        QTest::newRow("a star is no prefix") << QStringLiteral("sta*") << QStringList{};
        QTest::newRow("a star around a word") << QStringLiteral("*star*") << QStringList{"Shopping"};
        QTest::newRow("a minus is no NOT") << QStringLiteral("-milk") << QStringList{"Shopping"};
        QTest::newRow("a hyphenated word") << QStringLiteral("a-b") << QStringList{"Shopping"};
        // OR becomes the plain word or, which no note holds, so nothing is found instead of a
        // union.
        QTest::newRow("OR is a word") << QStringLiteral("milk OR 月饼") << QStringList{};
        QTest::newRow("only punctuation finds nothing") << QStringLiteral("* - \"") << QStringList{};
        // text and milk are two words, and no note holds text.
        QTest::newRow("column filter syntax") << QStringLiteral("text:milk") << QStringList{};
    }
    void search()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, titles);
        addTypicalNotes();
        NoteTextIndex index;
        openIndex(index);
        QCOMPARE(found(index, typed), titles);
    }

    void sentence_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("Chinese sentence") << QStringLiteral("今天下雨。我们去外婆家赏月！然后回家。")
                                          << QStringLiteral("外婆") << QStringLiteral("我们去外婆家赏月！");
        QTest::newRow("English, another case")
            << QStringLiteral("First one. The Moon was bright. Last") << QStringLiteral("moon")
            << QStringLiteral("The Moon was bright.");
        QTest::newRow("a line is a sentence")
            << QStringLiteral("title\nbuy milk\nend") << QStringLiteral("milk") << QStringLiteral("buy milk");
        QTest::newRow("found by a piece")
            << QStringLiteral("x. a b test. y") << QStringLiteral("a-b") << QStringLiteral("a b test.");
        QTest::newRow("cut around the word")
            << QString(100, u'甲') + QStringLiteral("关键") + QString(100, u'乙') << QStringLiteral("关键")
            << u'…' + QString(20, u'甲') + QStringLiteral("关键") + QString(38, u'乙') + u'…';
    }
    void sentence()
    {
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(QString, sentence);
        QCOMPARE(matchingSentence(text, typed), sentence);
    }

    // Found by its body through the notebook's search, with the hits' sentences.
    void notebookSearchFindsBodies()
    {
        addTypicalNotes();
        // This note matches by its title only, to show title and body hits counted together.
        addNote(QStringLiteral("月饼清单"), QStringLiteral("nothing here"));
        NoteTextIndex index;
        openIndex(index);
        NoteSearchTerms terms;
        terms.title = QStringLiteral("月饼");
        QList<qint64> hits;
        // The typed text is searched in the bodies and the hits handed to the notebook search
        // beside the title filter.
        QVERIFY_OK(index.search(terms.title, &hits));
        terms.bodyHits = hits;
        int count = 0;
        QVERIFY_OK(runNoteSearch(m_dm->TmpQry, notes(), terms, &count));
        QCOMPARE(count, 2); // one by its title, one by its body
        // The newline and the full stop end sentences but the Chinese comma does not, so the
        // sentence holding 月饼 runs on into the English words.
        QCOMPARE(matchingSentence(index.text(m_ids[QStringLiteral("中秋")]), terms.title),
                 QStringLiteral("吃了很多月饼，The moon was bright."));
    }

    void keptInStepWithSavesAndDeletes()
    {
        addTypicalNotes();
        NoteTextIndex index;
        openIndex(index);
        // A save through the notebook updates the open index's file at once.
        QVERIFY(notes().Locate(QStringLiteral("Id"), m_ids[QStringLiteral("会议")]));
        QTextDocument doc;
        ShownNote shown;
        QVERIFY_OK(showNoteBody(notes(), &doc, &shown));
        doc.setPlainText(QStringLiteral("改到明天上午开会"));
        QVERIFY_OK(saveNoteBody(notes(), shown, doc));
        // The new text is found and the old one gone without a refresh.
        QCOMPARE(found(index, QStringLiteral("上午")), QStringList{"会议"});
        QCOMPARE(found(index, QStringLiteral("年度计划")), QStringList{});
        // A deleted note goes at once, and a refresh that missed it drops it too.
        QVERIFY_OK(NoteTextIndex::noteDeleted(m_ids[QStringLiteral("会议")]));
        QCOMPARE(found(index, QStringLiteral("上午")), QStringList{});
        QVERIFY(notes().Locate(QStringLiteral("Id"), m_ids[QStringLiteral("Shopping")]));
        QVERIFY_OK(notes().Delete());
        // Deleting the row through the table does not reach the index; the note stays findable
        // until the next refresh.
        QCOMPARE(found(index, QStringLiteral("milk")), QStringList{"Shopping"});
        QVERIFY_OK(index.refresh(m_dm->TmpQry));
        QCOMPARE(found(index, QStringLiteral("milk")), QStringList{});
    }

    // Bodies changed by another path (a restore, a synchronisation) are read again; the
    // others are not.
    void refreshReadsChangedBodies()
    {
        addTypicalNotes();
        NoteTextIndex index;
        openIndex(index);
        // Replace one member behind the notebook's back, as a restored archive would.
        QTextDocument other;
        other.setPlainText(QStringLiteral("恢复后的内容 restored"));
        const qint64 id = m_ids[QStringLiteral("中秋")];
        // Writes the member straight into the first note archive, so the notebook's own save path,
        // and with it the index, never sees the change.
        QVERIFY_OK(MemberStore::SaveToZip(MemberStore::noteArchiveName(1), MemberStore::noteMemberName(id),
                                          SaveRichLines(other)));
        int read = -1;
        // The progress callback's second argument is the number of bodies to read; only the
        // replaced one counts.
        QVERIFY_OK(index.refresh(m_dm->TmpQry, [&](int, int total) { read = total; }));
        QCOMPARE(read, 1);
        QCOMPARE(found(index, QStringLiteral("restored")), QStringList{"中秋"});
        QCOMPARE(found(index, QStringLiteral("月饼")), QStringList{});
        // Nothing changed: nothing is read.
        QVERIFY_OK(index.refresh(m_dm->TmpQry, [&](int, int total) { read = total; }));
        QCOMPARE(read, 0);
        // An old inline body is indexed as it stands.
        QVERIFY(notes().Append());
        notes().FieldByName(QStringLiteral("Title")).setValue(QStringLiteral("old"));
        // A body kept inline in the row and not as a member is indexed from the row.
        notes().FieldByName(QStringLiteral("body")).setValue(QStringLiteral("旧版本的正文"));
        QVERIFY_OK(notes().Post());
        m_ids[QStringLiteral("old")] = notes().FieldByName(QStringLiteral("Id")).AsLargeInt();
        QVERIFY_OK(index.refresh(m_dm->TmpQry));
        QCOMPARE(found(index, QStringLiteral("正文")), QStringList{"old"});
    }

    void rebuiltWhenLostOrDamaged()
    {
        addTypicalNotes();
        const QString path = NoteTextIndex::userIndexPath();
        {
            NoteTextIndex index;
            openIndex(index);
        }
        QVERIFY(QFile::exists(path));
        // The file must not be readable by group or others.
        QCOMPARE(QFile::permissions(path) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        QVERIFY(QFile::remove(path));
        {
            NoteTextIndex index;
            openIndex(index);
            QCOMPARE(found(index, QStringLiteral("月饼")), QStringList{"中秋"});
        }
        // Every file that starts with the index name goes, so nothing left beside it can be read
        // together with the damaged file.
        for (const QString &file :
             QDir(session().UserDataPath).entryList({QStringLiteral("TomNoteText.idx*")}))
            QVERIFY(QFile::remove(session().UserDataPath + file));
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // 8192 bytes of x stand where the index was; opening must start a new index from the notes
        // instead of failing.
        damaged.write(QByteArray(8192, 'x'));
        damaged.close();
        NoteTextIndex index;
        openIndex(index);
        QCOMPARE(found(index, QStringLiteral("milk")), QStringList{"Shopping"});
        // The archives never hold it.
        QStringList members;
        QVERIFY_OK(
            ZipArchive::listMembers(MemberStore::archivePath(MemberStore::noteArchiveName(1)), &members));
        for (const QString &member : members)
            QVERIFY2(member.startsWith(QStringLiteral("note")), qPrintable(member));
    }

    // Without an index file a save writes none: users who never search bodies pay nothing.
    void noIndexFileNoWork()
    {
        addTypicalNotes();
        // Saving notes without ever opening an index creates no index file.
        QVERIFY(!QFile::exists(NoteTextIndex::userIndexPath()));
    }
};

QTEST_MAIN(TestNoteText)
#include "test_notetext.moc"
