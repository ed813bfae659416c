// What the archive store's tests share: a database in a temporary folder and tables on it,
// with helpers to fill a table and read its rows back.
#pragma once

#include "storage/GreenTbl.h"
#include "storage/MemoryDatabase.h"

#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

namespace tessarin::test
{

// A database (archive "<folder>/user.gdb") and the in-memory connection its tables live in.
struct StoreFixture {
    explicit StoreFixture(const QString &password, const QString &folder = QString())
    {
        db.DatabaseFile = (folder.isEmpty() ? dir.path() : folder) + QStringLiteral("/user");
        db.password = password;
    }

    // A table on this database, not yet opened.
    std::unique_ptr<TGnTbl> table(const QString &name, const QString &member, const FieldDefs &defs)
    {
        auto t = std::make_unique<TGnTbl>(mdb, name);
        t->Database = &db;
        t->FileName = member;
        t->FieldDefinitions = defs;
        return t;
    }

    QTemporaryDir dir;
    MemoryDatabase mdb;
    TGnDb db;
};

// Appends one row with the given field values.
inline Status appendRow(TDataSet &table, const QVariantMap &values)
{
    if (Status s = table.Append(); !s) return s;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!table.FieldByName(it.key()).setValue(it.value())) {
            table.Cancel();
            return Status::error(QStringLiteral("cannot set %1").arg(it.key()));
        }
    }
    return table.Post();
}

// Every row's stored values, in row order.
inline QList<QVariantList> storedRows(TDataSet &table)
{
    QList<QVariantList> rows;
    for (table.First(); !table.Eof(); table.Next()) {
        QVariantList row;
        for (int i = 0; i < table.Fields().size(); ++i) {
            if (!table.Fields().at(i).calculated) row.append(table.FieldAt(i).Value());
        }
        rows.append(row);
    }
    return rows;
}

// A table shaped for reliability checks: every row carries the version of the save that
// wrote it, and a text long enough to make saves take a moment.
inline FieldDefs versionedFields()
{
    return {field(QStringLiteral("Id"), FieldKind::AutoInc),
            field(QStringLiteral("Version"), FieldKind::Integer), strField(QStringLiteral("Body"), 200)};
}

// Gives `rows` rows of a versioned table the version `version`, appending rows it lacks.
inline Status writeVersion(TDataSet &table, int rows, int version)
{
    const QString body = QStringLiteral("版本%1 ").arg(version).repeated(20);
    for (int i = table.RecordCount(); i < rows; ++i) {
        if (Status s = appendRow(table, {}); !s) return s;
    }
    const Status s = table.memoryDatabase().exec(
        QStringLiteral("UPDATE %1 SET Version = ?, Body = ?").arg(MemoryDatabase::quoteName(table.name())),
        {version, body});
    table.Refresh();
    return s;
}

// The single version every row of the table holds, or -1 when rows differ (or there are none).
inline int versionOf(TDataSet &table)
{
    int version = -1;
    for (table.First(); !table.Eof(); table.Next()) {
        const int v = table.FieldByName(QStringLiteral("Version")).AsInteger();
        if (version >= 0 && v != version) return -1;
        version = v;
    }
    return version;
}

} // namespace tessarin::test
