// The installation: `cmake --install` of the build into a temporary prefix lays out the
// program, its shipped files, desktop entry, metainfo and icons; the installed program
// starts with its texts from share/tessarin and keeps its data in the XDG data folder.
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{

QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Runs a checker on a file when it is installed; its complaints fail the test.
void validate(const char *program, QStringList arguments, const QString &file)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
    if (path.isEmpty()) {
        qWarning("%s is not installed: %s not checked", program, qPrintable(file));
        return;
    }
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(path, arguments << file);
    QVERIFY(check.waitForFinished(60000));
    QVERIFY2(check.exitCode() == 0, check.readAll().constData());
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_prefix;

private Q_SLOTS:
    void initTestCase()
    {
        m_prefix = m_root.path() + "/usr";
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(TESSARIN_CMAKE, {"--install", TESSARIN_BINARY_DIR, "--prefix", m_prefix});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
    }

    void installedFiles_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *file :
             {"bin/tessarin", "share/tessarin/language/English.ini", "share/tessarin/language/中文(中国).ini",
              "share/tessarin/language/中文(繁體).ini", "share/tessarin/language/中文(中国).tip",
              "share/tessarin/dat/public.gdb", "share/tessarin/keys.ini", "share/tessarin/res/tessarin.svg",
              "share/tessarin/help/English/HTML/Welcome.htm",
              "share/applications/org.tessarin.Tessarin.desktop",
              "share/metainfo/org.tessarin.Tessarin.metainfo.xml",
              "share/icons/hicolor/scalable/apps/tessarin.svg"})
            QTest::newRow(file) << QString::fromUtf8(file);
    }
    void installedFiles()
    {
        QFETCH(QString, file);
        QVERIFY2(QFileInfo(m_prefix + u'/' + file).isFile(), qPrintable(file));
    }

    void iconsInEverySize()
    {
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QImage icon(m_prefix +
                              QStringLiteral("/share/icons/hicolor/%1x%1/apps/tessarin.png").arg(size));
            QCOMPARE(icon.size(), QSize(size, size));
            QVERIFY2(icon.hasAlphaChannel(), "a round icon on a transparent ground");
        }
    }

    // What the program writes in a folder where it runs never comes with the installation.
    void noUserDataInstalled()
    {
        for (const QString &file : filesUnder(m_prefix + "/share/tessarin")) {
            QVERIFY2(!file.endsWith(".lock") && file != "Tessarin.gdb" && file != "Tessarin.ini",
                     qPrintable(file));
            QVERIFY2(!file.startsWith("dat/") || file == "dat/public.gdb", qPrintable(file));
        }
    }

    void desktopFilesValidate()
    {
        validate("desktop-file-validate", {}, m_prefix + "/share/applications/org.tessarin.Tessarin.desktop");
        validate("appstreamcli", {"validate", "--no-net"},
                 m_prefix + "/share/metainfo/org.tessarin.Tessarin.metainfo.xml");
    }

    // A new user's first start: the new-user window, captioned from the installed language
    // file; the data folder is made under XDG_DATA_HOME and the installation stays as it was.
    void installedProgramStartsForANewUser()
    {
        const QString home = m_root.path() + "/home";
        QDir().mkpath(home);
        const QStringList installed = filesUnder(m_prefix);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("TESSARIN_HOME");
        env.insert("HOME", home);
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LC_ALL", "zh_CN.UTF-8");
        env.insert("QT_LOGGING_RULES", "tessarin.ui.windows.info=true");
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(home);
        program.start(m_prefix + "/bin/tessarin", {});
        QVERIFY(program.waitForStarted());
        QByteArray log;
        const QByteArray shown = QStringLiteral("shown \"NewUserFrm\" \"新建用户\"").toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT((log += program.readAllStandardError()).contains(shown), 60000);
        program.kill();
        program.waitForFinished();

        const QString data = home + "/.local/share/tessarin/";
        QVERIFY2(QFileInfo(data + "dat/public.gdb").isFile(),
                 "the reference archive is the user's to change");
        QVERIFY2(!QFileInfo::exists(data + "language/English.ini"),
                 "read-only files are read where installed");
        QCOMPARE(filesUnder(m_prefix), installed);
    }
};

QTEST_MAIN(TestInstall)
#include "test_install.moc"
