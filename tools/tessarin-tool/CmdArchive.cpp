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
#include "storage/Keys.h"
#include "storage/MemberCodec.h"
#include "storage/MemoryDatabase.h"
#include "storage/ZipArchive.h"

#include <QFileInfo>
#include <QLocale>

#include <optional>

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

QString csvValue(const TField &field)
{
    if (field.IsNull()) return QString();
    switch (field.def().kind) {
    case FieldKind::Boolean:
        return field.AsBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    case FieldKind::Date:
        return shortDateText(field.AsDate());
    case FieldKind::DateTime:
        return field.AsDateTime().toString(QStringLiteral("yyyy-M-d h:mm:ss"));
    case FieldKind::Float:
    case FieldKind::Money:
        return QString::number(field.AsFloat(), 'g', QLocale::FloatingPointShortest);
    case FieldKind::Picture:
        return QString::fromLatin1(field.AsBytes().toBase64());
    case FieldKind::Integer:
    case FieldKind::Word:
    case FieldKind::Int64:
    case FieldKind::AutoInc:
        return QString::number(field.AsLargeInt());
    case FieldKind::String:
    case FieldKind::Memo:
        break;
    }
    return field.AsString();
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
    QList<int> stored;
    QStringList header;
    for (int i = 0; i < table.Fields().size(); ++i) {
        if (!table.Fields().at(i).calculated) {
            stored.append(i);
            header.append(csvField(table.Fields().at(i).name));
        }
    }
    toolOut(header.join(u',') + u'\n');
    for (table.First(); !table.Eof(); table.Next()) {
        QStringList line;
        for (int i : std::as_const(stored))
            line.append(csvField(csvValue(table.FieldAt(i))));
        toolOut(line.join(u',') + u'\n');
    }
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
