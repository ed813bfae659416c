// ZIP records read here (PKWARE application note, little-endian):
//
// | record              | size           | fields used (offset: meaning)                        |
// |---------------------|----------------|------------------------------------------------------|
// | local header        | 30 + n + m     | 0: 04034b50, 26: name length n, 28: extra length m   |
// | data descriptor     | 12, or 16 with | after the data when flag bit 3 is set; the signature |
// |                     | its signature  | 08074b50 is optional                                 |
// | central entry       | 46 + n + m + k | 0: 02014b50, 8: flags, 20: compressed size,          |
// |                     |                | 28: n, 30: m, 32: comment length k, 42: local offset |
// | end of directory    | 22 + comment   | 0: 06054b50, 10: entries, 12: directory size,        |
// |                     |                | 16: directory offset, 20: comment length             |
#include "storage/ZipLayout.h"

#include <QByteArray>
#include <QSet>

#include <algorithm>
#include <vector>

namespace tessarin::ZipLayout
{

namespace
{

constexpr quint32 kLocalSig = 0x04034b50;
constexpr quint32 kCentralSig = 0x02014b50;
constexpr quint32 kEndSig = 0x06054b50;
constexpr quint32 kDescriptorSig = 0x08074b50;
constexpr qint64 kEndSize = 22;
constexpr qint64 kCentralSize = 46;
constexpr qint64 kLocalSize = 30;
constexpr int kDataDescriptorFlag = 0x0008;

quint32 u16(const QByteArray &b, qint64 at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8;
}

quint32 u32(const QByteArray &b, qint64 at)
{
    return u16(b, at) | u16(b, at + 2) << 16;
}

Status damaged(const QString &why)
{
    return Status::error(QStringLiteral("the archive is damaged: %1").arg(why));
}

// `length` bytes at `offset`; fewer when the file ends first.
QByteArray readAt(QIODevice &file, qint64 offset, qint64 length)
{
    if (!file.seek(offset)) return {};
    return file.read(length);
}

struct Entry {
    qint64 localOffset;
    qint64 compressedSize;
    bool descriptor;
};

} // namespace

Status check(QIODevice &file, qint64 size)
{
    if (size < kEndSize) return damaged(QStringLiteral("it is shorter than an empty archive"));

    // The end record is the one that ends exactly at the end of the file (its comment
    // included); bytes after it are not accounted for.
    const qint64 tailStart = std::max<qint64>(0, size - (kEndSize + 0xffff));
    const QByteArray tail = readAt(file, tailStart, size - tailStart);
    if (tail.size() != size - tailStart) return Status::error(QStringLiteral("the archive cannot be read"));
    qint64 end = -1;
    for (qint64 at = tail.size() - kEndSize; at >= 0; --at) {
        if (u32(tail, at) == kEndSig && at + kEndSize + u16(tail, at + 20) == tail.size()) {
            end = at;
            break;
        }
    }
    if (end < 0) return damaged(QStringLiteral("no end-of-directory record ends at the end of the file"));
    const qint64 entries = u16(tail, end + 10);
    const qint64 directorySize = u32(tail, end + 12);
    const qint64 directoryOffset = u32(tail, end + 16);
    const qint64 endOffset = tailStart + end;
    if (entries == 0xffff || directorySize == 0xffffffff || directoryOffset == 0xffffffff)
        return damaged(QStringLiteral("it is a ZIP64 archive"));
    if (directoryOffset + directorySize != endOffset)
        return damaged(QStringLiteral("its directory does not account for %1 bytes of the file")
                           .arg(std::abs(endOffset - directoryOffset - directorySize)));

    const QByteArray directory = readAt(file, directoryOffset, directorySize);
    if (directory.size() != directorySize) return Status::error(QStringLiteral("the archive cannot be read"));
    std::vector<Entry> locals;
    QSet<QByteArray> names;
    qint64 at = 0;
    while (at < directorySize) {
        if (at + kCentralSize > directorySize || u32(directory, at) != kCentralSig)
            return damaged(QStringLiteral("its directory holds a broken entry"));
        const qint64 nameLength = u16(directory, at + 28);
        const qint64 length = kCentralSize + nameLength + u16(directory, at + 30) + u16(directory, at + 32);
        if (at + length > directorySize) return damaged(QStringLiteral("its directory holds a broken entry"));
        const QByteArray name = directory.mid(at + kCentralSize, nameLength).toLower();
        if (names.contains(name))
            return damaged(QStringLiteral("two members are named %1 when letter case is ignored")
                               .arg(QString::fromUtf8(name)));
        names.insert(name);
        locals.push_back({qint64(u32(directory, at + 42)), qint64(u32(directory, at + 20)),
                          (u16(directory, at + 8) & kDataDescriptorFlag) != 0});
        at += length;
    }
    if (qint64(locals.size()) != entries)
        return damaged(QStringLiteral("its directory holds %1 entries where its end record names %2")
                           .arg(locals.size())
                           .arg(entries));

    // The members' bytes follow one another from the start of the file to the directory.
    std::sort(locals.begin(), locals.end(),
              [](const Entry &a, const Entry &b) { return a.localOffset < b.localOffset; });
    qint64 pos = 0;
    for (const Entry &entry : locals) {
        if (entry.localOffset != pos)
            return damaged(QStringLiteral("its members do not account for the bytes at offset %1").arg(pos));
        const QByteArray header = readAt(file, pos, kLocalSize);
        if (header.size() != kLocalSize || u32(header, 0) != kLocalSig)
            return damaged(QStringLiteral("a member's header at offset %1 is broken").arg(pos));
        pos += kLocalSize + u16(header, 26) + u16(header, 28) + entry.compressedSize;
        if (entry.descriptor && pos < directoryOffset) {
            const QByteArray sig = readAt(file, pos, 4);
            pos += sig.size() == 4 && u32(sig, 0) == kDescriptorSig ? 16 : 12;
        }
        if (pos > directoryOffset)
            return damaged(
                QStringLiteral("a member at offset %1 overlaps the next one").arg(entry.localOffset));
    }
    if (pos != directoryOffset)
        return damaged(
            QStringLiteral("%1 bytes before its directory belong to no member").arg(directoryOffset - pos));
    return {};
}

} // namespace tessarin::ZipLayout
