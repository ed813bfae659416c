// Local records for DAV sync tests and benchmarks: texts kept in memory by id, each with a
// stamp that moves on every change.
#pragma once

#include "sync/DavLocalStore.h"

#include <QMap>
#include <QStringList>

namespace tessarin::test
{

class MemoryStore : public DavLocalStore
{
public:
    explicit MemoryStore(bool book) : m_book(book) {}

    bool addressBook() const override { return m_book; }
    QList<DavLocalItem> items() override
    {
        QList<DavLocalItem> list;
        for (auto it = m_records.cbegin(); it != m_records.cend(); ++it)
            list << DavLocalItem{it.key(), QString::number(it->stamp), DavPayloadUid(it->text)};
        return list;
    }
    QByteArray payload(const QString &id) override { return m_records.value(id).text; }
    Status apply(const QString &id, const QByteArray &payload, DavLocalItem *result) override
    {
        if (DavPayloadUid(payload).isEmpty()) return Status::error(QStringLiteral("no UID"));
        const QString key = id.isEmpty() ? QStringLiteral("L%1").arg(++m_next) : id;
        m_records[key] = {payload, ++m_clock};
        *result = {key, QString::number(m_clock), DavPayloadUid(payload)};
        return {};
    }
    Status remove(const QString &id) override
    {
        m_records.remove(id);
        return {};
    }

    // Test side: what a user does.
    QString add(const QByteArray &text)
    {
        DavLocalItem item;
        (void)apply(QString(), text, &item); // every text given here has a UID
        return item.id;
    }
    void edit(const QString &id, const QByteArray &text) { m_records[id] = {text, ++m_clock}; }
    QString idOf(const QString &uid) const
    {
        for (auto it = m_records.cbegin(); it != m_records.cend(); ++it)
            if (DavPayloadUid(it->text) == uid) return it.key();
        return {};
    }
    QStringList uids() const
    {
        QStringList list;
        for (const Record &r : m_records)
            list << DavPayloadUid(r.text);
        list.sort();
        return list;
    }

private:
    struct Record {
        QByteArray text;
        int stamp = 0;
    };
    bool m_book;
    QMap<QString, Record> m_records;
    int m_next = 0;
    int m_clock = 0;
};

// A vCard (book) or an iCalendar event with this UID and title.
QByteArray itemText(bool book, const QString &uid, const QString &title);

} // namespace tessarin::test
