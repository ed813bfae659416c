#include "storage/ZipArchive.h"

#include "platform/Gbk.h"
#include "storage/ZipFileSource.h"
#include "storage/ZipLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <new>
#include <zip.h>

namespace tessarin::ZipArchive
{

namespace
{

bool isBlank(const QString &name)
{
    return name.trimmed().isEmpty();
}

// A file of zero bytes holds nothing that could be lost: it counts as no archive at all.
bool holdsArchive(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.size() > 0;
}

Status checkLayout(const QString &path)
{
    QFile file(ZipFileSource::target(path));
    if (!file.open(QIODevice::ReadOnly)) return Status::error(file.errorString());
    return ZipLayout::check(file, file.size());
}

// An open libzip archive that is discarded (left as it was on disk) unless committed.
class Archive
{
public:
    Archive() = default;
    ~Archive()
    {
        if (m_za) zip_discard(m_za);
    }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    // The layout check and ZIP_CHECKCONS make a damaged or truncated archive fail here,
    // before anything is read from it or written over it.
    Status open(const QString &path, int flags)
    {
        m_path = path;
        if (holdsArchive(path)) {
            if (Status s = checkLayout(path); !s) return failure(QStringLiteral("cannot open"), s.message());
        } else if (flags & ZIP_CREATE) {
            flags |= ZIP_TRUNCATE;
        }
        QString why;
        zip_source_t *source = ZipFileSource::create(path, &why);
        if (!source) return failure(QStringLiteral("cannot open"), why);
        zip_error_t error;
        zip_error_init(&error);
        m_za = zip_open_from_source(source, flags | ZIP_CHECKCONS, &error);
        Status status;
        if (!m_za) {
            zip_source_free(source);
            status =
                failure(QStringLiteral("cannot open"), QString::fromLocal8Bit(zip_error_strerror(&error)));
        }
        zip_error_fini(&error);
        return status;
    }

    zip_t *get() const { return m_za; }

    // The new archive is written to a temporary file beside the old one and renamed over it
    // only when every byte reached the disk (ZipFileSource); on failure the temporary goes.
    Status commit()
    {
        if (zip_close(m_za) == 0) {
            m_za = nullptr;
            return {};
        }
        return failure(QStringLiteral("cannot write"), lastError());
    }

    QString lastError() const { return QString::fromLocal8Bit(zip_strerror(m_za)); }

    Status failure(const QString &what, const QString &why) const
    {
        return Status::error(
            QStringLiteral("Archive %1: %2: %3").arg(QDir::toNativeSeparators(m_path), what, why));
    }

    // Index of the member named `name` in any letter case, or -1.
    zip_int64_t locate(const QString &name) const
    {
        return zip_name_locate(m_za, name.toUtf8().constData(), ZIP_FL_NOCASE);
    }

private:
    zip_t *m_za = nullptr;
    QString m_path;
};

// The password as the bytes the archive is encrypted with; null for no password.
struct PasswordBytes {
    explicit PasswordBytes(const QString &password) : bytes(toGbk(password)) {}
    const char *get() const { return bytes.isEmpty() ? nullptr : bytes.constData(); }
    QByteArray bytes;
};

Status readEntry(const Archive &archive, zip_int64_t index, const QString &name, const QString &password,
                 qint64 maxSize, QByteArray *out)
{
    const QString what = QStringLiteral("cannot read member %1").arg(name);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.get(), zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return archive.failure(what, archive.lastError());
    if (st.size > zip_uint64_t(maxSize))
        return archive.failure(what, QStringLiteral("it would unpack to %1 bytes, more than the %2 allowed")
                                         .arg(st.size)
                                         .arg(maxSize));

    const PasswordBytes pw(password);
    zip_file_t *file = zip_fopen_index_encrypted(archive.get(), zip_uint64_t(index), 0, pw.get());
    if (!file) return archive.failure(what, archive.lastError());

    // Read to the end: libzip checks the CRC (and so a wrong password that slipped past the
    // one-byte check) only when the end is reached. A damaged size never makes us keep
    // more than the directory entry names.
    QString why;
    try {
        // Unpacked straight into the member's bytes, then one more read must find the end.
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        qsizetype got = 0;
        zip_int64_t n = 0;
        while (got < bytes.size() &&
               (n = zip_fread(file, bytes.data() + got, zip_uint64_t(bytes.size() - got))) > 0)
            got += qsizetype(n);
        char beyond = 0;
        if (n >= 0 && got == bytes.size()) n = zip_fread(file, &beyond, 1);
        if (n < 0)
            why = QString::fromLocal8Bit(zip_file_strerror(file));
        else if (n > 0 || got != bytes.size())
            why = QStringLiteral("the member's size does not match its directory entry");
        else
            *out = std::move(bytes);
    } catch (const std::bad_alloc &) {
        why = QStringLiteral("not enough memory for its %1 bytes").arg(st.size);
    }
    zip_fclose(file);
    if (!why.isEmpty()) return archive.failure(what, why);
    return {};
}

} // namespace

Status readMember(const QString &archive, const QString &name, const QString &password, QByteArray *out,
                  qint64 maxSize)
{
    out->clear();
    if (isBlank(name) || !holdsArchive(archive)) return {};
    Archive zip;
    if (Status s = zip.open(archive, ZIP_RDONLY); !s) return s;
    const zip_int64_t index = zip.locate(name);
    if (index < 0) return {};
    return readEntry(zip, index, name, password, maxSize, out);
}

Status writeMembers(const QString &archive, const QList<QPair<QString, QByteArray>> &members,
                    const QString &password)
{
    QList<QPair<QString, QByteArray>> named;
    for (const auto &member : members) {
        if (isBlank(member.first)) continue;
        if (member.first.contains(u'/') || member.first.contains(u'\\'))
            return Status::error(QStringLiteral("Archive %1: a member name may not name a folder: %2")
                                     .arg(QDir::toNativeSeparators(archive), member.first));
        named.append(member);
    }
    if (named.isEmpty()) return {};

    ZipFileSource::removeStaleTemporaries(archive);
    Archive zip;
    if (Status s = zip.open(archive, ZIP_CREATE); !s) return s;
    const PasswordBytes pw(password);
    for (const auto &[name, bytes] : named) {
        // The buffer is read at commit; `members` outlives it.
        zip_source_t *source = zip_source_buffer(zip.get(), bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source) return zip.failure(QStringLiteral("cannot add member %1").arg(name), zip.lastError());
        // A member is replaced by deleting it and adding it again under the name the archive
        // gives it: libzip 1.7 forgets the compression level of a replaced member whose
        // method stays deflate, and would compress it at the slowest level.
        QByteArray memberName = name.toUtf8();
        if (const zip_int64_t old = zip.locate(name); old >= 0) {
            if (const char *existing = zip_get_name(zip.get(), zip_uint64_t(old), ZIP_FL_ENC_RAW))
                memberName = existing;
            if (zip_delete(zip.get(), zip_uint64_t(old)) != 0) {
                zip_source_free(source);
                return zip.failure(QStringLiteral("cannot replace member %1").arg(name), zip.lastError());
            }
        }
        const zip_int64_t index = zip_file_add(zip.get(), memberName.constData(), source, 0);
        if (index < 0) {
            zip_source_free(source);
            return zip.failure(QStringLiteral("cannot add member %1").arg(name), zip.lastError());
        }
        if (zip_set_file_compression(zip.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 1) != 0 ||
            (pw.get() &&
             zip_file_set_encryption(zip.get(), zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, pw.get()) != 0))
            return zip.failure(QStringLiteral("cannot add member %1").arg(name), zip.lastError());
    }
    return zip.commit();
}

Status listMembers(const QString &archive, QList<MemberInfo> *members)
{
    members->clear();
    if (!holdsArchive(archive)) return {};
    Archive zip;
    if (Status s = zip.open(archive, ZIP_RDONLY); !s) return s;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            return zip.failure(QStringLiteral("cannot read the directory"), zip.lastError());
        members->append({QString::fromUtf8(stat.name), stat.valid & ZIP_STAT_CRC ? quint32(stat.crc) : 0,
                         stat.valid & ZIP_STAT_SIZE ? qint64(stat.size) : -1});
    }
    return {};
}

Status listMembers(const QString &archive, QStringList *names)
{
    names->clear();
    QList<MemberInfo> members;
    const Status status = listMembers(archive, &members);
    for (const MemberInfo &member : members)
        names->append(member.name);
    return status;
}

Status deleteMember(const QString &archive, const QString &name)
{
    if (isBlank(name) || !holdsArchive(archive)) return {};
    Archive zip;
    if (Status s = zip.open(archive, 0); !s) return s;
    const zip_int64_t index = zip.locate(name);
    if (index < 0) return {};
    if (zip_delete(zip.get(), zip_uint64_t(index)) != 0)
        return zip.failure(QStringLiteral("cannot delete member %1").arg(name), zip.lastError());
    return zip.commit();
}

} // namespace tessarin::ZipArchive
