// The local side of a DAV sync: the records of one kind (the user's cards, or schedule
// items) as the sync engine sees them. A store gives each record an id that stays the same
// across syncs, a change stamp that differs whenever the record changed, and its payload
// as vCard or iCalendar text; it creates, replaces and removes records from such text.
#pragma once

#include "storage/Status.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessarin
{

struct DavLocalItem {
    QString id;
    QString stamp;
    QString uid; // the UID its payload carries
};

class DavLocalStore
{
public:
    virtual ~DavLocalStore() = default;

    // Cards (vCard) or schedule items (iCalendar).
    virtual bool addressBook() const = 0;
    virtual QList<DavLocalItem> items() = 0;
    // The record as vCard or iCalendar text (with its UID).
    virtual QByteArray payload(const QString &id) = 0;
    // Replaces record `id` ("" creates one) by the text; `result` gets its id, new stamp and
    // UID. A text the store cannot read is an error and changes nothing.
    virtual Status apply(const QString &id, const QByteArray &payload, DavLocalItem *result) = 0;
    virtual Status remove(const QString &id) = 0;
    // Makes what apply() and remove() changed durable. A store may keep such changes in
    // memory until then (saving a whole table for each record would be slow); the sync
    // calls it before it records them as done.
    virtual Status flush() { return {}; }
    // Whether record `id` holds what the text says (a server may store the text it was sent
    // folded or ordered differently). The default compares the unfolded lines as a set.
    virtual bool samePayload(const QString &id, const QByteArray &payload);
};

// Whether two vCard or iCalendar texts hold the same lines (unfolded, in any order), those
// starting with `ignored` (when given) left out.
bool DavSameLines(const QByteArray &a, const QByteArray &b, const QByteArray &ignored = {});

// The UID property of vCard or iCalendar text (the first one, unfolded, its escapes
// undone); "" when none.
QString DavPayloadUid(const QByteArray &payload);

} // namespace tessarin
