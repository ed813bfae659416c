/*
 * Builds the GBK export text row by row through valueAt over the visible rows, one ExportLine
 * each. ExportAddrBook writes it through QSaveFile, so the existing file is replaced only on
 * commit. MailToAllList collects the Email column the same way.
 */
#include "addressbook/AddrExport.h"

#include "platform/Gbk.h"
#include "storage/DataSet.h"
#include "storage/FieldValue.h"

#include <QSaveFile>

namespace tessarin
{

QString ExportLine(const QStringList &values)
{
    QString line;
    // Each value is taken by copy, so the caller's list is untouched.
    for (QString value : values) {
        // CR LF goes first so that it becomes one "<br>", not two.
        value.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
        value.replace(u'\n', QStringLiteral("<br>"));
        value.replace(u'\r', QStringLiteral("<br>"));
        // Example: values "x" and "a,b" give x,"a,b",
        if (value.contains(u',')) value = u'"' + value + u'"';
        line += value + u',';
    }
    return line;
}

QByteArray ExportAddrBookBytes(TDataSet &addrBook, const AddrColumns &columns)
{
    QList<int> stored;
    QStringList titles;
    for (int i = 0; i < addrBook.Fields().size(); ++i) {
        const FieldDef &def = addrBook.Fields().at(i);
        // Calculated fields are left out of titles and values alike, so the `stored` indexes keep
        // both lines aligned.
        if (def.calculated) continue;
        stored << i;
        const AddrColumn *column = ColumnNamed(columns, def.name);
        titles << (column && !column->title.isEmpty() ? column->title : def.name);
    }
    QByteArray out = toGbk(ExportLine(titles)) + "\r\n";
    const int rows = addrBook.RecordCount();
    QStringList values;
    for (int row = 0; row < rows; ++row) {
        values.clear();
        for (int field : std::as_const(stored))
            values << fieldValueText(addrBook.valueAt(row, field));
        out += toGbk(ExportLine(values)) + "\r\n";
    }
    return out;
}

Status ExportAddrBook(TDataSet &addrBook, const AddrColumns &columns, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::error(path + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = ExportAddrBookBytes(addrBook, columns);
    // A short write or failed commit leaves the old file in place; an uncommitted QSaveFile is
    // discarded when it goes out of scope.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return Status::error(path + QStringLiteral(": ") + file.errorString());
    return {};
}

QString MailToAllList(TDataSet &addrBook)
{
    const int email = addrBook.FieldIndex(QStringLiteral("Email"));
    // A layout without an Email column gives "".
    if (email < 0) return {};
    QString list;
    const int rows = addrBook.RecordCount();
    for (int row = 0; row < rows; ++row) {
        const QString address = fieldValueText(addrBook.valueAt(row, email)).trimmed();
        if (!address.isEmpty()) list += address + u';';
    }
    return list;
}

} // namespace tessarin
