// Note groups as the notebook lists them. A note's Group field is the position (0-based) of
// its group in the NoteGrp rows ordered by GrpNo, not the GrpNo itself, so deleting a group
// moves the notes of later groups to the group before them; notes whose position is past
// the end of the list belong to no group and are counted nowhere.
#pragma once

#include "storage/Status.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessarin
{

class TGnTbl;
class TQuery;

struct NoteGroup {
    int grpNo = 0;
    QString name;
};

// The NoteGrp rows in GrpNo order. Moves the table's current row.
QList<NoteGroup> readNoteGroups(TGnTbl &noteGrp);

// Gives an empty NoteGrp the three first groups (1, 2, 3 with these names). Does nothing
// when the table has rows.
Status addDefaultNoteGroups(TGnTbl &noteGrp, const QStringList &names);

// The notes of each of `groups` positions, counted over every NoteBook row whatever the
// table's filter. Notes without a group are put into the first one (Group := 0) first; that
// update runs only when there are such notes, so an unchanged table stays unchanged. Runs
// its statements on `query`, which must be able to name NoteBook.
Status countNotesByGroup(TQuery &query, int groups, QList<int> *counts);

// A group's caption in the list: name + "(" + count + ")".
QString noteGroupCaption(const QString &name, int count);
// A caption without its "(count)": the text before the first "(".
QString noteGroupName(const QString &caption);
// The caption with its count changed by `delta`; a caption without "(" before ")" counts 0.
QString adjustNoteGroupCaption(const QString &caption, int delta);

} // namespace tessarin
