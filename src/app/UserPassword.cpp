/*
 * Keeps the user's password as a hash in one named row of the user table and checks typed
 * passwords against it. Setting a password hashes it first. If the password field has an old,
 * narrower width, the table is rebuilt with the rows kept. The named row is then edited, or
 * appended when missing, and posted; saving to disk is left to the caller. PasswordAccepted looks
 * at every row, while PasswordRowMatches looks only at the named row.
 */
#include "app/UserPassword.h"

#include "platform/PasswordHash.h"
#include "storage/GreenTbl.h"
#include "storage/MemoryDatabase.h"

#include <QStringList>

namespace tessarin
{

namespace
{

const QString kPasswordField = QStringLiteral("password");
const QString kNameField = QStringLiteral("UserName");

// Archives keep the field sizes they were written with, and a hash is longer than a
// password field of the old width: such a field is widened, rows kept, before a hash goes in.
Status widenPasswordField(TGnTbl &user)
{
    const int index = user.FieldIndex(kPasswordField);
    if (index < 0)
        return Status::error(QStringLiteral("table %1 has no field %2").arg(user.name(), kPasswordField));
    // A field that is not a string, or one already as wide as the longest hash, is left as it is
    // and counts as success.
    if (user.Fields().at(index).kind != FieldKind::String ||
        user.Fields().at(index).stringSize() >= PasswordHash::maxLength)
        return {};

    // Only fields that are not calculated are rebuilt and copied back.
    FieldDefs defs;
    for (const FieldDef &def : user.Fields())
        if (!def.calculated) defs << def;
    defs[index].size = PasswordHash::maxLength;
    QList<QVariantList> rows;
    // Rows are copied into memory first, column by column in the order of defs, so that the insert
    // below can put them back into the rebuilt table.
    for (int row = 0; row < user.RecordCount(); ++row) {
        QVariantList values;
        for (int column = 0; column < defs.size(); ++column)
            values << user.valueAt(row, column);
        rows << values;
    }
    QStringList columns, marks;
    for (const FieldDef &def : std::as_const(defs)) {
        columns << MemoryDatabase::quoteName(def.name);
        marks << QStringLiteral("?");
    }
    // One INSERT with a ? per column serves every row; the table and column names go through
    // quoteName.
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(MemoryDatabase::quoteName(user.name()), columns.join(u','), marks.join(u','));
    // Recreate takes the new definitions and a callback that refills the table; the first failed
    // insert ends the refill and its Status is returned.
    return user.Recreate(defs, [&]() -> Status {
        for (const QVariantList &values : std::as_const(rows))
            if (Status s = user.memoryDatabase().exec(insert, values); !s) return s;
        return {};
    });
}

// The row of the password; -1 when the table has none.
int passwordRow(TGnTbl &user)
{
    const int nameField = user.FieldIndex(kNameField);
    for (int row = 0; row < user.RecordCount(); ++row)
        if (user.valueAt(row, nameField).toString() == passwordRowName()) return row;
    return -1;
}

} // namespace

QString passwordRowName()
{
    return QStringLiteral("超级密码");
}

bool PasswordAccepted(TGnTbl &user, const QString &typed)
{
    const int field = user.FieldIndex(kPasswordField);
    if (field < 0) return false;
    for (int row = 0; row < user.RecordCount(); ++row) {
        const QString stored = user.valueAt(row, field).toString();
        // Every row is checked, not only the password row, and a row with an empty stored value
        // accepts any typed text.
        if (stored.isEmpty() || PasswordHash::matches(stored, typed)) return true;
    }
    return false;
}

bool PasswordRowMatches(TGnTbl &user, const QString &typed)
{
    const int row = passwordRow(user);
    return row >= 0 &&
           PasswordHash::matches(user.valueAt(row, user.FieldIndex(kPasswordField)).toString(), typed);
}

Status SetUserPassword(TGnTbl &user, const QString &password)
{
    const std::optional<QString> stored = PasswordHash::hash(password);
    if (!stored) return Status::error(QStringLiteral("The password could not be stored: out of memory."));
    // An empty hash result needs no wider field, so the table is not rebuilt for it.
    if (!stored->isEmpty())
        if (Status s = widenPasswordField(user); !s) return s;

    // The row is looked up only after any widening, since the rebuild refills the table.
    const int row = passwordRow(user);
    Status editing;
    if (row >= 0) {
        user.MoveTo(row);
        editing = user.Edit();
    } else {
        // Without a password row a new one is appended and given the row name, so the next
        // passwordRow finds it.
        editing = user.Append();
        user.FieldByName(kNameField).setValue(passwordRowName());
    }
    // A failed Edit or Append returns before any field is set.
    if (!editing) return editing;
    user.FieldByName(kPasswordField).setValue(*stored);
    return user.Post();
}

} // namespace tessarin
