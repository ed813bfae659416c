/*
 * Keeps an SQLite FTS5 file that maps note ids to the plain text of their bodies, with a stamp for
 * each note and for each note archive file. A custom tokenizer registered on each connection cuts
 * text through tokenizeNoteText, in query mode for match expressions. refresh compares the stored
 * stamps with NoteBook and the archive files, then re-reads only changed bodies and drops vanished
 * notes in one transaction. put and remove change single notes, and the static noteSaved and
 * noteDeleted open the user's file for one change only when it already exists. A Statement wrapper
 * keeps the first SQLite error so that chained binds and steps stop there.
 */
#include "notebook/NoteTextIndex.h"

#include "notebook/MemberStore.h"
#include "notebook/NoteBodies.h"
#include "notebook/NoteLog.h"
#include "notebook/NoteTextTokens.h"
#include "platform/Session.h"
#include "storage/Query.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextDocument>

#include <sqlite3.h>

namespace tessarin
{

using namespace MemberStore;

namespace
{

// Raised whenever the terms or the tables change: an index of another layout is rebuilt.
constexpr int kLayoutVersion = 1;
const char *const kTokenizer = "tessarin_note";

// ---- the FTS5 tokenizer over NoteTextTokens

int tokenizerCreate(void *, const char **, int, Fts5Tokenizer **out)
{
    // The tokenizer keeps no state, but FTS5 needs a handle, so every instance shares the address
    // of this static.
    static int stateless;
    *out = reinterpret_cast<Fts5Tokenizer *>(&stateless);
    return SQLITE_OK;
}

void tokenizerDelete(Fts5Tokenizer *) {}

int tokenizerTokenize(Fts5Tokenizer *, void *context, int flags, const char *text, int length,
                      int (*token)(void *, int, const char *, int, int, int))
{
    // FTS5 marks query text with FTS5_TOKENIZE_QUERY, which selects query mode, where a trailing
    // single character is a prefix. The prefix flag is not passed on (tflags 0) because the "*" of
    // the match expression asks for prefix matching. A non-zero return from the callback ends the
    // walk and is returned to FTS5.
    const NoteTokenMode mode = flags & FTS5_TOKENIZE_QUERY ? NoteTokenMode::Query : NoteTokenMode::Document;
    return tokenizeNoteText(std::string_view(text, size_t(length)), mode,
                            [&](std::string_view term, int start, int end, bool) {
                                return token(context, 0, term.data(), int(term.size()), start, end);
                            });
}

bool registerTokenizer(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    // This is the FTS5 way to obtain its API table: "SELECT fts5(?1)" with a pointer bound under
    // the type "fts5_api_ptr" writes the table's address into `api`. If FTS5 is not compiled in,
    // `api` stays null.
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (!api) return false;
    // FTS5 keeps the pointer to this struct, so it must outlive the connection; a static one
    // serves every connection.
    static fts5_tokenizer tokenizer{tokenizerCreate, tokenizerDelete, tokenizerTokenize};
    return api->xCreateTokenizer(api, kTokenizer, nullptr, &tokenizer, nullptr) == SQLITE_OK;
}

// ---- statements

class Statement
{
public:
    // A failed prepare leaves m_rc non-OK, and then every bind, next and run below does nothing
    // and reports failure.
    Statement(sqlite3 *db, const char *sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int i, qint64 value)
    {
        // After the first error, later binds are skipped, so a chain of binds reports that first
        // error.
        if (m_rc == SQLITE_OK) m_rc = sqlite3_bind_int64(m_statement, i, value);
        return *this;
    }
    Statement &bind(int i, const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        if (m_rc == SQLITE_OK)
            m_rc = sqlite3_bind_text(m_statement, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while a row is there; ok() afterwards tells whether the end came without error.
    bool next()
    {
        // A statement that has already failed is not stepped again. SQLITE_ROW is allowed so that
        // next() can be called repeatedly while rows come.
        if (m_rc != SQLITE_OK && m_rc != SQLITE_ROW) return false;
        m_rc = sqlite3_step(m_statement);
        return m_rc == SQLITE_ROW;
    }
    // True only when the step ends with SQLITE_DONE at once. It suits statements that return no
    // rows; a returned row counts as failure.
    bool run() { return !next() && ok(); }
    bool ok() const { return m_rc == SQLITE_OK || m_rc == SQLITE_DONE || m_rc == SQLITE_ROW; }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    QString text(int column) const
    {
        // column_text is called before column_bytes, so the byte count is that of the UTF-8 text
        // that was just read.
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column)),
                                 sqlite3_column_bytes(m_statement, column));
    }

private:
    sqlite3_stmt *m_statement = nullptr;
    int m_rc = SQLITE_OK;
};

// ---- stamps of the stored bodies

QString archiveFileStamp(int n)
{
    // The archive stamp is "none" when the file is missing; otherwise it is the size and the
    // modification time in milliseconds. Either change makes refresh read the archive's directory
    // again.
    const QFileInfo file(archivePath(noteArchiveName(n)));
    if (!file.exists()) return QStringLiteral("none");
    return QString::number(file.size()) + u':' + QString::number(file.lastModified().toMSecsSinceEpoch());
}

// Stamps of bodies, reading each archive's directory at most once.
class BodyStamps
{
public:
    QString of(qint64 id, const QString &body)
    {
        // An inline body is stamped "=" plus the MD5 hex of its UTF-8 text. An archived body is
        // stamped "n:crc:size" from the archive's directory, or "n:-" when its member is not
        // listed.
        if (!isArchivedBody(body))
            return u'=' + QString::fromLatin1(
                              QCryptographicHash::hash(body.toUtf8(), QCryptographicHash::Md5).toHex());
        const int n = noteArchiveNumber(body);
        return QString::number(n) + u':' + directory(n).value(noteMemberName(id), QStringLiteral("-"));
    }

private:
    const QHash<QString, QString> &directory(int n)
    {
        const auto found = m_directories.constFind(n);
        if (found != m_directories.cend()) return *found;
        // The entry is created before the listing, so an unreadable archive is cached as empty and
        // its members all stamp as "-" without a second read.
        QHash<QString, QString> &members = m_directories[n];
        QList<ZipArchive::MemberInfo> listed;
        if (const Status s = ListZip(noteArchiveName(n), &listed); !s)
            qCWarning(logNotebook).noquote()
                << "note archive" << n << "unreadable for the text index:" << s.message();
        for (const ZipArchive::MemberInfo &member : listed)
            members.insert(member.name.toLower(),
                           QString::number(member.crc) + u':' + QString::number(member.size));
        return members;
    }

    QHash<int, QHash<QString, QString>> m_directories;
};

QString plainText(const QString &body, qint64 id)
{
    // loadNoteBody fills a document from the inline or archived body, and the document gives its
    // text without markup.
    QTextDocument document;
    loadNoteBody(body, id, &document);
    return document.toPlainText();
}

} // namespace

NoteTextIndex::~NoteTextIndex()
{
    close();
}

QString NoteTextIndex::userIndexPath()
{
    return session().UserDataPath + session().CurUserName + QStringLiteral("NoteText.idx");
}

Status NoteTextIndex::failure(const QString &what) const
{
    // The message includes SQLite's latest error text whenever a connection exists.
    return Status::error(
        QStringLiteral("The note text index cannot %1: %2")
            .arg(what, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("not open")));
}

Status NoteTextIndex::exec(const char *sql) const
{
    // Any error from the given SQL, which may hold several statements, becomes one "be updated"
    // failure.
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return failure(QStringLiteral("be updated"));
    return {};
}

Status NoteTextIndex::openFile(const QString &path)
{
    // Reopening first closes any earlier connection, so an index holds at most one.
    close();
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return failure(QStringLiteral("be opened"));
    // The file is readable and writable by its owner only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3_busy_timeout(m_db, 5000); // another copy of the program may be writing it
    // The tokenizer belongs to the connection, not the file, so it must be registered on every
    // open before the body table is used.
    if (!registerTokenizer(m_db)) return failure(QStringLiteral("register its tokenizer"));
    // A lost write costs a rebuild at most.
    if (Status s = exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL"); !s) return s;
    Statement version(m_db, "PRAGMA user_version");
    if (!version.next()) return failure(QStringLiteral("read its version"));
    // A new file reads version 0, and an index of another layout reads another number; both fall
    // through to the rebuild below.
    if (version.integer(0) == kLayoutVersion) {
        // A damaged file fails here rather than in the middle of a search.
        Statement check(m_db, "SELECT 1 FROM notes, archives, body LIMIT 0");
        return check.run() ? Status() : failure(QStringLiteral("be read"));
    }
    // The one-character prefix index serves searches for a single Chinese character, which
    // are prefixes of the pairs that character starts.
    return exec("BEGIN;"
                "DROP TABLE IF EXISTS notes; DROP TABLE IF EXISTS archives; DROP TABLE IF EXISTS body;"
                "CREATE TABLE notes(id INTEGER PRIMARY KEY, stamp TEXT NOT NULL);"
                "CREATE TABLE archives(n INTEGER PRIMARY KEY, stamp TEXT NOT NULL);"
                "CREATE VIRTUAL TABLE body USING fts5(text, tokenize='tessarin_note', prefix='1', columnsize=0);"
                "PRAGMA user_version=1;"
                "COMMIT");
}

Status NoteTextIndex::open(const QString &path)
{
    // The layout statement writes the literal 1, so changing kLayoutVersion alone would rebuild on
    // every open.
    static_assert(kLayoutVersion == 1, "the layout statement sets user_version");
    Status s = openFile(path);
    if (s) return s;
    // The extended error code is masked to its primary code, so every variant of a corrupt
    // database compares equal to SQLITE_CORRUPT. Without a connection, the error counts as a
    // failure to open.
    const int code = m_db ? sqlite3_errcode(m_db) & 0xFF : SQLITE_CANTOPEN;
    close();
    // Only a damaged file or a file that is not a database is deleted; any other error, such as a
    // busy or unreadable file, is returned and the file is kept.
    if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB) return s;
    qCInfo(logNotebook).noquote() << s.message() << "- starting it afresh";
    // The WAL and shared-memory files go with the main file, because a stale log could be replayed
    // into the fresh file. If any of them cannot be removed, the first error is returned.
    for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        if (QFile::exists(file) && !QFile::remove(file)) return s;
    s = openFile(path);
    if (!s) close();
    return s;
}

void NoteTextIndex::close()
{
    // With close_v2, SQLite finishes closing once any statements still open are finalized. Setting
    // m_db to null makes a second close do nothing.
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

Status NoteTextIndex::putStamped(qint64 id, const QString &stamp, const QString &text)
{
    // The old row is deleted before the insert so that a second put of the same id replaces its
    // text. The steps stop at the first failure without undoing earlier ones, so callers wrap this
    // in a savepoint or transaction.
    if (!Statement(m_db, "DELETE FROM body WHERE rowid = ?1").bind(1, id).run() ||
        !Statement(m_db, "INSERT INTO body(rowid, text) VALUES(?1, ?2)").bind(1, id).bind(2, text).run() ||
        !Statement(m_db, "INSERT OR REPLACE INTO notes(id, stamp) VALUES(?1, ?2)")
             .bind(1, id)
             .bind(2, stamp)
             .run())
        return failure(QStringLiteral("store note %1").arg(id));
    return {};
}

Status NoteTextIndex::put(qint64 id, const QString &body, const QString &text)
{
    if (!m_db) return failure(QStringLiteral("store note %1").arg(id));
    // A fresh BodyStamps reads the note's archive directory here, for this one note.
    BodyStamps stamps;
    // A savepoint opens a transaction of its own when none is open, so the text and the stamp are
    // stored together or not at all.
    if (Status s = exec("SAVEPOINT put"); !s) return s;
    Status s = putStamped(id, stamps.of(id, body), text);
    (void)exec(s ? "RELEASE put" : "ROLLBACK TO put; RELEASE put"); // a failure shows in the next statement
    return s;
}

Status NoteTextIndex::remove(qint64 id)
{
    // The two deletes have no transaction of their own here. refresh calls this inside its BEGIN.
    if (!m_db || !Statement(m_db, "DELETE FROM body WHERE rowid = ?1").bind(1, id).run() ||
        !Statement(m_db, "DELETE FROM notes WHERE id = ?1").bind(1, id).run())
        return failure(QStringLiteral("drop note %1").arg(id));
    return {};
}

Status NoteTextIndex::refresh(TQuery &query, const Progress &progress)
{
    if (!m_db) return failure(QStringLiteral("be brought in step"));
    struct Note {
        qint64 id;
        QString body;
        QString stamp;
    };
    QList<Note> notes;
    // All rows are read into memory and the query is closed before any body is loaded.
    if (Status s = query.OpenSql(QStringLiteral("select id, body from NoteBook")); !s) return s;
    const TField id = query.FieldByName(QStringLiteral("id"));
    const TField body = query.FieldByName(QStringLiteral("body"));
    for (query.First(); !query.Eof(); query.Next())
        notes.append({id.AsLargeInt(), body.AsString(), {}});
    query.Close();

    QHash<qint64, QString> indexed;
    QHash<int, QString> archives;
    {
        Statement stored(m_db, "SELECT id, stamp FROM notes");
        while (stored.next())
            indexed.insert(stored.integer(0), stored.text(1));
        Statement files(m_db, "SELECT n, stamp FROM archives");
        while (files.next())
            archives.insert(int(files.integer(0)), files.text(1));
        // The check comes after both loops, so an error in either one is reported, even one that
        // ended a loop early.
        if (!stored.ok() || !files.ok()) return failure(QStringLiteral("be read"));
    }

    // Which bodies changed: an archive whose file is as it was holds the same members.
    QHash<int, QString> files;
    BodyStamps stamps;
    QList<Note> changed;
    QSet<qint64> present;
    for (Note &note : notes) {
        present.insert(note.id);
        const QString old = indexed.value(note.id);
        if (isArchivedBody(note.body)) {
            const int n = noteArchiveNumber(note.body);
            if (!files.contains(n)) files.insert(n, archiveFileStamp(n));
            // When an archive file has the stamp it had at the last refresh and the note was last
            // indexed from that same archive, the note is skipped without its directory being
            // read. For example, note 7 in archive 3 with files[3] equal to archives[3] and old
            // stamp "3:…" is skipped.
            if (files[n] == archives.value(n) && old.startsWith(QString::number(n) + u':')) continue;
        }
        note.stamp = stamps.of(note.id, note.body);
        // A new note has an empty old stamp, so it always counts as changed.
        if (note.stamp != old) changed.append(note);
    }

    if (Status s = exec("BEGIN"); !s) return s;
    Status s;
    // Each loop stops at the first error. Notes stored in the index but no longer in NoteBook are
    // dropped first.
    for (auto it = indexed.cbegin(); s && it != indexed.cend(); ++it)
        if (!present.contains(it.key())) s = remove(it.key());
    for (qsizetype i = 0; s && i < changed.size(); ++i) {
        if (progress) progress(int(i), int(changed.size()));
        const Note &note = changed[i];
        s = putStamped(note.id, note.stamp, plainText(note.body, note.id));
    }
    // The stamps are written for every archive the notes refer to, and only after all changed
    // bodies were stored. An archive is never marked as compared while any of its members is left
    // unindexed.
    for (auto it = files.cbegin(); s && it != files.cend(); ++it)
        if (!Statement(m_db, "INSERT OR REPLACE INTO archives(n, stamp) VALUES(?1, ?2)")
                 .bind(1, it.key())
                 .bind(2, it.value())
                 .run())
            s = failure(QStringLiteral("store the archive stamps"));
    // The final call reports done equal to total, even when nothing changed (0 of 0).
    if (progress) progress(int(changed.size()), int(changed.size()));
    if (s) return exec("COMMIT");
    (void)exec("ROLLBACK"); // the index keeps what it held; the error below says why
    return s;
}

Status NoteTextIndex::search(const QString &typed, QList<qint64> *ids)
{
    ids->clear();
    const QString expression = noteTextMatchExpression(typed);
    // Input with nothing to find returns success with no ids, even when the index is not open.
    if (expression.isEmpty()) return {};
    if (!m_db) return failure(QStringLiteral("search"));
    // ORDER BY rowid returns ids in ascending order, as the header promises.
    Statement found(m_db, "SELECT rowid FROM body WHERE body MATCH ?1 ORDER BY rowid");
    found.bind(1, expression);
    while (found.next())
        ids->append(found.integer(0));
    return found.ok() ? Status() : failure(QStringLiteral("search"));
}

QString NoteTextIndex::text(qint64 id) const
{
    if (!m_db) return {};
    Statement row(m_db, "SELECT text FROM body WHERE rowid = ?1");
    row.bind(1, id);
    // A missing row and a failed statement both give an empty string.
    return row.next() ? row.text(0) : QString();
}

Status NoteTextIndex::noteSaved(qint64 id, const QString &body, const QString &text)
{
    const QString path = userIndexPath();
    // These helpers never create the file, so saving a note without an index costs nothing. Each
    // call opens its own connection, and the destructor closes it.
    if (!QFileInfo::exists(path)) return {};
    NoteTextIndex index;
    if (Status s = index.open(path); !s) return s;
    return index.put(id, body, text);
}

Status NoteTextIndex::noteDeleted(qint64 id)
{
    const QString path = userIndexPath();
    if (!QFileInfo::exists(path)) return {};
    NoteTextIndex index;
    if (Status s = index.open(path); !s) return s;
    return index.remove(id);
}

} // namespace tessarin
