// The member encoding.
//
// A member is the bytes of one SQLite database file (format 3, as sqlite3_serialize writes
// it, rollback-journal mode) that holds:
//
// | object                | content                                                          |
// |-----------------------|------------------------------------------------------------------|
// | table <name>          | one table named like the dataset ("Task", "AddrBook")            |
// | its columns           | one per stored field, in field order, named exactly like the     |
// |                       | field, typed with declaredType(): VARCHAR(N), INTEGER, WORD,     |
// |                       | INT64, INTEGER PRIMARY KEY AUTOINCREMENT, BOOLEAN, DATE,         |
// |                       | DATETIME, FLOAT, MONEY, MEMO, GRAPHIC                            |
// | its rows              | every row, with the dataset's rowids (which keep the row order)  |
// | values                | text as TEXT (an empty text as NULL), integers and booleans      |
// |                       | (0/1) as INTEGER, dates and date-times as REAL day numbers since |
// |                       | 1899-12-30, Float and Money as REAL, pictures as BLOB            |
// | sqlite_sequence       | the table's auto-increment counter, when it has an AutoInc field |
//
// Calculated fields have no column. Reading takes the image's one table whatever its name:
// two datasets may view one member (a private copy of the address book, the income items
// stored as "SubInfo"), and the member carries the writer's name. An image that holds
// anything else, or declares its table otherwise, or whose integer fields hold what their
// kind cannot, is refused as damaged.
#include "storage/MemberCodec.h"

#include "storage/Log.h"
#include "storage/MemoryDatabase.h"
#include "storage/SqliteValue.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace tessarin::MemberCodec
{

namespace
{

// The schema name under which the member's image is attached to the dataset's connection.
constexpr char kSchema[] = "gnmember";

Status sqliteError(sqlite3 *db, const QString &what)
{
    return Status::error(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db))));
}

// Runs a statement and hands each result row to `row`.
Status forEachRow(sqlite3 *db, const QString &sql, const QVariantList &params,
                  const std::function<void(sqlite3_stmt *)> &row)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return sqliteError(db, QStringLiteral("member image"));
    for (int i = 0; i < params.size(); ++i)
        bindValue(stmt, i + 1, params.at(i));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        row(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return sqliteError(db, QStringLiteral("member image"));
    return {};
}

QString text(sqlite3_stmt *stmt, int column)
{
    return columnValue(stmt, column).toString();
}

// An empty in-memory database attached to the dataset's connection for the time of one
// encode or decode; changes made in it are none of the datasets' business.
class Scratch
{
public:
    explicit Scratch(MemoryDatabase &mdb) : m_mdb(mdb), m_quiet(mdb)
    {
        // Freed space in an image is zeroed, as the connection's own tables need not be: an
        // image leaves the process, and zeros compress.
        m_status = mdb.exec(QStringLiteral("ATTACH ':memory:' AS %1; PRAGMA %1.secure_delete = ON")
                                .arg(QLatin1String(kSchema)));
    }
    ~Scratch()
    {
        if (m_status)
            logIfFailed(logStorage, m_mdb.exec(QStringLiteral("DETACH %1").arg(QLatin1String(kSchema))),
                        QStringLiteral("detaching a member image"));
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    const Status &status() const { return m_status; }
    static QString table(const QString &name)
    {
        return QLatin1String(kSchema) + u'.' + MemoryDatabase::quoteName(name);
    }

private:
    MemoryDatabase &m_mdb;
    MemoryDatabase::Unrecorded m_quiet;
    Status m_status;
};

FieldDefs storedFields(const FieldDefs &fields)
{
    FieldDefs stored;
    for (const FieldDef &def : fields) {
        if (!def.calculated) stored.append(def);
    }
    return stored;
}

bool hasAutoInc(const FieldDefs &fields)
{
    return std::any_of(fields.cbegin(), fields.cend(),
                       [](const FieldDef &d) { return d.kind == FieldKind::AutoInc; });
}

// The CREATE statement of a member's table as SQLite keeps it (without the schema).
QString createStatement(const QString &quotedName, const FieldDefs &stored)
{
    QStringList columns;
    for (const FieldDef &def : stored)
        columns.append(MemoryDatabase::quoteName(def.name) + u' ' + declaredType(def));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedName, columns.join(u','));
}

// The column list of a copy. The rowid goes along so that the order of the rows survives;
// an AutoInc column is the rowid itself.
QString copiedColumns(const FieldDefs &stored)
{
    QStringList names;
    if (!hasAutoInc(stored)) {
        // A field may take one of the rowid's names; the rowid answers to the others.
        for (const char *alias : {"rowid", "_rowid_", "oid"}) {
            const QString name = QLatin1String(alias);
            if (std::none_of(stored.cbegin(), stored.cend(), [&](const FieldDef &d) {
                    return d.name.compare(name, Qt::CaseInsensitive) == 0;
                })) {
                names.append(name);
                break;
            }
        }
    }
    for (const FieldDef &def : stored)
        names.append(MemoryDatabase::quoteName(def.name));
    return names.join(u',');
}

// The image's one table, which must be exactly what encode() writes: that table and, with
// an AutoInc field, sqlite_sequence, nothing else (no index, trigger or view), and a CREATE
// statement equal to the one its columns give back. Anything else (CHECK constraints,
// defaults, generated columns) could run code of the image's choosing on every check and
// copy. Gives the table's name and its stored fields.
Status readSchema(sqlite3 *db, QString *found, FieldDefs *defs)
{
    struct Object {
        QString type, name, sql;
    };
    QList<Object> objects;
    Status s = forEachRow(
        db, QStringLiteral("SELECT type, name, sql FROM %1.sqlite_master").arg(QLatin1String(kSchema)), {},
        [&](sqlite3_stmt *stmt) {
            objects.append({text(stmt, 0), text(stmt, 1), text(stmt, 2)});
        });
    if (!s) return s;
    const Object *table = nullptr;
    bool sequence = false;
    for (const Object &o : std::as_const(objects)) {
        if (o.type == QLatin1String("table") && o.name == QLatin1String("sqlite_sequence") &&
            o.sql == QLatin1String("CREATE TABLE sqlite_sequence(name,seq)") && !sequence)
            sequence = true;
        else if (o.type == QLatin1String("table") && !table && !o.name.startsWith(QLatin1String("sqlite_")))
            table = &o;
        else
            return Status::error(QStringLiteral("the member holds %1 %2, which this program does not write")
                                     .arg(o.type, o.name));
    }
    if (!table) return Status::error(QStringLiteral("the member holds no table"));
    const bool autoIncrement = table->sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    s = forEachRow(db, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?, ?)"),
                   {table->name, QLatin1String(kSchema)}, [&](sqlite3_stmt *stmt) {
                       // The column type SQLite reports leaves out the key's constraints, so an
                       // AutoInc field is known by its key column and the table's AUTOINCREMENT.
                       QString type = text(stmt, 1);
                       if (autoIncrement && sqlite3_column_int(stmt, 2) == 1 &&
                           type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                           type = declaredType(field(QString(), FieldKind::AutoInc));
                       defs->append(fieldFromDeclaredType(text(stmt, 0), type));
                   });
    if (!s) return s;
    if (defs->isEmpty())
        return Status::error(QStringLiteral("table %1 of the member has no columns").arg(table->name));
    if (table->sql != createStatement(MemoryDatabase::quoteName(table->name), *defs))
        return Status::error(
            QStringLiteral("table %1 of the member is not declared the way this program declares tables")
                .arg(table->name));
    if (hasAutoInc(*defs) != sequence)
        return Status::error(QStringLiteral("the auto-increment counter of table %1 does not fit its fields")
                                 .arg(table->name));
    for (const FieldDef &def : std::as_const(*defs)) {
        // SQLite's own names of the row number: a field of that name would hide it.
        for (const char *alias : {"rowid", "_rowid_", "oid"}) {
            if (def.name.compare(QLatin1String(alias), Qt::CaseInsensitive) == 0)
                return Status::error(
                    QStringLiteral("table %1 of the member has a field named %2").arg(table->name, def.name));
        }
    }
    *found = table->name;
    return {};
}

// The condition under which a value of an integer field is one its kind cannot hold (a text
// or a real, or a number out of the kind's range); empty for the other kinds.
QString badInteger(const FieldDef &def)
{
    const QString column = MemoryDatabase::quoteName(def.name);
    QString bounds;
    switch (def.kind) {
    case FieldKind::Integer:
        bounds = QStringLiteral(" OR %1 < -2147483648 OR %1 > 2147483647").arg(column);
        break;
    case FieldKind::Word:
        bounds = QStringLiteral(" OR %1 < 0 OR %1 > 65535").arg(column);
        break;
    case FieldKind::Int64:
    case FieldKind::AutoInc:
        break; // every integer fits
    default:
        return {};
    }
    return QStringLiteral("(%1 IS NOT NULL AND (typeof(%1) <> 'integer'%2))").arg(column, bounds);
}

// Refuses a member whose integer fields hold what their kind cannot: reading such a value
// would silently change it. One pass over the rows checks many fields at once (in groups,
// as an expression has a bounded depth); a group that finds a value is read again field by
// field to name the field.
Status checkIntegers(sqlite3 *db, const QString &table, const FieldDefs &defs)
{
    const auto anyRow = [&](const QStringList &conditions, bool *found) {
        return forEachRow(db,
                          QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                              .arg(Scratch::table(table), conditions.join(QStringLiteral(" OR "))),
                          {}, [&](sqlite3_stmt *) { *found = true; });
    };
    constexpr qsizetype kGroup = 64;
    QList<QPair<QString, QString>> checks; // field name, condition
    for (const FieldDef &def : defs) {
        if (const QString bad = badInteger(def); !bad.isEmpty()) checks.append({def.name, bad});
    }
    for (qsizetype from = 0; from < checks.size(); from += kGroup) {
        const auto group = checks.mid(from, kGroup);
        QStringList conditions;
        for (const auto &check : group)
            conditions.append(check.second);
        bool bad = false;
        if (Status s = anyRow(conditions, &bad); !s) return s;
        for (qsizetype i = 0; bad && i < group.size(); ++i) {
            bool found = false;
            if (Status s = anyRow({group.at(i).second}, &found); !s) return s;
            if (found)
                return Status::error(
                    QStringLiteral("field %1 holds a value its kind cannot hold").arg(group.at(i).first));
        }
    }
    return {};
}

// Checks the image page by page, so that a damaged member is refused before the dataset is
// touched rather than half-way through copying its rows.
Status checkImage(sqlite3 *db)
{
    QStringList problems;
    // The check would evaluate CHECK constraints, which readSchema refuses anyway; it
    // must never spend its time on them.
    sqlite3_exec(db, "PRAGMA ignore_check_constraints = ON", nullptr, nullptr, nullptr);
    const Status s = forEachRow(db, QStringLiteral("PRAGMA %1.quick_check").arg(QLatin1String(kSchema)), {},
                                [&](sqlite3_stmt *stmt) { problems.append(text(stmt, 0)); });
    sqlite3_exec(db, "PRAGMA ignore_check_constraints = OFF", nullptr, nullptr, nullptr);
    if (!s) return s;
    if (problems != QStringList{QStringLiteral("ok")})
        return Status::error(
            QStringLiteral("the member image is damaged: %1").arg(problems.join(QStringLiteral("; "))));
    return {};
}

// The member's one table as checked: its name, stored fields and auto-increment counter
// (-1 when it has none).
struct Image {
    QString table;
    FieldDefs defs;
    qint64 counter = -1;
};

// Attaches the member's bytes in place of the scratch database and checks them; errors say
// what is wrong with the bytes.
Status attachChecked(sqlite3 *db, const QByteArray &bytes, Image *image)
{
    // Read-only: SQLite reads the caller's bytes in place; they outlive the attachment.
    auto *data = reinterpret_cast<unsigned char *>(const_cast<char *>(bytes.constData()));
    if (sqlite3_deserialize(db, kSchema, data, bytes.size(), bytes.size(), SQLITE_DESERIALIZE_READONLY) !=
        SQLITE_OK)
        return Status::error(QString::fromUtf8(sqlite3_errmsg(db)));
    // Pages are read where they lie in the bytes rather than copied into SQLite's page cache
    // on each of the passes below.
    sqlite3_int64 whole = bytes.size();
    (void)sqlite3_file_control(db, kSchema, SQLITE_FCNTL_MMAP_SIZE, &whole); // only a speed-up
    Status s = readSchema(db, &image->table, &image->defs);
    if (s) s = checkImage(db);
    if (s) s = checkIntegers(db, image->table, image->defs);
    if (s && hasAutoInc(image->defs)) {
        s = forEachRow(db,
                       QStringLiteral("SELECT seq FROM %1.sqlite_sequence WHERE name = ? COLLATE NOCASE")
                           .arg(QLatin1String(kSchema)),
                       {image->table},
                       [&](sqlite3_stmt *stmt) { image->counter = sqlite3_column_int64(stmt, 0); });
    }
    return s;
}

Status decodeError(const QString &name, const Status &why)
{
    return Status::error(QStringLiteral("cannot decode table %1: %2").arg(name, why.message()));
}

} // namespace

Status encode(TDataSet &table, QByteArray *out)
{
    if (!table.Active()) return Status::error(QStringLiteral("table %1 is not open").arg(table.name()));
    MemoryDatabase &mdb = table.memoryDatabase();
    const Scratch scratch(mdb);
    if (!scratch.status()) return scratch.status();

    const FieldDefs stored = storedFields(table.Fields());
    const QString target = Scratch::table(table.name());
    const QString copied = copiedColumns(stored);
    if (Status s = mdb.exec(createStatement(target, stored)); !s) return s;
    if (Status s = mdb.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM main.%3")
                                .arg(target, copied, MemoryDatabase::quoteName(table.name())));
        !s)
        return s;
    if (hasAutoInc(stored)) {
        // Numbers of deleted rows are never given again: the counter goes along.
        if (Status s = mdb.exec(QStringLiteral("DELETE FROM %1.sqlite_sequence; "
                                               "INSERT INTO %1.sqlite_sequence (name, seq) SELECT ?, seq "
                                               "FROM main.sqlite_sequence WHERE name = ? COLLATE NOCASE")
                                    .arg(QLatin1String(kSchema)),
                                {table.name(), table.name()});
            !s)
            return s;
    }

    sqlite3_int64 size = 0;
    unsigned char *image = sqlite3_serialize(mdb.handle(), kSchema, &size, 0);
    if (!image) return sqliteError(mdb.handle(), QStringLiteral("cannot encode table %1").arg(table.name()));
    *out = QByteArray(reinterpret_cast<const char *>(image), qsizetype(size));
    sqlite3_free(image);
    return {};
}

Status decode(const QByteArray &bytes, TDataSet &table)
{
    MemoryDatabase &mdb = table.memoryDatabase();
    sqlite3 *db = mdb.handle();
    const Scratch scratch(mdb);
    if (!scratch.status()) return scratch.status();
    Image image;
    if (Status s = attachChecked(db, bytes, &image); !s) return decodeError(table.name(), s);

    // Recreate adds the calculated fields of the dataset's declared definitions.
    const QString columns = copiedColumns(image.defs);
    const QString target = MemoryDatabase::quoteName(table.name());
    return table.Recreate(image.defs, [&]() -> Status {
        Status filled = mdb.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM %3")
                                     .arg(target, columns, Scratch::table(image.table)));
        if (filled && image.counter >= 0) {
            // Inserting the rows raised the counter to the highest number; the stored
            // counter may be higher still.
            filled = mdb.exec(QStringLiteral("UPDATE main.sqlite_sequence SET seq = max(seq, ?) "
                                             "WHERE name = ? COLLATE NOCASE"),
                              {image.counter, table.name()});
            if (filled && sqlite3_changes(db) == 0)
                filled =
                    mdb.exec(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)"),
                             {table.name(), image.counter});
        }
        return filled;
    });
}

Status scan(const QByteArray &bytes, const QString &name, MemoryDatabase &mdb,
            const std::function<void(const FieldDefs &)> &fields,
            const std::function<void(sqlite3_stmt *)> &row)
{
    const Scratch scratch(mdb);
    if (!scratch.status()) return scratch.status();
    Image image;
    if (Status s = attachChecked(mdb.handle(), bytes, &image); !s) return decodeError(name, s);
    QStringList columns;
    for (const FieldDef &def : std::as_const(image.defs))
        columns.append(MemoryDatabase::quoteName(def.name));
    fields(image.defs);
    if (Status s = forEachRow(mdb.handle(),
                              QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                  .arg(columns.join(u','), Scratch::table(image.table)),
                              {}, row);
        !s)
        return decodeError(name, s);
    return {};
}

} // namespace tessarin::MemberCodec
