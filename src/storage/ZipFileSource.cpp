/*
 * Implements the libzip source through which ZipArchive opens, reads and rewrites an archive file.
 * libzip calls one FileSource per opened archive with a command at a time: reads use pread at an
 * offset the object tracks, and a write goes to a mkostemp temporary that commit flushes, renames
 * over the archive and follows with a folder flush. The source belongs to libzip once created, and
 * the object deletes itself on ZIP_SOURCE_FREE. create and removeStaleTemporaries both resolve the
 * path through target, so a symbolic link's destination is the file that gets replaced and cleaned
 * beside.
 */
#include "storage/ZipFileSource.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace tessarin::ZipFileSource
{

namespace
{

// Flushes the folder holding `path`, so that a rename or unlink in it survives a crash; false when
// the folder cannot be opened or the flush fails.
bool syncFolderOf(const QByteArray &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Reading state is m_fd, m_size and m_offset; a write in progress is m_out and m_temporary. The
// destructor closes both and unlinks a temporary that was never committed.
class FileSource
{
public:
    explicit FileSource(const QString &path) : m_path(QFile::encodeName(path)) { zip_error_init(&m_error); }
    ~FileSource()
    {
        closeRead();
        rollback();
        zip_error_fini(&m_error);
    }
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    // libzip passes back the pointer given to zip_source_function_create as `self`.
    static zip_int64_t callback(void *self, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        return static_cast<FileSource *>(self)->run(data, len, cmd);
    }

private:
    // Stores the error that ZIP_SOURCE_ERROR later reports; the default reads errno at the call,
    // so call it before anything else can change errno.
    zip_int64_t fail(int zipError, int sysError = errno)
    {
        zip_error_set(&m_error, zipError, sysError);
        return -1;
    }

    zip_int64_t run(void *data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&m_error, data, len);
        case ZIP_SOURCE_FREE:
            // The object is gone after this line, so the case returns without touching a member.
            delete this;
            return 0;
        case ZIP_SOURCE_STAT:
            return stat(static_cast<zip_stat_t *>(data), len);
        case ZIP_SOURCE_OPEN:
            return openRead();
        case ZIP_SOURCE_READ: {
            // pread leaves the descriptor's position alone, so SEEK and TELL need only m_offset; a
            // return of 0 tells libzip the file has ended.
            const ssize_t n = ::pread(m_fd, data, len, m_offset);
            if (n < 0) return fail(ZIP_ER_READ);
            m_offset += n;
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            closeRead();
            return 0;
        case ZIP_SOURCE_SEEK: {
            // Resolves whence against m_offset or m_size and rejects a target outside the file,
            // setting m_error.
            const zip_int64_t to = zip_source_seek_compute_offset(zip_uint64_t(m_offset),
                                                                  zip_uint64_t(m_size), data, len, &m_error);
            if (to < 0) return -1;
            m_offset = to;
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return m_offset;
        case ZIP_SOURCE_BEGIN_WRITE:
            return beginWrite();
        case ZIP_SOURCE_WRITE:
            return write(data, len);
        case ZIP_SOURCE_SEEK_WRITE: {
            const auto *args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &m_error);
            if (!args) return -1;
            // Moves the temporary's own file position, which the next write and TELL_WRITE use.
            if (::lseek(m_out, args->offset, args->whence) < 0) return fail(ZIP_ER_SEEK);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE: {
            const off_t at = ::lseek(m_out, 0, SEEK_CUR);
            return at < 0 ? fail(ZIP_ER_TELL) : zip_int64_t(at);
        }
        case ZIP_SOURCE_COMMIT_WRITE:
            return commit();
        case ZIP_SOURCE_ROLLBACK_WRITE:
            rollback();
            return 0;
        case ZIP_SOURCE_REMOVE:
            // A file that is already gone counts as removed; the folder is flushed so the removal
            // lasts.
            if (::unlink(m_path.constData()) != 0 && errno != ENOENT) return fail(ZIP_ER_REMOVE);
            syncFolderOf(m_path);
            return 0;
        default:
            return fail(ZIP_ER_OPNOTSUPP, 0);
        }
    }

    zip_int64_t stat(zip_stat_t *st, zip_uint64_t len)
    {
        // A buffer smaller than zip_stat_t cannot hold the answer.
        if (len < sizeof(zip_stat_t)) return fail(ZIP_ER_INVAL, 0);
        struct stat info;
        // libzip tells an absent archive by a read error with ENOENT.
        if (::stat(m_path.constData(), &info) != 0) return fail(ZIP_ER_READ);
        zip_stat_init(st);
        st->size = zip_uint64_t(info.st_size);
        st->mtime = info.st_mtime;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }

    // The size comes from the descriptor just opened, so seek bounds match the file actually being
    // read.
    zip_int64_t openRead()
    {
        closeRead();
        m_fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) return fail(ZIP_ER_OPEN);
        struct stat info;
        if (::fstat(m_fd, &info) != 0) return fail(ZIP_ER_READ);
        m_size = info.st_size;
        m_offset = 0;
        return 0;
    }

    void closeRead()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    zip_int64_t beginWrite()
    {
        // Discards any temporary left by an earlier begin before making a new one.
        rollback();
        QByteArray name = m_path + ".XXXXXX";
        // mkstemp creates the file for its owner only, which is what a new archive gets.
        m_out = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_out < 0) return fail(ZIP_ER_TMPOPEN);
        m_temporary = name;
        struct stat info;
        // m_path is already the resolved target. When it exists its permission bits are copied;
        // when it is absent the stat fails and the temporary keeps mkostemp's owner-only mode.
        if (::stat(m_path.constData(), &info) == 0 && ::fchmod(m_out, info.st_mode & 07777) != 0) {
            const int saved = errno;
            rollback();
            return fail(ZIP_ER_TMPOPEN, saved);
        }
        return 0;
    }

    zip_int64_t write(const void *data, zip_uint64_t len)
    {
        const auto *bytes = static_cast<const char *>(data);
        zip_uint64_t done = 0;
        while (done < len) {
            const ssize_t n = ::write(m_out, bytes + done, len - done);
            if (n < 0 && errno == EINTR) continue;
            // A write of zero bytes is reported as ENOSPC so the loop cannot spin.
            if (n <= 0) return fail(ZIP_ER_WRITE, n < 0 ? errno : ENOSPC);
            done += zip_uint64_t(n);
        }
        return zip_int64_t(done);
    }

    // The new archive reaches the disk before it takes the old one's name, and the rename
    // reaches it before the save counts as done.
    zip_int64_t commit()
    {
        // m_out is cleared before rollback because close was already attempted, and closing a
        // reused descriptor number again would close some other file.
        if (::fsync(m_out) != 0 || ::close(m_out) != 0) {
            const int saved = errno;
            m_out = -1;
            rollback();
            return fail(ZIP_ER_WRITE, saved);
        }
        m_out = -1;
        // The temporary sits in the archive's own folder; this flush's result is not checked.
        syncFolderOf(m_temporary);
        if (::rename(m_temporary.constData(), m_path.constData()) != 0) {
            const int saved = errno;
            rollback();
            return fail(ZIP_ER_RENAME, saved);
        }
        m_temporary.clear();
        // Clearing m_temporary first keeps a later rollback from unlinking that name. After a
        // successful rename the new archive is in place even if this folder flush fails.
        if (!syncFolderOf(m_path)) return fail(ZIP_ER_WRITE);
        return 0;
    }

    void rollback()
    {
        if (m_out >= 0) ::close(m_out);
        m_out = -1;
        if (!m_temporary.isEmpty()) ::unlink(m_temporary.constData());
        m_temporary.clear();
    }

    QByteArray m_path;
    zip_error_t m_error;
    int m_fd = -1;
    off_t m_size = 0;
    off_t m_offset = 0;
    int m_out = -1;
    QByteArray m_temporary;
};

} // namespace

QString target(const QString &archive)
{
    const QFileInfo info(archive);
    if (!info.isSymLink()) return archive;
    // Resolves a chain of links. It is empty for a dangling link; symLinkTarget then gives the
    // path the link names, where the new archive is created.
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? info.symLinkTarget() : resolved; // a dangling link names the file to create
}

zip_source_t *create(const QString &archive, QString *error)
{
    // Once the source exists libzip owns `state` and frees it through ZIP_SOURCE_FREE; only on
    // failure is it deleted here.
    auto *state = new FileSource(target(archive));
    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_source_t *source = zip_source_function_create(&FileSource::callback, state, &zerror);
    if (!source) {
        delete state;
        *error = QString::fromLocal8Bit(zip_error_strerror(&zerror));
    }
    zip_error_fini(&zerror);
    return source;
}

void removeStaleTemporaries(const QString &archive, int minAgeSeconds)
{
    const QFileInfo file(target(archive));
    // The glob "?" accepts any character, so this pattern narrows the list. For an archive
    // "data.zip", "data.zip.a1B2c3" matches, while "data.zip.a1-2c3" passes the glob and fails
    // here.
    const QRegularExpression temporary(
        QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(file.fileName())));
    // With the default 3600, only temporaries last modified more than an hour ago are removed.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-minAgeSeconds);
    const QDir folder = file.absoluteDir();
    for (const QFileInfo &candidate : folder.entryInfoList({file.fileName() + QStringLiteral(".??????")},
                                                           QDir::Files | QDir::Hidden | QDir::System)) {
        // Symbolic links and anything that is not a regular file are left alone, even when their
        // names match.
        if (candidate.isSymLink() || !candidate.isFile() || !temporary.match(candidate.fileName()).hasMatch())
            continue;
        if (candidate.lastModified().toUTC() < before) QFile::remove(candidate.filePath());
    }
}

} // namespace tessarin::ZipFileSource
