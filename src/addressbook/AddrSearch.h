// What the address book shows: every card, the cards of a relation or group of the group
// tree (the record filter of AddrBookEvents.h), or the cards a keyword found. The keyword
// finds a card when the pinyin initials of its name start with it, or when one of fifteen
// text columns holds its words in order ("张 三" finds 张小三). Found cards are shown by
// name, so two cards of one name show together. Keywords reach statements only quoted.
#pragma once

#include <QString>
#include <QStringList>

namespace tessarin
{

class TDataSet;

// The like pattern of a keyword: quotes, slashes, commas, semicolons and full-width blanks
// count as blanks, and the words are joined by "%" with one before and after ("%张%三%");
// "" when there is no word.
QString KeywordLikePattern(const QString &keyword);

// The distinct names of the cards the keyword finds (trimmed keyword; "" finds nothing),
// in table order, whatever filter the table has. Columns the layout lacks are left out.
QStringList FindCardNames(TDataSet &addrBook, const QString &keyword);

// The table's filter, as the address book window sets it.
enum class AddrView { All, RelationGroup, Names };
struct AddrViewState {
    AddrView view = AddrView::All;
    QString filter;
};
AddrViewState CurrentAddrView(const TDataSet &addrBook);
void SetAddrView(TDataSet &addrBook, const AddrViewState &state);

// Every card.
void ShowAllCards(TDataSet &addrBook);
// The cards of a relation and group of the group tree: group "*" any group, "" none.
void ShowRelationGroup(TDataSet &addrBook, const QString &relation, const QString &group);
// The cards whose name is one of `names`.
void ShowNamedCards(TDataSet &addrBook, const QStringList &names);

} // namespace tessarin
