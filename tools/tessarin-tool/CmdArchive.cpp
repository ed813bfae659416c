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

#include <algorithm>
#include <charconv>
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

// Appends UTF-8 text as one CSV field, quoted when it holds a comma, a quote or a line break.
void appendField(QByteArray &out, QByteArrayView text)
{
    // One pass over the text: most values need no quotes.
    if (std::none_of(text.begin(), text.end(),
                     [](char c) { return c == ',' || c == '"' || c == '\n' || c == '\r'; })) {
        out.append(text);
        return;
    }
    out.append('"');
    for (char c : text) {
        if (c == '"') out.append('"');
        out.append(c);
    }
    out.append('"');
}

void appendField(QByteArray &out, const QString &text)
{
    appendField(out, QByteArrayView(text.toUtf8()));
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

// Appends a stored date-time: the stored day and time of day, rounded to the millisecond as
// read, written to the second ("yyyy-M-d h:mm:ss").
void appendDateTime(QByteArray &out, double value)
{
    const double day = std::floor(value);
    qint64 ms = std::llround((value - day) * 86400000.0);
    QDate date = dateFromValue(day);
    if (ms >= 86400000) {
        date = date.addDays(1);
        ms -= 86400000;
    }
    if (!date.isValid()) return;
    const int seconds = int(ms / 1000);
    char text[48];
    char *at = text + shortDateChars(date, text);
    *at++ = ' ';
    at = std::to_chars(at, text + sizeof text, seconds / 3600).ptr;
    for (const int part : {seconds / 60 % 60, seconds % 60}) {
        *at++ = ':';
        *at++ = char('0' + part / 10);
        *at++ = char('0' + part % 10);
    }
    out.append(text, at - text);
}

// Appends one stored value as a CSV field. The common forms go from the member's bytes to the
// output without building field values or a QString: a dump of a large table stays close to
// unzipping it.
void appendColumn(QByteArray &out, const FieldDef &def, sqlite3_stmt *stmt, int column)
{
    const int type = sqlite3_column_type(stmt, column);
    if (type == SQLITE_NULL) return;
    const bool number = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
    switch (def.kind) {
    case FieldKind::String:
    case FieldKind::Memo:
        if (type == SQLITE_TEXT) {
            const QByteArrayView utf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                      sqlite3_column_bytes(stmt, column));
            // Bytes that are no UTF-8, or begin with a byte order mark, are written as the field
            // reads them.
            if (utf8.isValidUtf8() && !utf8.startsWith("\xEF\xBB\xBF"))
                appendField(out, utf8);
            else
                appendField(out, QString::fromUtf8(utf8));
            return;
        }
        break;
    case FieldKind::Integer:
    case FieldKind::Word:
    case FieldKind::Int64:
    case FieldKind::AutoInc:
        // The member's integers were checked to be integers of their kind.
        if (type == SQLITE_INTEGER) {
            char digits[24];
            const auto end =
                std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(stmt, column)).ptr;
            out.append(digits, end - digits);
            return;
        }
        break;
    case FieldKind::Boolean:
        if (type == SQLITE_INTEGER) {
            out.append(sqlite3_column_int64(stmt, column) != 0 ? "true" : "false");
            return;
        }
        break;
    case FieldKind::Date:
        if (number) {
            char text[24];
            out.append(text, shortDateChars(dateFromValue(sqlite3_column_double(stmt, column)), text));
            return;
        }
        break;
    case FieldKind::DateTime:
        if (number) {
            appendDateTime(out, sqlite3_column_double(stmt, column));
            return;
        }
        break;
    case FieldKind::Float:
    case FieldKind::Money:
        if (number) {
            out.append(
                QString::number(sqlite3_column_double(stmt, column), 'g', QLocale::FloatingPointShortest)
                    .toLatin1());
            return;
        }
        break;
    case FieldKind::Picture:
        break;
    }
    appendField(out, csvValue(def, fieldValueFromStored(def, columnValue(stmt, column))));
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
    QByteArray bytes;
    if (Status s = ZipArchive::readMember(archive, member, password, &bytes); !s) {
        toolErr(s.message() + u'\n');
        return 1;
    }
    if (bytes.isEmpty()) return 0; // an empty member holds no table
    // The rows are read straight from the member's checked image, in the table's order.
    MemoryDatabase mdb;
    FieldDefs stored;
    constexpr qsizetype kChunk = 65536;
    QByteArray out;
    out.reserve(2 * kChunk);
    const Status read = MemberCodec::scan(
        bytes, member, mdb,
        [&](const FieldDefs &fields) {
            stored = fields;
            for (const FieldDef &def : fields) {
                if (!out.isEmpty()) out.append(',');
                appendField(out, def.name);
            }
            out.append('\n');
        },
        [&](sqlite3_stmt *stmt) {
            for (int i = 0; i < stored.size(); ++i) {
                if (i > 0) out.append(',');
                appendColumn(out, stored.at(i), stmt, i);
            }
            out.append('\n');
            if (out.size() > kChunk) {
                toolOutUtf8(out);
                out.resize(0); // keeps the buffer: no fresh memory for every chunk
            }
        });
    if (!read) {
        toolErr(read.message() + u'\n');
        return 1;
    }
    toolOutUtf8(out);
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
