#include "addressbook/AddrSearch.h"

#include "addressbook/AddrBookEvents.h"
#include "addressbook/Log.h"
#include "platform/Pinyin.h"
#include "platform/Session.h"
#include "storage/MemoryDatabase.h"
#include "storage/Query.h"

#include <QSet>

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
    if (Status s = query.OpenSql(QStringLiteral("select name from ") + table); !s) {
        logIfFailed(logAddressBook, s, QStringLiteral("keyword search"));
        return {};
    }
    addNames(query, &names, &seen, [&](const QString &n) { return PinyinInitials(n).startsWith(initials); });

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
