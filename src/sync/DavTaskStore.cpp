#include "sync/DavTaskStore.h"

#include "scheduler/TaskICal.h"
#include "sync/DavLog.h"
#include "sync/DavTable.h"

namespace tessarin
{

namespace
{

// The schedule's rows of anniversaries are made from the address book for the days shown.
bool isAnniversary(TDataSet &row)
{
    return row.FieldByName(QStringLiteral("TaskContacters")).AsString() == QLatin1String("qavrelo");
}

class DavTaskStore : public DavLocalStore
{
public:
    DavTaskStore(TDataSet &task, const ICalTexts &texts)
        : m_texts(texts), m_writer(texts),
          m_table(task, QStringLiteral("TaskID"),
                  // Moved on by reminders, not by the user's edits.
                  {QStringLiteral("nextrmdtime")}, isAnniversary, "DavTasksBusy")
    {
    }

    bool addressBook() const override { return false; }
    QList<DavLocalItem> items() override { return m_table.items(); }

    QByteArray payload(const QString &id) override
    {
        const int row = m_table.rowOf(id);
        if (row < 0) return {};
        TDataSet &rows = m_table.rows();
        rows.MoveTo(row);
        return m_writer.write(rows, m_table.uidOf(id));
    }

    Status apply(const QString &id, const QByteArray &payload, DavLocalItem *result) override
    {
        ICalItem item;
        if (Status s = ReadICalItem(payload, m_texts, &item); !s)
            return Status::error(DavText("DavItemUnreadable").arg(s.message()));
        TDataSet &task = m_table.table();
        return m_table.write(
            id, item.uid.trimmed(),
            [&](bool replace) {
                // Calendar programs keep the X- properties they do not know: what they
                // changed shows in the standard ones, against the row as it was written.
                ICalItem sent;
                if (replace && item.own &&
                    ReadICalItem(m_writer.write(task, m_table.uidOf(id)), m_texts, &sent).ok())
                    TakeChangedProperties(&item, sent);
                return FillTaskRow(task, item, m_texts, replace);
            },
            result);
    }

    // DTSTAMP tells when a text was written, not what it says.
    bool samePayload(const QString &id, const QByteArray &payload) override
    {
        return DavSameLines(this->payload(id), payload, "DTSTAMP");
    }

    Status remove(const QString &id) override { return m_table.erase(id); }
    Status flush() override { return m_table.flush(); }

private:
    const ICalTexts &m_texts;
    ICalRowWriter m_writer;
    DavTable m_table;
};

} // namespace

std::unique_ptr<DavLocalStore> MakeDavTaskStore(TDataSet &task, const ICalTexts &texts)
{
    if (!DavTable::readable(task)) return nullptr;
    return std::make_unique<DavTaskStore>(task, texts);
}

} // namespace tessarin
