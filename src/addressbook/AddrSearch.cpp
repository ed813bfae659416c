#include "addressbook/AddrSearch.h"

#include "addressbook/AddrBookEvents.h"
#include "addressbook/Log.h"
#include "platform/Pinyin.h"
#include "platform/Session.h"
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"

#include <QHash>
#include <QSet>

#include <sqlite3.h>

namespace tessarin
{

namespace
{

// The columns a keyword is looked for in.
const char *const kSearchColumns[] = {"name",    "company",  "relate",    "dept", "nickname",
                                      "email",   "mobil",    "HomeTel",   "OTel", "street",
                                      "ostreet", "Province", "Oprovince", "city", "Ocity"};

void addNames(TQuery &query, QStringList *names, QSet<QString> *seen,
              const std::function<bool(const QString &)> &found)
{
    const TField name = query.FieldByName(QStringLiteral("name"));
    for (query.First(); !query.Eof(); query.Next()) {
        const QString n = name.AsString();
        if (!seen->contains(n) && found(n)) {
            seen->insert(n);
            names->append(n);
        }
    }
}

// The initials of a name, kept while the program runs: a search runs on every keystroke
// over every card, and names seldom change.
const QString &initialsOf(const QString &name)
{
    static QHash<QString, QString> known;
    if (known.size() > 200000) known.clear(); // a bound for books that change all the time
    auto it = known.find(name);
    if (it == known.end()) it = known.insert(name, PinyinSearchInitials(name));
    return *it;
}

// Calls `found` with the name of every card, in table order, read straight from the
// table: a query would first copy every card.
bool forEachName(TDataSet &addrBook, const std::function<void(const QString &)> &found)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = QStringLiteral("SELECT name FROM %1 ORDER BY rowid")
                               .arg(MemoryDatabase::quoteName(addrBook.name()))
                               .toUtf8();
    if (sqlite3_prepare_v2(addrBook.memoryDatabase().handle(), sql.constData(), -1, &stmt, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        found(text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, 0)) : QString());
    }
    sqlite3_finalize(stmt);
    return true;
}

} // namespace

QString KeywordLikePattern(const QString &keyword)
{
    static const QString separators = QStringLiteral("\"'“‘’”／/、,；，;　");
    QString text = keyword;
    for (const QChar c : separators)
        text.replace(c, u' ');
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return {};
    return QLatin1Char('%') + words.join(QLatin1Char('%')) + QLatin1Char('%');
}

QStringList FindCardNames(TDataSet &addrBook, const QString &keyword)
{
    const QString key = keyword.trimmed();
    if (key.isEmpty() || !addrBook.Active()) return {};
    QStringList names;
    QSet<QString> seen;
    TQuery query(addrBook.memoryDatabase(), QStringLiteral("AddrSearchQry"), {addrBook.name()});
    const QString table = addrBook.name();

    const QString initials = key.toUpper();
    if (addrBook.FieldIndex(QStringLiteral("name")) < 0) return {};
    const bool read = forEachName(addrBook, [&](const QString &n) {
        if (!seen.contains(n) && initialsOf(n).startsWith(initials)) {
            seen.insert(n);
            names.append(n);
        }
    });
    if (!read) qCWarning(logAddressBook) << "keyword search: the names could not be read";

    const QString pattern = KeywordLikePattern(key);
    QStringList tests;
    for (const char *column : kSearchColumns)
        if (addrBook.FieldIndex(QLatin1String(column)) >= 0)
            tests
                << QStringLiteral("(%1 like %2)").arg(QLatin1String(column), MemoryDatabase::quote(pattern));
    if (pattern.isEmpty() || tests.isEmpty()) return names;
    const QString select =
        QStringLiteral("select name from %1 where %2").arg(table, tests.join(QStringLiteral(" or ")));
    if (Status s = query.OpenSql(select); !s) {
        logIfFailed(logAddressBook, s, QStringLiteral("keyword search"));
        return names;
    }
    addNames(query, &names, &seen, [](const QString &) { return true; });
    return names;
}

AddrViewState CurrentAddrView(const TDataSet &addrBook)
{
    if (!addrBook.Filtered()) return {};
    if (!addrBook.Filter().isEmpty()) return {AddrView::Names, addrBook.Filter()};
    return {AddrView::RelationGroup, {}};
}

void SetAddrView(TDataSet &addrBook, const AddrViewState &state)
{
    // The record filter and the name filter never apply together: a name filter would
    // otherwise read every found card whole to ask the record filter, which lets it pass.
    addrBook.OnFilterRecord = state.view == AddrView::Names ? nullptr : AddrBookFilterRecord;
    const bool filtered = state.view != AddrView::All;
    // Each change reads the visible rows again: the filter flag is set only when it changes.
    addrBook.setFilter(state.view == AddrView::Names ? state.filter : QString());
    if (addrBook.Filtered() != filtered) addrBook.setFiltered(filtered);
}

void ShowAllCards(TDataSet &addrBook)
{
    SetAddrView(addrBook, {});
}

void ShowRelationGroup(TDataSet &addrBook, const QString &relation, const QString &group)
{
    session().RelateFilter = relation;
    session().GroupFilter = group;
    SetAddrView(addrBook, {AddrView::RelationGroup, {}});
}

void ShowNamedCards(TDataSet &addrBook, const QStringList &names)
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString &n : names)
        quoted << MemoryDatabase::quote(n);
    // "in" rather than a chain of "or": a chain of thousands of names is too deep for the engine.
    SetAddrView(addrBook, {AddrView::Names, QStringLiteral("name in (%1)").arg(quoted.join(u','))});
}

} // namespace tessarin
