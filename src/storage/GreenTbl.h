// The archive table store. TGnDb is a database: one password-protected ZIP archive
// (DatabaseFile + ".gdb"). TGnTbl is a table kept in memory (a TDataSet) and stored whole
// as one member (FileName) of its database's archive.
//
// Every load and save takes the machine-wide archive lock. A load or save that fails is
// tried again a bounded number of times (maxAttempts); then the caller gets the error. A
// table whose member exists but could not be read refuses to be saved until a load succeeds
// or the table is closed, so a later save never destroys data that was readable before.
#pragma once

#include "storage/DataSet.h"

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
    // other member; creates the archive. Refused while loadFailed().
    Status SaveTable();
    // Saves when open and closes, also when the save failed: its error is returned, and the
    // caller reports it (the edits are gone from memory). Touches no file but the archive.
    Status CloseTable();

    // True when the last load found the member but could not read it.
    bool loadFailed() const { return m_loadFailed; }

private:
    bool m_loadFailed = false;
};

} // namespace tessarin
