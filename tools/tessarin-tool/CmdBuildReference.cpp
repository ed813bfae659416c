// tessarin-tool build-reference DATA_DIR OUTPUT.gdb: builds the reference archive from the
// reviewed UTF-8 CSV sources (one file per member, named like the member, a header line of
// field names). Values must fit their fields: nothing is cut, a text too long for its field
// or a value of the wrong kind stops the build with the file and line. The archive is
// written beside OUTPUT and renamed onto it only when every member was saved. An empty
// CityAlias of the postal codes gets the pinyin initials of the place's name.
#include "ToolCommand.h"

#include "platform/Gbk.h"
#include "platform/Pinyin.h"
#include "storage/datamod.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace tessarin;

namespace
{

// The members the reference archive holds, and the table that declares each one's fields.
struct ReferenceMember {
    const char *member;
    const char *table;
};
constexpr ReferenceMember kMembers[] = {
    {"zipcode", "ZipCode"},   {"Province", "Province"}, {"ComTel", "ComTel"},     {"AddrFld", "AddrFld"},
    {"AddrFlden", "AddrFld"}, {"SubInfo", "SubInfo"},   {"SubInfoEn", "SubInfo"},
};

// Splits CSV text (RFC 4180: fields in double quotes may hold commas, quotes doubled and
// line breaks) into records. Returns false on an unterminated quote.
bool parseCsv(const QString &text, QList<QStringList> *records)
{
    QStringList record;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            record.append(field);
            field.clear();
            any = true;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
            if (any || !field.isEmpty()) {
                record.append(field);
                records->append(record);
            }
            record.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (quoted) return false;
    if (any || !field.isEmpty()) {
        record.append(field);
        records->append(record);
    }
    return true;
}

// The value of a CSV text for a field, or an error. An empty text is a null value.
Status convert(const QString &text, const FieldDef &def, QVariant *out)
{
    if (text.isEmpty()) {
        *out = QVariant();
        return {};
    }
    bool ok = true;
    switch (def.kind) {
    case FieldKind::String:
        if (gbkLength(text) > def.stringSize())
            return Status::error(QStringLiteral("'%1' holds %2 GBK bytes, more than the %3 of field %4")
                                     .arg(text)
                                     .arg(gbkLength(text))
                                     .arg(def.stringSize())
                                     .arg(def.name));
        *out = text;
        break;
    case FieldKind::Memo:
        *out = text;
        break;
    case FieldKind::Integer:
    case FieldKind::Word:
    case FieldKind::AutoInc:
        *out = text.toInt(&ok);
        break;
    case FieldKind::Int64:
        *out = text.toLongLong(&ok);
        break;
    case FieldKind::Float:
    case FieldKind::Money:
        *out = text.toDouble(&ok);
        break;
    case FieldKind::Boolean:
        ok = text == QLatin1String("true") || text == QLatin1String("false");
        *out = text == QLatin1String("true");
        break;
    case FieldKind::Date:
        *out = QDate::fromString(text, QStringLiteral("yyyy-M-d"));
        ok = out->toDate().isValid();
        break;
    case FieldKind::DateTime:
        *out = QDateTime::fromString(text, QStringLiteral("yyyy-M-d H:mm:ss"));
        ok = out->toDateTime().isValid();
        break;
    case FieldKind::Picture:
        ok = false;
        break;
    }
    if (!ok) return Status::error(QStringLiteral("'%1' is not a value for field %2").arg(text, def.name));
    return {};
}

// Fills `table` (created empty) with the rows of one CSV file. An auto-increment column
// in the file must match the numbers the table assigns, so references to it (SubInfo's
// PId) stay right.
Status fill(TGnTbl &table, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::error(QStringLiteral("%1: %2").arg(path, file.errorString()));
    QList<QStringList> records;
    if (!parseCsv(QString::fromUtf8(file.readAll()), &records))
        return Status::error(QStringLiteral("%1: a quoted field is not closed").arg(path));
    if (records.isEmpty()) return Status::error(QStringLiteral("%1: no header line").arg(path));

    const QStringList header = records.takeFirst();
    QList<int> columns;
    for (const QString &name : header) {
        const int index = table.FieldIndex(name.trimmed());
        if (index < 0)
            return Status::error(
                QStringLiteral("%1: table %2 has no field '%3'").arg(path, table.name(), name));
        columns.append(index);
    }
    for (qsizetype r = 0; r < records.size(); ++r) {
        const QStringList &record = records.at(r);
        const QString where = QStringLiteral("%1:%2: ").arg(path).arg(r + 2);
        if (record.size() != header.size())
            return Status::error(
                where + QStringLiteral("%1 values for %2 columns").arg(record.size()).arg(header.size()));
        if (Status s = table.Append(); !s) return Status::error(where + s.message());
        QList<QPair<int, int>> autoNumbers; // field index, expected number
        for (qsizetype c = 0; c < record.size(); ++c) {
            const FieldDef &def = table.Fields().at(columns.at(c));
            QVariant value;
            if (Status s = convert(record.at(c), def, &value); !s) {
                table.Cancel();
                return Status::error(where + s.message());
            }
            if (def.kind == FieldKind::AutoInc) {
                if (!value.isNull()) autoNumbers.append({columns.at(c), value.toInt()});
                continue;
            }
            if (!table.FieldAt(columns.at(c)).setValue(value)) {
                table.Cancel();
                return Status::error(where +
                                     QStringLiteral("field %1 refused '%2'").arg(def.name, record.at(c)));
            }
        }
        if (Status s = table.Post(); !s) return Status::error(where + s.message());
        for (const auto &[index, expected] : std::as_const(autoNumbers)) {
            const int given = table.FieldAt(index).AsInteger();
            if (given != expected)
                return Status::error(where +
                                     QStringLiteral("%1 is %2 here but the table numbers this row %3; "
                                                    "number the rows 1, 2, 3 ... in file order")
                                         .arg(table.Fields().at(index).name)
                                         .arg(expected)
                                         .arg(given));
        }
    }
    return {};
}

// Gives every place without initials the program's pinyin initials of its name, the key
// the postal-code window's initials box finds it by.
Status fillPlaceInitials(TGnTbl &zipCode)
{
    const TField alias = zipCode.FieldByName(QStringLiteral("CityAlias"));
    const TField city = zipCode.FieldByName(QStringLiteral("city"));
    for (zipCode.First(); !zipCode.Eof(); zipCode.Next()) {
        if (!alias.AsString().isEmpty()) continue;
        if (Status s = zipCode.Edit(); !s) return s;
        if (!alias.setValue(PinyinInitials(city.AsString()))) {
            zipCode.Cancel();
            return Status::error(
                QStringLiteral("CityAlias refused the initials of '%1'").arg(city.AsString()));
        }
        if (Status s = zipCode.Post(); !s) return s;
    }
    return {};
}

int buildReference(const QStringList &args)
{
    if (args.size() != 2) {
        toolErr(QStringLiteral("usage: tessarin-tool build-reference DATA_DIR OUTPUT.gdb\n"));
        return 2;
    }
    const QDir sources(args.at(0));
    const QString output = QFileInfo(args.at(1)).absoluteFilePath();
    if (!output.endsWith(QLatin1String(".gdb"))) {
        toolErr(QStringLiteral("build-reference: the output must end with .gdb\n"));
        return 2;
    }
    const QString building = output.chopped(4) + QStringLiteral(".building");
    QFile::remove(building + QStringLiteral(".gdb"));

    Tdm module;
    module.db.DatabaseFile = building;
    const auto fail = [&](const QString &message) {
        toolErr(QStringLiteral("build-reference: %1\n").arg(message));
        for (TGnTbl *t : module.tables()) // nothing half-filled may be written on the way out
            t->Close();
        QFile::remove(building + QStringLiteral(".gdb"));
        return 1;
    };

    const QStringList files = sources.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) return fail(QStringLiteral("no CSV files in %1").arg(sources.path()));
    for (const QString &name : files) {
        const QString member = QFileInfo(name).completeBaseName();
        const ReferenceMember *found = nullptr;
        for (const ReferenceMember &m : kMembers)
            if (member == QLatin1String(m.member)) found = &m;
        if (!found) return fail(QStringLiteral("%1 is not a member of the reference archive").arg(name));

        TGnTbl &table = *module.table(QLatin1String(found->table));
        table.Close();
        table.FileName = member;
        if (Status s = table.CreateDataSet(); !s) return fail(s.message());
        if (Status s = fill(table, sources.filePath(name)); !s) return fail(s.message());
        if (QLatin1String(found->table) == QLatin1String("ZipCode"))
            if (Status s = fillPlaceInitials(table); !s) return fail(s.message());
        if (Status s = table.SaveTable(); !s) return fail(s.message());
        toolOut(QStringLiteral("%1: %2 rows\n").arg(member).arg(table.RecordCount()));
        table.Close();
    }

    // rename() replaces the old archive in one step.
    if (std::rename(QFile::encodeName(building + QStringLiteral(".gdb")).constData(),
                    QFile::encodeName(output).constData()) != 0)
        return fail(QStringLiteral("cannot write %1").arg(output));
    return 0;
}

} // namespace

static ToolCommand cmd("build-reference",
                       "build-reference DATA_DIR OUTPUT.gdb   (builds dat/public.gdb from CSV sources)",
                       buildReference);
