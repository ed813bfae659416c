/*
 * Maps the columns of a CSV header to card fields and imports the data lines as cards.
 * `BuildAddrMap` matches header names to field titles. `WriteAddrMap` and `ReadAddrMap` carry
 * those rows through the AddrMap table, ordered by No. `ImportTargets` turns the rows into field
 * names, which `ImportAddrLines` fills by position. `AddrImportDuplicates` records the book's
 * cards once, at the start, so each posted card is compared only with those and deleted again when
 * equal.
 */
#include "addressbook/AddrImport.h"

#include "addressbook/AddrCsv.h"
#include "storage/DataSet.h"
#include "storage/FieldValue.h"

#include <QHash>

namespace tessarin
{

namespace
{

QString withoutBlanks(QString text)
{
    text.remove(u' ');
    // Both the ASCII space and the full-width space U+3000 are removed before the part-match.
    text.remove(QChar(0x3000));
    return text;
}

QString findTarget(const QString &name, const AddrColumns &columns)
{
    // An exact title match wins even when another title would also match as a part.
    for (const AddrColumn &c : columns)
        if (c.title == name) return c.title;
    const QString bare = withoutBlanks(name);
    // A name made only of blanks maps to no field, instead of matching every title through an
    // empty `contains`.
    if (bare.isEmpty()) return {};
    for (const AddrColumn &c : columns)
        if (!c.title.isEmpty() && (bare.contains(c.title) || c.title.contains(bare))) return c.title;
    return {};
}

// The texts of a card's columns but its number, as the duplicate test compares them.
QStringList rowTexts(TDataSet &book, const QList<int> &fields, int row)
{
    QStringList texts;
    for (int f : fields)
        texts << fieldValueText(row < 0 ? book.FieldAt(f).Value() : book.valueAt(row, f));
    return texts;
}

} // namespace

AddrMapRows BuildAddrMap(const QString &header, const AddrColumns &columns)
{
    AddrMapRows rows;
    for (const QString &name : CsvHeaderNames(header))
        rows.append({int(rows.size()) + 1, name, findTarget(name, columns)});
    return rows;
}

void WriteAddrMap(TDataSet &addrMap, const AddrMapRows &rows)
{
    {
        // Signals stay blocked while rows are emptied and refilled; the `Refresh` after the block
        // ends lets views see only the finished table.
        const QSignalBlocker block(&addrMap);
        if (!addrMap.Active()) (void)addrMap.CreateDataSet(); // declared fields; cannot fail for AddrMap
        while (!addrMap.IsEmpty()) {
            addrMap.First();
            (void)addrMap.Delete(); // an in-memory row
        }
        for (const AddrMapRow &row : rows) {
            // A row that cannot be appended is skipped, so its No is missing from the table.
            if (!addrMap.Append()) continue;
            (void)addrMap.FieldByName(QStringLiteral("No")).Assign(row.no);           // declared number field
            (void)addrMap.FieldByName(QStringLiteral("SrcName")).Assign(row.srcName); // text, cut to size
            (void)addrMap.FieldByName(QStringLiteral("TagName")).Assign(row.tagName); // text, cut to size
            (void)addrMap.Post(); // the table takes any text, cut to its size
        }
    }
    addrMap.Refresh();
    addrMap.First();
}

AddrMapRows ReadAddrMap(TDataSet &addrMap)
{
    AddrMapRows rows;
    if (!addrMap.Active()) return rows;
    const int no = addrMap.FieldIndex(QStringLiteral("No")),
              src = addrMap.FieldIndex(QStringLiteral("SrcName")),
              tag = addrMap.FieldIndex(QStringLiteral("TagName"));
    // A table lacking any of the three fields reads as an empty mapping.
    if (no < 0 || src < 0 || tag < 0) return rows;
    const int count = addrMap.RecordCount();
    for (int row = 0; row < count; ++row)
        rows.append({addrMap.valueAt(row, no).toInt(), addrMap.valueAt(row, src).toString(),
                     addrMap.valueAt(row, tag).toString()});
    // The stable sort keeps table order for rows with equal No.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const AddrMapRow &a, const AddrMapRow &b) { return a.no < b.no; });
    return rows;
}

QStringList ImportTargets(const AddrMapRows &rows, const AddrColumns &columns)
{
    QStringList targets;
    for (const AddrMapRow &row : rows)
        if (const AddrColumn *c = ColumnTitled(columns, row.tagName.trimmed());
            c && !row.tagName.trimmed().isEmpty())
            targets << c->name;
    return targets;
}

AddrImportDuplicates::AddrImportDuplicates(TDataSet &addrBook)
{
    for (int f = 0; f < addrBook.Fields().size(); ++f) {
        const FieldDef &def = addrBook.Fields().at(f);
        // Only field indexes are kept: calculated fields and userid, in any letter case, are never
        // compared.
        if (!def.calculated && def.name.toUpper() != QLatin1String("USERID")) m_compared << f;
    }
    m_name = addrBook.FieldIndex(QStringLiteral("name"));
    for (int row = 0, rows = addrBook.RecordCount(); row < rows; ++row)
        m_before.insert(m_name < 0 ? QString() : fieldValueText(addrBook.valueAt(row, m_name)),
                        rowTexts(addrBook, m_compared, row));
}

bool AddrImportDuplicates::isDuplicate(TDataSet &addrBook) const
{
    const QString name = m_name < 0 ? QString() : addrBook.FieldAt(m_name).AsString();
    if (!m_before.contains(name)) return false;
    const QStringList card = rowTexts(addrBook, m_compared, -1);
    // Only the entries stored under this card's name are walked.
    for (auto it = m_before.constFind(name); it != m_before.cend() && it.key() == name; ++it)
        if (*it == card) return true;
    return false;
}

Status ImportAddrLines(TDataSet &addrBook, const CsvText &text, const QStringList &targets,
                       AddrImportResult *result, const std::function<void(int line, int lines)> &progress)
{
    *result = {};
    QList<int> targetFields;
    for (const QString &t : targets) {
        const int f = addrBook.FieldIndex(t);
        // An unknown target fails with its name as the message, before any card is added.
        if (f < 0) return Status::error(t);
        // A userid target keeps its place as -1, so the later values still line up by position.
        targetFields << (t.toLower() == QLatin1String("userid") ? -1 : f);
    }
    // Recorded before the first line is appended, so cards of this import never count as earlier
    // cards.
    const AddrImportDuplicates duplicates(addrBook);

    const int lines = int(text.lines.size());
    QString line;
    QStringList values;
    for (int index = 1; index < lines; ++index) {
        if (progress) progress(index, lines);
        if (Status s = DecodeCsvLine(text, index, &line); !s) return s;
        if (Status s = SplitCsvLine(line, index + 1, &values, targets.size()); !s) return s;
        if (Status s = addrBook.Append(); !s) return s;
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (targetFields.at(i) < 0) continue; // the card keeps the number the table gives it
            if (Status s = addrBook.FieldAt(targetFields.at(i)).Assign(values.at(i)); !s) {
                // `Cancel` discards the appended card, so a failing line leaves no partial card
                // behind.
                addrBook.Cancel();
                return Status::error(QStringLiteral("%1: %2").arg(index + 1).arg(s.message()));
            }
        }
        if (Status s = addrBook.Post(); !s) {
            addrBook.Cancel();
            return s;
        }
        // A line is counted only once its card is posted; the duplicate test then reads that
        // posted card as the current record.
        ++result->lines;
        const bool same = duplicates.isDuplicate(addrBook);
        if (same) {
            // If the delete fails, the import ends with this line counted but neither added nor
            // dropped.
            if (Status s = addrBook.Delete(); !s) return s;
            ++result->dropped;
        } else {
            ++result->added;
        }
    }
    return {};
}

} // namespace tessarin
