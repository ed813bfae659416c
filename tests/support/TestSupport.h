// Helpers every test program shares.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

// Verifies that a Status (or anything with ok() and message()) is ok, printing its message
// when it is not.
#define QVERIFY_OK(expr)                                                                                     \
    do {                                                                                                     \
        const auto s_ = (expr);                                                                              \
        QVERIFY2(s_.ok(), qPrintable(s_.message()));                                                         \
    } while (false)

namespace tessarin::test
{

// A fresh program folder in a temporary directory, staged with the shipped data of the
// build's program folder (language files, dat/public.gdb, res/ ...), and made the
// process's AppPath. Removed when it goes out of scope.
class StagedFolder
{
public:
    explicit StagedFolder(bool withShippedData = true);
    QString path() const; // with trailing "/"
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

// Path of a fixture file under tests/fixtures.
QString fixture(const QString &relative);

// Path of the built tessarin-tool.
QString toolPath();

// What tells one writing of a file from another: its inode and modification time. An archive
// write replaces the file (a new inode), so an unchanged stamp means nothing was written.
// Empty when the file does not exist.
QString writeStamp(const QString &path);

// A child process (this test program run again with "--hold-lock") that holds the
// machine-wide archive lock of this process's program folder until release() or its
// destruction. It runs in a session folder of its own (XDG_RUNTIME_DIR), as a copy started
// by another account, su, ssh or cron would. Test programs that use it start their main()
// with `if (test::runLockHolder(argc, argv)) return 0;`.
class LockHolder
{
public:
    LockHolder();
    ~LockHolder();
    // Whether the child said it holds the lock.
    bool holds() const { return m_holds; }
    // Tells the child to release the lock and exit (it does so at once).
    void release();
    bool waitForExit();

private:
    QTemporaryDir m_session;
    QProcess m_child;
    bool m_holds = false;
};

// In the child: takes the archive lock, says so, waits for a line on standard input (or
// its end), releases the lock; true when this process was started as a lock holder.
bool runLockHolder(int argc, char **argv);

} // namespace tessarin::test
