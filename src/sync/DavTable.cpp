#include "sync/DavTable.h"

#include "platform/Session.h"
#include "storage/FieldValue.h"
#include "storage/GreenTbl.h"
#include "storage/MemoryDatabase.h"
#include "sync/DavLog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <filesystem>

namespace tessarin
{

DavTable::DavTable(TDataSet &table, const QString &key, const QSet<QString> &unstamped,
                   std::function<bool(TDataSet &row)> transient, const char *busyKey)
    : m_table(table), m_key(key), m_unstamped(unstamped), m_transient(std::move(transient)),
      m_busyKey(busyKey), m_uidPath(session().UserDataPath + QStringLiteral("dav-uids-") +
                                    table.name().toLower() + QStringLiteral(".json"))
{
    m_unstamped.insert(key.toLower());
    loadUids();
}

DavTable::~DavTable()
{
    restoreView();
    saveUids(); // records taken but not saved may still reach the disk with the table
}

void DavTable::keepView()
{
    if (m_view) return;
    m_view = View{m_table.Filtered(), m_table.IsEmpty() ? QVariant() : m_table.FieldByName(m_key).Value()};
    if (m_view->filtered) m_table.setFiltered(false);
}

void DavTable::restoreView()
{
    if (!m_view) return;
    if (m_view->filtered) m_table.setFiltered(true);
    if (m_view->current.isValid()) m_table.Locate(m_key, m_view->current);
    m_view.reset();
}

bool DavTable::readable(TDataSet &table)
{
    auto *stored = qobject_cast<TGnTbl *>(&table);
    if (stored && !stored->Active())
        if (Status s = stored->OpenTable(); !s)
            qCWarning(logDav).noquote() << "cannot open" << table.name() << ":" << s.message();
    return table.Active() && !(stored && stored->loadFailed());
}

bool DavTable::busy() const
{
    return m_table.State() == DataSetState::Edit || m_table.State() == DataSetState::Insert;
}

TDataSet &DavTable::rows()
{
    if (m_rows && m_rowsAt == m_table.changeCount() && m_rows->Active()) return *m_rows;
    if (!m_rows) {
        // A result table of its own for each store, as two stores of one table may live at once.
        static int stores = 0;
        m_rows = std::make_unique<TQuery>(m_table.memoryDatabase(),
                                          QStringLiteral("Dav%1%2").arg(m_table.name()).arg(++stores),
                                          QStringList{m_table.name()});
    }
    m_rowsAt = m_table.changeCount();
    m_rowOf.clear();
    if (Status s =
            m_rows->OpenSql(QStringLiteral("select * from ") + MemoryDatabase::quoteName(m_table.name()));
        !s) {
        qCWarning(logDav).noquote() << "cannot read" << m_table.name() << ":" << s.message();
        return *m_rows;
    }
    // The query has neither order nor filter: rows are walked in their positions.
    const int key = m_rows->FieldIndex(m_key);
    int row = 0;
    m_rows->ScanRows({key}, [&] { m_rowOf.insert(m_rows->FieldAt(key).AsString(), row++); });
    return *m_rows;
}

int DavTable::rowOf(const QString &id)
{
    rows();
    return m_rowOf.value(id, -1);
}

QString DavTable::stampOf(TDataSet &row, const QString &uid)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int f = 0; f < row.Fields().size(); ++f) {
        const FieldDef &def = row.Fields().at(f);
        if (def.calculated || m_unstamped.contains(def.name.toLower())) continue;
        hash.addData(fieldValueText(row.FieldAt(f).Value()).toUtf8());
        hash.addData(QByteArrayView("\x1f", 1));
    }
    hash.addData(uid.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

QList<DavLocalItem> DavTable::items()
{
    TDataSet &all = rows();
    QList<DavLocalItem> list;
    QSet<QString> ids;
    QList<int> fields;
    for (int f = 0; f < all.Fields().size(); ++f)
        fields << f;
    const int key = all.FieldIndex(m_key);
    all.ScanRows(fields, [&] {
        if (m_transient && m_transient(all)) return;
        const QString id = all.FieldAt(key).AsString();
        const QString uid = uidOf(id);
        list << DavLocalItem{id, stampOf(all, uid), uid};
        ids.insert(id);
    });
    // UIDs of records deleted here are not needed any more.
    for (auto it = m_uids.begin(); it != m_uids.end();) {
        if (ids.contains(it.key())) {
            ++it;
        } else {
            it = m_uids.erase(it);
            m_uidsChanged = true;
        }
    }
    saveUids();
    return list;
}

QString DavTable::uidOf(const QString &id)
{
    QString &uid = m_uids[id];
    if (uid.isEmpty()) {
        uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_uidsChanged = true;
    }
    return uid;
}

Status DavTable::write(const QString &id, const QString &uid, const std::function<Status(bool replace)> &fill,
                       DavLocalItem *result)
{
    if (busy()) return Status::error(DavText(m_busyKey));
    keepView();
    const bool found = !id.isEmpty() && m_table.Locate(m_key, id.toLongLong());
    Status s = found ? m_table.Edit() : m_table.Append();
    if (s) s = fill(found);
    if (s) s = m_table.Post();
    if (!s) {
        m_table.Cancel();
        restoreView();
        return s;
    }
    result->id = m_table.FieldByName(m_key).AsString();
    if (!uid.isEmpty()) {
        m_uids.insert(result->id, uid);
        m_uidsChanged = true;
    }
    result->uid = uidOf(result->id);
    result->stamp = stampOf(m_table, result->uid);
    m_unsaved = true;
    return {};
}

Status DavTable::erase(const QString &id)
{
    if (busy()) return Status::error(DavText(m_busyKey));
    keepView();
    if (!m_table.Locate(m_key, id.toLongLong())) return {};
    if (Status s = m_table.Delete(); !s) {
        restoreView();
        return s;
    }
    if (m_uids.remove(id)) m_uidsChanged = true;
    m_unsaved = true;
    return {};
}

Status DavTable::flush()
{
    restoreView();
    // The UIDs first: a record on disk without its server UID would come back as a copy.
    saveUids();
    if (!m_unsaved) return {};
    // A table of the user's archive is saved as its window saves it; a table kept only in
    // memory has nothing to save. Saving finishes an edit, so none may have begun since.
    auto *stored = qobject_cast<TGnTbl *>(&m_table);
    if (stored && busy()) return Status::error(DavText(m_busyKey));
    if (stored)
        if (Status s = stored->SaveTable(); !s)
            return Status::error(DavText("DavLocalSaveFailed").arg(s.message()));
    m_unsaved = false;
    return {};
}

void DavTable::loadUids()
{
    QFile file(m_uidPath);
    if (!file.open(QIODevice::ReadOnly)) return; // none kept yet
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        // Records then get UIDs of their own again; the sync state still pairs them.
        qCWarning(logDav).noquote() << "cannot read" << m_uidPath << ":" << error.errorString();
        return;
    }
    const QJsonObject map = document.object();
    for (auto it = map.begin(); it != map.end(); ++it)
        m_uids.insert(it.key(), it.value().toString());
}

void DavTable::saveUids()
{
    if (!m_uidsChanged) return;
    QJsonObject map;
    for (auto it = m_uids.cbegin(); it != m_uids.cend(); ++it)
        map.insert(it.key(), it.value());
    // Replaced whole, but not forced to the disk: it is written with every record taken
    // from the server, and a UID lost with the system only means a new one for its record.
    const QString part = m_uidPath + QStringLiteral(".part");
    QFile file(part);
    const QByteArray bytes = QJsonDocument(map).toJson(QJsonDocument::Compact);
    std::error_code renamed;
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()) {
        file.close();
        std::filesystem::rename(QFile::encodeName(part).toStdString(),
                                QFile::encodeName(m_uidPath).toStdString(), renamed);
        if (!renamed) {
            m_uidsChanged = false;
            return;
        }
    }
    // Tried again at the next change; meanwhile the UIDs hold in memory.
    qCWarning(logDav).noquote() << "cannot write" << m_uidPath << ":"
                                << (renamed ? QString::fromStdString(renamed.message()) : file.errorString());
}

} // namespace tessarin
