// What the local stores of cards and schedule items share: one table of the signed-in user
// as records with ids (its record numbers), change stamps and UIDs.
//
// Reading never moves the table or touches an edit in progress: the posted rows are read
// through a query of their own, whatever the table's filter shows. Writing goes through
// the table's own path (Edit or Append, the fill, Post with its before-post event, and the
// archive save at flush()), with the filter and the current row as they were once flushed;
// it is refused while a window edits or inserts a row, as moving the table would post or
// drop that edit. UIDs are kept in a small JSON file of the user's data folder, so that a
// record keeps the UID it came from the server with, and a record made here gets one of
// its own once.
#pragma once

#include "storage/Query.h"
#include "storage/Status.h"
#include "sync/DavLocalStore.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

namespace tessarin
{

class DavTable
{
public:
    // `key` names the record-number field; `unstamped` the fields (lower case) a record's
    // stamp leaves out (worked out anew by every post, or changed without a user's edit);
    // `transient` tells rows that are no records of the user (left out of items());
    // `busyKey` is the language key of the message for a refused write.
    DavTable(TDataSet &table, const QString &key, const QSet<QString> &unstamped,
             std::function<bool(TDataSet &row)> transient, const char *busyKey);
    ~DavTable();
    DavTable(const DavTable &) = delete;
    DavTable &operator=(const DavTable &) = delete;

    // Opens a table of the user's archive that is not open yet; false when the table is
    // not open after all or its member could not be read, so that a sync never takes an
    // unreadable table for an empty one (and deletes every record on the server).
    static bool readable(TDataSet &table);

    TDataSet &table() { return m_table; }

    // Every record with its stamp and UID (UIDs made for new records are saved).
    QList<DavLocalItem> items();
    // The posted rows as they are now; the caller may move this query's current row.
    TDataSet &rows();
    // The row of record `id` in rows(); -1 when there is none.
    int rowOf(const QString &id);
    // The record's UID; one is made (and kept) for a record that has none.
    QString uidOf(const QString &id);

    // Writes record `id` ("" or a record gone since: a new one) through the table's post
    // path; `fill` fills the row being edited (`replace` true) or inserted. `result` gets
    // the record's id, stamp and `uid` (one of its own when empty).
    Status write(const QString &id, const QString &uid, const std::function<Status(bool replace)> &fill,
                 DavLocalItem *result);
    // Deletes record `id`; one that is gone already is no error.
    Status erase(const QString &id);
    // Saves the table (and the UIDs) after write() and erase(), which change it in memory
    // only; refused while a window edits a row, as saving would post that edit.
    Status flush();

private:
    bool busy() const;
    // The table's filter is off and its current row free to move from the first write
    // until flush(): switching the filter for every record would read the whole table
    // each time. Nothing draws the table in between, as the sync takes a batch at once.
    void keepView();
    void restoreView();
    // The digest of the stamped fields of the row fields read (the current row, or the one
    // being walked) and of the UID.
    QString stampOf(TDataSet &row, const QString &uid);
    void loadUids();
    void saveUids();

    TDataSet &m_table;
    QString m_key;
    QSet<QString> m_unstamped;
    std::function<bool(TDataSet &)> m_transient;
    const char *m_busyKey;
    std::unique_ptr<TQuery> m_rows;
    quint64 m_rowsAt = 0;        // the table's change count when m_rows was read
    QHash<QString, int> m_rowOf; // id -> row of m_rows
    QString m_uidPath;
    QHash<QString, QString> m_uids; // id -> UID
    bool m_uidsChanged = false;
    bool m_unsaved = false; // written or erased since the last flush
    struct View {
        bool filtered = false;
        QVariant current; // the key of the current row
    };
    std::optional<View> m_view; // as the window had it, while writes go on
};

} // namespace tessarin
