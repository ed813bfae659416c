/*
 * Writes a table to its own file by encoding it with MemberCodec and saving it through QSaveFile,
 * and reads one back by decoding the file's whole contents into the table.
 */
#include "addressbook/TableFile.h"

#include "storage/MemberCodec.h"

#include <QFile>
#include <QSaveFile>

namespace tessarin
{

Status SaveTableFile(TDataSet &table, const QString &path)
{
    QByteArray bytes;
    // An encoding failure returns before any file is opened, so nothing on disk is touched.
    if (Status s = MemberCodec::encode(table, &bytes); !s) return s;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Status::error(path + QStringLiteral(": ") + file.errorString());
    return {};
}

Status ReadTableFile(TDataSet &table, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::error(path + QStringLiteral(": ") + file.errorString());
    return MemberCodec::decode(file.readAll(), table);
}

} // namespace tessarin
