/*
 * Presents the open address book to the CardDAV sync as a DavLocalStore. Row lookup, writes,
 * erasure and saving are handed to a DavTable keyed on the "userid" field. payload() builds a
 * vCard from a row with CardVCard. apply() reads the incoming vCard, writes its first card through
 * the table with FillCardFromVCard, and then stores any photo in the photo archive.
 * MakeDavCardStore gives no store when the book cannot be read.
 */
#include "sync/DavCardStore.h"

#include "addressbook/AddrVCard.h"
#include "addressbook/VCard.h"
#include "notebook/MemberStore.h"
#include "sync/DavLog.h"
#include "sync/DavTable.h"

namespace tessarin
{

namespace
{

class DavCardStore : public DavLocalStore
{
public:
    explicit DavCardStore(TDataSet &book)
        : m_table(book, QStringLiteral("userid"),
                  // Worked out by every post, or a mark of the window's.
                  {QStringLiteral("age"), QStringLiteral("chnchar"), QStringLiteral("weststar"),
                   QStringLiteral("workdate"), QStringLiteral("cardselected")},
                  {}, "DavCardsBusy")
    {
    }

    bool addressBook() const override { return true; }
    QList<DavLocalItem> items() override { return m_table.items(); }

    QByteArray payload(const QString &id) override
    {
        const int row = m_table.rowOf(id);
        // An id with no row gives an empty payload, not an error.
        return row < 0 ? QByteArray() : CardVCard(m_table.rows(), row, m_table.uidOf(id));
    }

    Status apply(const QString &id, const QByteArray &payload, DavLocalItem *result) override
    {
        QList<VCard> cards;
        // The call fails both when the payload cannot be read and when it holds no card. The
        // message says "no vCard" only when reading succeeded. Only the first card is used.
        if (Status s = ReadVCards(payload, &cards); !s || cards.isEmpty())
            return Status::error(
                DavText("DavItemUnreadable").arg(s ? QStringLiteral("no vCard") : s.message()));
        const VCard &card = cards.first();
        const VCardProperty *uid = card.first(QStringLiteral("UID"));
        VCardPhoto photo;
        const Status written = m_table.write(
            id, uid ? uid->text().trimmed() : QString(),
            [&](bool replace) { return FillCardFromVCard(m_table.table(), card, replace, &photo); }, result);
        if (!written) return written;
        // An empty photo member means the card carried no photo. The photo is saved only after the
        // card was written, so a failed photo save leaves the card already written.
        if (photo.member.isEmpty()) return {};
        return MemberStore::SaveToZip(PhotoArchiveName(), photo.member, photo.data);
    }

    Status remove(const QString &id) override { return m_table.erase(id); }
    Status flush() override { return m_table.flush(); }

private:
    DavTable m_table;
};

} // namespace

std::unique_ptr<DavLocalStore> MakeDavCardStore(TDataSet &addrBook)
{
    if (!DavTable::readable(addrBook)) return nullptr;
    return std::make_unique<DavCardStore>(addrBook);
}

} // namespace tessarin
