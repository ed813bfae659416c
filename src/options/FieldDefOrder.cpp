#include "options/FieldDefOrder.h"

#include "options/Log.h"
#include "storage/DataSet.h"
#include "storage/Log.h"

namespace tessarin
{

namespace
{

const QString kFldNo = QStringLiteral("FldNo");
const QString kName = QStringLiteral("Name");

Status setNumber(TDataSet &definitions, int recNo, int number)
{
    definitions.MoveTo(recNo);
    if (Status s = definitions.Edit(); !s) return s;
    if (Status s = definitions.FieldByName(kFldNo).Assign(number); !s) {
        definitions.Cancel();
        return s;
    }
    return definitions.Post();
}

} // namespace

Status MoveFieldDef(TDataSet &definitions, FieldMove move, bool *moved)
{
    if (moved) *moved = false;
    const int current = definitions.RecNo();
    const int neighbour = move == FieldMove::Up ? current - 1 : current + 1;
    if (current < 0 || neighbour < 0 || neighbour >= definitions.RecordCount()) return {};

    const int fldNoIndex = definitions.FieldIndex(kFldNo);
    const int ownNumber = definitions.valueAt(current, fldNoIndex).toInt();
    const int otherNumber = definitions.valueAt(neighbour, fldNoIndex).toInt();
    const QVariant name = definitions.valueAt(current, definitions.FieldIndex(kName));
    const QVariant otherName = definitions.valueAt(neighbour, definitions.FieldIndex(kName));

    // The index order moves rows as their numbers change: each row is found again by name.
    if (Status s = setNumber(definitions, neighbour, ownNumber); !s) return s;
    if (!definitions.Locate(kName, name))
        return Status::error(QStringLiteral("definition %1 lost").arg(name.toString()));
    if (Status s = setNumber(definitions, definitions.RecNo(), otherNumber); !s) {
        // Undo the first half; the first error is the one to report, a failed undo is logged.
        if (definitions.Locate(kName, otherName))
            logIfFailed(logOptions, setNumber(definitions, definitions.RecNo(), otherNumber),
                        QStringLiteral("undoing a definition move"));
        return s;
    }
    definitions.Locate(kName, name);
    if (moved) *moved = true;
    return {};
}

Status RenumberFieldDefs(TDataSet &definitions)
{
    const int count = definitions.RecordCount();
    // Rows keep their places while they count down from 10000, as every new number is
    // above every old one; counting up from 1 afterwards keeps the same order.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            const int recNo = pass == 0 ? count - 1 - i : i;
            const int number = pass == 0 ? 10000 - i : i + 1;
            if (Status s = setNumber(definitions, recNo, number); !s) return s;
        }
    }
    if (count > 0) definitions.First();
    return {};
}

} // namespace tessarin
