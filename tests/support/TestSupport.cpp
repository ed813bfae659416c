/*
 * Shared helpers for test programs: a temporary program folder that becomes the app path, fixture
 * and tool paths, a child process that holds the archive lock, and a stamp that tells file writes
 * apart. LockHolder starts this same executable with "--hold-lock" and the app path. In that
 * child, runLockHolder takes the lock, prints "held" and blocks on standard input. release()
 * writes a line and closes the pipe so the child lets go and exits.
 */
#include "support/TestSupport.h"

#include "platform/ArchiveLock.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace tessarin::test
{

StagedFolder::StagedFolder(bool withShippedData)
{
    const QString stage = qEnvironmentVariable("TESSARIN_STAGE_DIR");
    // Without the variable, or when it names no existing folder, the folder is left empty.
    if (withShippedData && !stage.isEmpty() && QDir(stage).exists()) seedFolder(stage, m_dir.path());
    setAppPath(m_dir.path());
}

QString StagedFolder::path() const
{
    return m_dir.path() + u'/';
}

QString fixture(const QString &relative)
{
    return QStringLiteral(TESSARIN_FIXTURES "/") + relative;
}

QString toolPath()
{
    return qEnvironmentVariable("TESSARIN_TOOL");
}

LockHolder::LockHolder()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets its own session folder; m_session lives as long as the holder, so the folder
    // outlasts the child.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_session.path());
    m_child.setProcessEnvironment(env);
    m_child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), appPath()});
    // Waits up to 30 seconds for the first output; a child that could not take the lock exits
    // without printing "held", leaving m_holds false.
    m_holds = m_child.waitForReadyRead(30000) && m_child.readLine().trimmed() == "held";
}

LockHolder::~LockHolder()
{
    release();
    (void)waitForExit(); // a child that hangs is killed by QProcess's destructor
}

void LockHolder::release()
{
    if (m_child.state() == QProcess::Running) m_child.write("release\n");
    // Closing the pipe gives the child end of input, which also ends its wait when the write did
    // not get through.
    m_child.closeWriteChannel();
}

bool LockHolder::waitForExit()
{
    // A child that has already exited counts as done; otherwise this waits up to 30 seconds.
    return m_child.state() == QProcess::NotRunning || m_child.waitForFinished(30000);
}

bool runLockHolder(int argc, char **argv)
{
    // False for an ordinary test run, so main() goes on to the tests.
    if (argc != 3 || std::strcmp(argv[1], "--hold-lock") != 0) return false;
    setAppPath(QFile::decodeName(argv[2]));
    // Still true: this process is a lock holder and must not run tests, and the parent simply
    // never sees "held".
    if (!ArchiveLock::acquire()) return true;
    std::fputs("held\n", stdout);
    // Standard output is a pipe and buffered, so without the flush the parent would wait out its
    // timeout.
    std::fflush(stdout);
    QFile input;
    if (input.open(stdin, QIODevice::ReadOnly)) input.readLine(); // a line or the end of input
    ArchiveLock::release();
    return true;
}

QString writeStamp(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    // E.g. inode 12, mtime 40 s and 7 ns gives "12:40.7"; the nanoseconds are not zero-padded.
    return QStringLiteral("%1:%2.%3")
        .arg(qulonglong(info.st_ino))
        .arg(qlonglong(info.st_mtim.tv_sec))
        .arg(qlonglong(info.st_mtim.tv_nsec));
}

} // namespace tessarin::test
