// Helpers every test program shares.
#pragma once

#include <QString>
#include <QTemporaryDir>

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

} // namespace tessarin::test
