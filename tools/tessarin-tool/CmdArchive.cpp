// tessarin-tool archive: looks into the store's archives.
//   archive list ARCHIVE          the member names, one a line
//   archive dump ARCHIVE MEMBER   the member's table as UTF-8 CSV: a header line of field
//                                 names, then one line per row (RFC 4180 quoting, lines end
//                                 in LF); dates yyyy-M-d, date-times yyyy-M-d h:mm:ss,
//                                 booleans true/false, pictures in base64, null as empty
//   archive check ARCHIVE         decodes every member, printing its row count or its error;
//                                 exits 0 only when every member decodes
// Options: --password P (default: the configuration password of keys.ini), --home DIR (the
// program folder that holds keys.ini). The password is never printed.
#include "ToolCommand.h"

#include "platform/DateValue.h"
#include "storage/DataSet.h"
#include "storage/FieldValue.h"
#include "storage/Keys.h"
#include "storage/MemberCodec.h"
#include "storage/MemoryDatabase.h"
#include "storage/SqliteValue.h"
#include "storage/ZipArchive.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <optional>
#include <sqlite3.h>
#include <utility>

using namespace tessarin;

namespace
{

struct Options {
    QString action;
    QStringList operands;
    std::optional<QString> password;
};

// Splits the options from the operands; returns false on a malformed command line.
bool parse(QStringList args, Options *options)
{
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--password")) {
            if (args.isEmpty()) return false;
            options->password = args.takeFirst();
        } else if (options->action.isEmpty()) {
            options->action = arg;
        } else {
            options->operands.append(arg);
        }
    }
    return true;
}

QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

// A value as the table's field reads it (the uncommon forms: booleans, pictures, dates
// stored as text).
QString csvValue(const FieldDef &def, const QVariant &value)
{
    if (value.isNull()) return QString();
    switch (def.kind) {
    case FieldKind::Boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case FieldKind::Date:
        return shortDateText(value.toDate());
    case FieldKind::DateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-M-d h:mm:ss"));
    case FieldKind::Float:
    case FieldKind::Money:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case FieldKind::Picture:
        return QString::fromLatin1(value.toByteArray().toBase64());
    case FieldKind::Integer:
    case FieldKind::Word:
    case FieldKind::Int64:
    case FieldKind::AutoInc:
        return QString::number(value.toLongLong());
    case FieldKind::String:
    case FieldKind::Memo:
        break;
    }
    return value.toString();
}

// One stored value in CSV. The common forms are written straight from the stored value,
// without building field values: a dump of a large table stays close to unzipping it.
QString csvColumn(const FieldDef &def, sqlite3_stmt *stmt, int column)
{
    const int type = sqlite3_column_type(stmt, column);
    if (type == SQLITE_NULL) return QString();
    const bool number = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
    switch (def.kind) {
    case FieldKind::String:
    case FieldKind::Memo:
        if (type == SQLITE_TEXT)
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                     sqlite3_column_bytes(stmt, column));
        break;
    case FieldKind::Integer:
    case FieldKind::Word:
    case FieldKind::Int64:
    case FieldKind::AutoInc:
        // The member's integers were checked to be integers of their kind.
        if (type == SQLITE_INTEGER) return QString::number(sqlite3_column_int64(stmt, column));
        break;
    case FieldKind::Float:
    case FieldKind::Money:
        if (number)
            return QString::number(sqlite3_column_double(stmt, column), 'g', QLocale::FloatingPointShortest);
        break;
    case FieldKind::Date:
        if (number) return shortDateText(dateFromValue(sqlite3_column_double(stmt, column)));
        break;
    case FieldKind::DateTime:
        if (number) {
            // The stored day and time of day, rounded to the second's millisecond as read.
            const double value = sqlite3_column_double(stmt, column);
            const double day = std::floor(value);
            qint64 ms = std::llround((value - day) * 86400000.0);
            QDate date = dateFromValue(day);
            if (ms >= 86400000) {
                date = date.addDays(1);
                ms -= 86400000;
            }
            if (!date.isValid()) return QString();
            const int seconds = int(ms / 1000);
            const auto twoDigits = [](int n) { return QString(QChar(u'0' + n / 10)) + QChar(u'0' + n % 10); };
            return shortDateText(date) + u' ' + QString::number(seconds / 3600) + u':' +
                   twoDigits(seconds / 60 % 60) + u':' + twoDigits(seconds % 60);
        }
        break;
    case FieldKind::Boolean:
    case FieldKind::Picture:
        break;
    }
    return csvValue(def, fieldValueFromStored(def, columnValue(stmt, column)));
}

// Reads and decodes one member into `table` (named after the member). An empty member
// decodes to nothing and leaves the table inactive.
Status loadMember(const QString &archive, const QString &member, const QString &password, TDataSet &table)
{
    QByteArray bytes;
    if (Status s = ZipArchive::readMember(archive, member, password, &bytes); !s) return s;
    return bytes.isEmpty() ? Status() : MemberCodec::decode(bytes, table);
}

// The member names; an absent archive is an error here, unlike in the store.
bool readDirectory(const QString &archive, QStringList *names)
{
    Status s = QFileInfo::exists(archive) ? ZipArchive::listMembers(archive, names)
                                          : Status::error(QStringLiteral("%1: no such archive").arg(archive));
    if (!s) toolErr(s.message() + u'\n');
    return s.ok();
}

int list(const QString &archive)
{
    QStringList names;
    if (!readDirectory(archive, &names)) return 1;
    for (const QString &name : std::as_const(names))
        toolOut(name + u'\n');
    return 0;
}

int dump(const QString &archive, const QString &member, const QString &password)
{
    QStringList names;
    if (!readDirectory(archive, &names)) return 1;
    if (!names.contains(member, Qt::CaseInsensitive)) {
        toolErr(QStringLiteral("%1 has no member %2\n").arg(archive, member));
        return 1;
    }
    MemoryDatabase mdb;
    TDataSet table(mdb, member);
    if (Status s = loadMember(archive, member, password, table); !s) {
        toolErr(s.message() + u'\n');
        return 1;
    }
    if (!table.Active()) return 0; // an empty member holds no table
    QStringList header;
    QStringList columns;
    FieldDefs stored;
    for (const FieldDef &def : table.Fields()) {
        if (def.calculated) continue;
        stored.append(def);
        header.append(csvField(def.name));
        columns.append(MemoryDatabase::quoteName(def.name));
    }
    // The rows in the table's order, read straight from the table the member was decoded into.
    sqlite3_stmt *stmt = nullptr;
    const QByteArray select = QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                  .arg(columns.join(u','), MemoryDatabase::quoteName(table.name()))
                                  .toUtf8();
    if (sqlite3_prepare_v2(mdb.handle(), select.constData(), int(select.size()), &stmt, nullptr) !=
        SQLITE_OK) {
        toolErr(QString::fromUtf8(sqlite3_errmsg(mdb.handle())) + u'\n');
        sqlite3_finalize(stmt);
        return 1;
    }
    QString out = header.join(u',') + u'\n';
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < stored.size(); ++i) {
            if (i > 0) out += u',';
            out += csvField(csvColumn(stored.at(i), stmt, i));
        }
        out += u'\n';
        if (out.size() > 65536) toolOut(std::exchange(out, QString()));
    }
    sqlite3_finalize(stmt);
    toolOut(out);
    return 0;
}

int check(const QString &archive, const QString &password)
{
    QStringList names;
    if (!readDirectory(archive, &names)) return 1;
    bool allGood = true;
    for (const QString &name : std::as_const(names)) {
        MemoryDatabase mdb;
        TDataSet table(mdb, name);
        if (const Status s = loadMember(archive, name, password, table); !s) {
            allGood = false;
            toolOut(QStringLiteral("%1\terror: %2\n").arg(name, s.message()));
        } else {
            toolOut(QStringLiteral("%1\t%2 rows\n").arg(name).arg(table.Active() ? table.RecordCount() : 0));
        }
    }
    return allGood ? 0 : 1;
}

} // namespace

static ToolCommand cmd(
    "archive",
    "archive list|dump|check ARCHIVE [MEMBER] [--password P] [--home DIR]   (members, a member as CSV, "
    "decode every member)",
    [](const QStringList &args) -> int {
        Options options;
        const bool parsed = parse(args, &options);
        const qsizetype wanted = options.action == QLatin1String("dump") ? 2 : 1;
        const bool known = options.action == QLatin1String("list") ||
                           options.action == QLatin1String("dump") ||
                           options.action == QLatin1String("check");
        if (!parsed || !known || options.operands.size() != wanted) {
            toolErr(QStringLiteral("usage: tessarin-tool archive list|check ARCHIVE | dump ARCHIVE MEMBER "
                                   "[--password P] [--home DIR]\n"));
            return 2;
        }
        const QString archive = options.operands.at(0);
        const QString password = options.password ? *options.password : Keys::configPassword();
        if (options.action == QLatin1String("list")) return list(archive);
        if (options.action == QLatin1String("dump")) return dump(archive, options.operands.at(1), password);
        return check(archive, password);
    });
