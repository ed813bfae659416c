// Archive open and member decode. The input is an archive file, or (when it does not start
// like one) the bytes of one member. Besides crashes it checks the rule that matters most:
// adding a member never changes a member that could be read before.
#include "storage/MemberCodec.h"
#include "storage/MemoryDatabase.h"
#include "storage/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace tessarin;

namespace
{

const QString kPassword = QStringLiteral("kwortulbex");
constexpr qint64 kMaxMember = 64 << 20; // enough for every seed, small enough to stay fast

void decode(const QByteArray &member)
{
    static MemoryDatabase mdb;
    TDataSet table(mdb, QStringLiteral("Task"));
    table.FieldDefinitions = {field(QStringLiteral("TaskID"), FieldKind::AutoInc),
                              strField(QStringLiteral("TaskDesc"), 40)};
    if (!table.CreateDataSet()) return;
    if (!MemberCodec::decode(member, table)) return;
    for (table.First(); !table.Eof(); table.Next()) {
        for (int i = 0; i < table.Fields().size(); ++i)
            (void)table.FieldAt(i).AsString(); // every value is read as a window would
    }
    QByteArray again;
    (void)MemberCodec::encode(table, &again); // what loaded can be saved
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!bytes.startsWith("PK")) {
        decode(bytes);
        return 0;
    }
    // In memory where there is such a folder: every save flushes to the disk.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/tessarin-fuzz-XXXXXX")
                                 : QString());
    const QString path = dir.filePath(QStringLiteral("fuzz.gdb"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) return 0;
    file.close();

    QStringList names;
    if (!ZipArchive::listMembers(path, &names)) return 0;
    QList<QPair<QString, QByteArray>> readable;
    for (const QString &name : names.mid(0, 8)) {
        QByteArray member;
        if (!ZipArchive::readMember(path, name, kPassword, &member, kMaxMember)) continue;
        readable.append({name, member});
        decode(member);
    }
    if (!ZipArchive::writeMember(path, QStringLiteral("FuzzAdded"), "added", kPassword)) return 0;
    for (const auto &[name, before] : std::as_const(readable)) {
        if (name.compare(QStringLiteral("FuzzAdded"), Qt::CaseInsensitive) == 0) continue;
        QByteArray after;
        if (!ZipArchive::readMember(path, name, kPassword, &after, kMaxMember) || after != before) {
            std::fprintf(stderr, "member %s changed when another was added\n", qPrintable(name));
            std::abort();
        }
    }
    return 0;
}
