#include "addressbook/AddrBookLayout.h"

#include "addressbook/AddrFieldDefs.h"
#include "addressbook/Log.h"
#include "platform/ArchiveLock.h"
#include "storage/datamod.h"

#include <QCoreApplication>
#include <QStringList>
#include <utility>

namespace tessarin
{

namespace
{

// The stored address book read into the scratch table tmpTbl, which never writes back;
// discarded when this goes.
class StoredBook
{
public:
    explicit StoredBook(Tdm &d) : m_table(d.tmpTbl) {}
    ~StoredBook()
    {
        m_table.Close();
        m_table.FileName.clear();
        m_table.setIndexFieldNames(QString());
    }
    StoredBook(const StoredBook &) = delete;
    StoredBook &operator=(const StoredBook &) = delete;

    // `columns` shape the table only when no book is stored yet; a stored one keeps its own.
    Status open(const FieldDefs &columns)
    {
        m_table.Close();
        m_table.FileName = QStringLiteral("AddrBook");
        m_table.FieldDefinitions = columns;
        return m_table.OpenTable();
    }
    TGnTbl &table() { return m_table; }

private:
    TGnTbl &m_table;
};

// Appends a copy of every card of `from` to `to`, column by column by name, and posts it.
Status copyCards(TDataSet &from, TDataSet &to, bool carryGroup, const LayoutProgress &progress)
{
    QList<std::pair<int, int>> columns; // index in `from`, index in `to`
    for (int i = 0; i < from.Fields().size(); ++i) {
        if (const int target = to.FieldIndex(from.Fields().at(i).name); target >= 0)
            columns.append({i, target});
    }
    // Older layouts kept the groups of a card in `group`.
    const int group = carryGroup ? from.FieldIndex(QStringLiteral("group")) : -1;
    const int grpname = to.FieldIndex(QStringLiteral("grpname"));

    const int total = from.RecordCount();
    if (progress) progress(0, total);
    int done = 0;
    for (from.First(); !from.Eof(); from.Next()) {
        if (Status s = to.Append(); !s) return s;
        // A value the new column cannot hold (a text in a retyped date) is left out; the
        // rest of the card still comes over.
        for (const auto &[source, target] : std::as_const(columns))
            to.FieldAt(target).setValue(from.FieldAt(source).Value());
        if (group >= 0 && grpname >= 0 && to.FieldAt(grpname).AsString().isEmpty())
            to.FieldAt(grpname).setValue(from.FieldAt(group).Value());
        if (Status s = to.Post(); !s)
            return Status::error(
                QStringLiteral("Card %1 of %2 cannot be carried into the new address book layout: %3")
                    .arg(done + 1)
                    .arg(total)
                    .arg(s.message()));
        ++done;
        if (progress) progress(done, total);
    }
    return {};
}

// Builds a table of `columns` holding every card of `from`, then makes it AddrBook in one
// step. The numbers are copied, not drawn again: the table engine takes a userid written
// while inserting, and the next new card then gets the number after the highest.
Status carryCards(Tdm &d, TDataSet &from, const FieldDefs &columns, bool carryGroup,
                  const LayoutProgress &progress)
{
    TDataSet rebuilt(d.mdb, QStringLiteral("AddrBookRebuilt"));
    rebuilt.FieldDefinitions = columns;
    rebuilt.BeforePost = d.AddrBook.BeforePost;
    if (Status s = rebuilt.CreateDataSet(); !s) return s;
    if (Status s = copyCards(from, rebuilt, carryGroup, progress); !s) return s;

    QStringList names;
    for (const FieldDef &def : rebuilt.Fields())
        names.append(MemoryDatabase::quoteName(def.name));
    const QString list = names.join(u',');
    d.AddrBook.FieldDefinitions = columns;
    return d.AddrBook.Recreate(rebuilt.Fields(), [&] {
        return d.mdb.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                              .arg(MemoryDatabase::quoteName(d.AddrBook.name()), list,
                                   MemoryDatabase::quoteName(rebuilt.name())));
    });
}

// The reference grew beyond the user's copy: the copy becomes the reference and the stored
// cards move into its layout.
Status upgradeLayout(Tdm &d)
{
    // What is open in memory is what must be carried over.
    if (d.AddrBook.Active()) {
        if (Status s = d.AddrBook.SaveTable(); !s) return s;
    }
    const FieldDefs columns = AddrBookColumns(d.AddrFld);
    StoredBook stored(d);
    if (Status s = stored.open(columns); !s) return s;
    TGnTbl &cards = stored.table();
    cards.setIndexFieldNames(cards.FieldIndex(QStringLiteral("userid")) >= 0 ? QStringLiteral("userid;name")
                                                                             : QStringLiteral("name"));

    if (Status s = CopyReferenceFieldDefs(d); !s) return s;
    CreateAddrBookFldDef(d);
    if (Status s = carryCards(d, cards, d.AddrBook.FieldDefinitions, true, {}); !s) {
        // The user's own copy stays until the cards can follow it.
        d.UAddrFld.Close();
        logIfFailed(logAddressBook, d.UAddrFld.OpenTable(),
                    QStringLiteral("reading the user's field definitions again"));
        CreateAddrBookFldDef(d);
        return s;
    }
    // The book first: should the program end between the two saves, the shorter copy
    // brings the upgrade back at the next sign-in.
    if (Status s = d.AddrBook.SaveTable(); !s) return s;
    return d.UAddrFld.CloseTable();
}

} // namespace

Status CreateAddrBookFromUAddrFld(Tdm &d)
{
    Status first = SetAddrFld(d);
    const auto keep = [&first](const Status &s) {
        if (first.ok() && !s.ok()) first = s;
    };
    const bool userCopyReadable = d.UAddrFld.Active() && !d.UAddrFld.loadFailed();
    const bool referenceReadable = d.AddrFld.Active() && !d.AddrFld.loadFailed();
    if (userCopyReadable)
        CreateAddrBookFldDef(d);
    else
        d.AddrBook.FieldDefinitions = AddrBookColumns(d.AddrFld);

    if (userCopyReadable && referenceReadable && d.UAddrFld.RecordCount() < d.AddrFld.RecordCount())
        keep(upgradeLayout(d));
    // Cards of older archives may hold NULL where the windows compare with '': the tables
    // read an empty text and NULL as one value, so they need no change (and the archive no
    // write at every sign-in).
    keep(d.AddrBook.OpenTable());
    return first;
}

Status RebuildAddrBookLayout(Tdm &d, const LayoutProgress &progress)
{
    if (d.AddrFld.Active()) {
        if (Status s = d.AddrFld.SaveTable(); !s) return s;
    }
    for (TGnTbl *table : {&d.AddrBook, &d.UAddrFld}) {
        if (Status s = table->OpenTable(); !s) return s;
        if (Status s = table->SaveTable(); !s) return s;
    }
    StoredBook stored(d);
    if (Status s = stored.open(d.AddrBook.Fields()); !s) return s;
    const FieldDefs columns = AddrBookColumns(d.UAddrFld);

    Status carried;
    {
        const ArchiveLocker lock;
        if (!lock.ok()) return Status::error(ArchiveLock::error());
        carried = carryCards(d, stored.table(), columns, false, [&progress](int done, int total) {
            if (progress) progress(done, total);
            QCoreApplication::processEvents();
        });
    }
    if (!carried) return carried;
    return d.UAddrFld.CloseTable();
}

} // namespace tessarin
