// The full-text index of note bodies: the plain text of every note, searchable by words and
// phrases (NoteTextTokens), in an SQLite FTS5 file of the user's data folder. It is derived
// data, never part of the archives: a missing, damaged or outdated file is rebuilt from the
// bodies, and losing it loses nothing.
//
// Each note carries the stamp of the body it was read from: the archive number with the
// member's CRC-32 and size from the archive's directory, or a digest of an inline body. Each
// note archive carries the size and time of its file when its directory was last compared,
// so that bringing the index in step reads only the directories of archives that changed
// and only the bodies that changed, whoever changed them (the notebook, a restore, a
// synchronisation).
#pragma once

#include "storage/Status.h"

#include <QList>
#include <QString>

#include <functional>

struct sqlite3;

namespace tessarin
{

class TQuery;

class NoteTextIndex
{
public:
    NoteTextIndex() = default;
    ~NoteTextIndex();
    NoteTextIndex(const NoteTextIndex &) = delete;
    NoteTextIndex &operator=(const NoteTextIndex &) = delete;

    // UserDataPath + CurUserName + "NoteText.idx".
    static QString userIndexPath();

    // Opens the index at `path`, creating it when missing. A file that cannot be used as an
    // index of this layout is removed and started afresh. Readable by its owner only.
    Status open(const QString &path);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Brings the index in step with every NoteBook row, read through `query` (which must
    // name NoteBook): bodies that are new or changed are read and indexed, notes that are
    // gone are dropped. `progress(done, total)` follows the bodies being read. On error
    // the index keeps what it held before.
    using Progress = std::function<void(int done, int total)>;
    Status refresh(TQuery &query, const Progress &progress = {});

    // Indexes one note's plain text; `body` is its NoteBook.body, which gives the stamp.
    Status put(qint64 id, const QString &body, const QString &text);
    // Drops a note.
    Status remove(qint64 id);

    // Ids, ascending, of the notes whose text holds every word typed
    // (noteTextMatchExpression); none when nothing typed can be found.
    Status search(const QString &typed, QList<qint64> *ids);
    // The indexed text of a note; empty when it is not indexed.
    QString text(qint64 id) const;

    // Keep the signed-in user's index in step with a body just saved and a note just
    // deleted. Without an index file they do nothing: the next body search builds it.
    static Status noteSaved(qint64 id, const QString &body, const QString &text);
    static Status noteDeleted(qint64 id);

private:
    Status openFile(const QString &path);
    Status exec(const char *sql) const;
    Status failure(const QString &what) const;
    Status putStamped(qint64 id, const QString &stamp, const QString &text);

    sqlite3 *m_db = nullptr;
};

} // namespace tessarin
