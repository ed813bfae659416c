/*
 * Handles note groups. It reads the NoteGrp rows sorted by GrpNo and fills an empty table with
 * default groups. It counts NoteBook rows per Group position with SQL on a TQuery. It also builds
 * and parses the "name(count)" captions the group list shows.
 */
#include "notebook/NoteGroups.h"

#include "storage/GreenTbl.h"
#include "storage/Query.h"

#include <algorithm>

namespace tessarin
{

QList<NoteGroup> readNoteGroups(TGnTbl &noteGrp)
{
    QList<NoteGroup> groups;
    if (!noteGrp.Active()) return groups;
    const TField no = noteGrp.FieldByName(QStringLiteral("GrpNo"));
    const TField name = noteGrp.FieldByName(QStringLiteral("GrpName"));
    for (noteGrp.First(); !noteGrp.Eof(); noteGrp.Next())
        groups.append({no.AsInteger(), name.AsString()});
    // Stable: groups with equal numbers keep the table's order.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const NoteGroup &a, const NoteGroup &b) { return a.grpNo < b.grpNo; });
    return groups;
}

Status addDefaultNoteGroups(TGnTbl &noteGrp, const QStringList &names)
{
    if (!noteGrp.IsEmpty()) return {};
    for (int i = 0; i < names.size(); ++i) {
        if (Status s = noteGrp.Append(); !s) return s;
        // Default groups are numbered from 1 in the order of `names`.
        Status s = noteGrp.FieldByName(QStringLiteral("GrpNo")).Assign(i + 1);
        if (s) s = noteGrp.FieldByName(QStringLiteral("GrpName")).Assign(names.at(i));
        if (s) s = noteGrp.Post();
        if (!s) {
            // Rows posted before a failure stay in the table.
            noteGrp.Cancel();
            return s;
        }
    }
    return {};
}

Status countNotesByGroup(TQuery &query, int groups, QList<int> *counts)
{
    // `counts` gets one zero per group; a negative `groups` gives an empty list.
    counts->fill(0, std::max(groups, 0));
    const QString count = QStringLiteral("select Group, count(*) as nn from NoteBook group by Group");
    if (Status s = query.OpenSql(count); !s) return s;
    bool ungrouped = false;
    // Only looks for a null Group; the rows are counted in the second pass.
    for (query.First(); !query.Eof(); query.Next())
        ungrouped = ungrouped || query.FieldByName(QStringLiteral("Group")).IsNull();
    if (ungrouped) {
        // Null groups are set to 0 and the count is reopened, so those notes are counted in the
        // first group.
        if (Status s = query.ExecSql(QStringLiteral("update NoteBook set Group = 0 where Group is null")); !s)
            return s;
        if (Status s = query.OpenSql(count); !s) return s;
    }
    const TField group = query.FieldByName(QStringLiteral("Group"));
    const TField nn = query.FieldByName(QStringLiteral("nn"));
    for (query.First(); !query.Eof(); query.Next()) {
        const int g = group.AsInteger();
        // Group values outside 0 to counts->size() - 1 are not counted.
        if (g >= 0 && g < counts->size()) (*counts)[g] += nn.AsInteger();
    }
    query.Close();
    return {};
}

QString noteGroupCaption(const QString &name, int count)
{
    return name + QLatin1Char('(') + QString::number(count) + QLatin1Char(')');
}

QString noteGroupName(const QString &caption)
{
    // "Work(3)" gives "Work"; a caption without "(" is returned whole.
    const qsizetype open = caption.indexOf(QLatin1Char('('));
    return open < 0 ? caption : caption.left(open);
}

QString adjustNoteGroupCaption(const QString &caption, int delta)
{
    const qsizetype open = caption.indexOf(QLatin1Char('('));
    const qsizetype close = caption.indexOf(QLatin1Char(')'));
    int old = 0;
    // "Work(3)" with delta -1 gives "Work(2)"; text between the brackets that is not a number
    // counts as 0.
    if (open >= 0 && close > open) old = caption.mid(open + 1, close - open - 1).toInt();
    return noteGroupCaption(noteGroupName(caption), old + delta);
}

} // namespace tessarin
