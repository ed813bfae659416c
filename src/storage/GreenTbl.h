// The archive table store. TGnDb is a database: one password-protected ZIP archive
// (DatabaseFile + ".gdb"). TGnTbl is a table kept in memory (a TDataSet) and stored whole
// as one member (FileName) of its database's archive.
//
// A table knows which members hold exactly its content (the member it loaded, the members
// it saved to, while it has not changed since): saving to such a member writes nothing, and
// closing a table writes only when it changed since it was loaded or saved. A table whose
// member was absent is written by SaveTable, and by CloseTable once it changed.
//
// Every load and save takes the machine-wide archive lock. A load or save that fails is
// tried again a bounded number of times (maxAttempts); then the caller gets the error. A
// table whose member exists but could not be read refuses to be saved until a load succeeds
// or the table is closed, so a later save never destroys data that was readable before.
#pragma once

#include "storage/DataSet.h"

#include <optional>

namespace tessarin
{

class TGnDb : public QObject
{
    Q_OBJECT
public:
    explicit TGnDb(QObject *parent = nullptr);

    QString DatabaseFile; // the archive's path without ".gdb"
    QString password;     // every member is encrypted with it

    QString archivePath() const { return DatabaseFile + QStringLiteral(".gdb"); }
};

class TGnTbl : public TDataSet
{
    Q_OBJECT
public:
    TGnTbl(MemoryDatabase &mdb, const QString &name, QObject *parent = nullptr);

    // Attempts of one load or save before the error reaches the caller.
    static constexpr int maxAttempts = 5;

    TGnDb *Database = nullptr;
    QString FileName; // the member name; an empty or blank name is never read or written
    // A read-only view of a member: SaveTable (and so CloseTable) never writes it.
    bool ReadOnly = false;

    // Creates the empty table from its field definitions and loads it, unless it is open;
    // an open table whose last load failed is loaded again (and fails again while the member
    // stays unreadable).
    Status OpenTable();
    // Replaces structure and rows by the member's content when the archive and a
    // non-empty member exist.
    Status LoadTable();
    // Finishes an edit in progress and writes the whole table as its member, keeping every
    // other member; creates the archive. Writes nothing when the member holds the table's
    // content already. Refused while loadFailed().
    Status SaveTable();
    // Saves when open and changed since it was loaded or saved, and closes, also when the
    // save failed: its error is returned, and the caller reports it (the edits are gone from
    // memory). Touches no file but the archive.
    Status CloseTable();

    // Saves the tables that changed since they were loaded or saved (as CloseTable would),
    // with one archive write for all the tables of one archive; when two of them name one
    // member, the later one is written. Returns the first error; a table whose archive could
    // not be written keeps its changes for a later save.
    static Status SaveChangedTables(const QList<TGnTbl *> &tables);

    // True when the last load found the member but could not read it.
    bool loadFailed() const { return m_loadFailed; }
    // True when CloseTable would write the table.
    bool needsSave() const;

private:
    // A member as the table would read or write it now.
    struct Member {
        QString archive;
        QString name; // lower case: member names do not differ by case
        QString password;
        bool operator==(const Member &) const = default;
    };
    Member member() const;
    // The member holds the table's content from now on (it was just read or written).
    void inStepWith(const Member &m);
    bool isInStepWith(const Member &m) const;
    // Finishes an edit, checks that the table may be written and encodes it; `skip` when
    // there is nothing to write.
    Status prepareSave(bool onlyChanged, QByteArray *bytes, bool *skip);
    Status save(bool onlyChanged);
    Status saveError(const Status &status) const;

    bool m_loadFailed = false;
    QList<Member> m_inStep; // members holding the content of change count m_inStepAt
    quint64 m_inStepAt = 0;
    std::optional<Member> m_absent; // the member found absent when the table was created empty
    quint64 m_absentAt = 0;
};

} // namespace tessarin
