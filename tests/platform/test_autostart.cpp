/*
 * Checks the desktop autostart entry: how a path is quoted for the Exec line, that enabling writes
 * the entry and disabling removes it, and that a program folder travels through env. init gives
 * each test a temporary configuration folder, so no test touches the real user settings.
 */
#include "platform/Autostart.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tessarin;

class TestAutostart : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;

private Q_SLOTS:
    void init()
    {
        // Points the configuration folder at the temporary one, so entryFile resolves to its
        // autostart subfolder, as the comparison below expects.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // Without TESSARIN_HOME the Exec line is the bare executable plus --autostart, with no env
        // prefix.
        qunsetenv("TESSARIN_HOME");
    }

    void quoting_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("written");
        // A plain path stays bare, a space forces double quotes, and a percent is doubled without
        // quoting.
        QTest::newRow("plain path") << "/usr/bin/tessarin"
                                    << "/usr/bin/tessarin";
        QTest::newRow("space") << "/opt/my apps/tessarin"
                               << "\"/opt/my apps/tessarin\"";
        QTest::newRow("percent") << "/opt/100%/tessarin"
                                 << "/opt/100%%/tessarin";
        // Inside quotes a dollar, backslash or quote gets a backslash, and the file's string
        // escaping then doubles every backslash: a dollar ends up behind two backslashes, a
        // backslash becomes four.
        QTest::newRow("dollar") << "/opt/a$b/tessarin"
                                << "\"/opt/a\\\\$b/tessarin\"";
        QTest::newRow("backslash") << "/opt/a\\b"
                                   << "\"/opt/a\\\\\\\\b\"";
        QTest::newRow("quote") << "/opt/a\"b"
                               << "\"/opt/a\\\\\"b\"";
    }
    void quoting()
    {
        QFETCH(QString, argument);
        QFETCH(QString, written);
        QCOMPARE(Autostart::quoteExecArgument(argument), written);
    }

    void entryIsWrittenAndRemoved()
    {
        QVERIFY(!Autostart::enabled());
        QString error;
        QVERIFY2(Autostart::setEnabled(true, &error), qPrintable(error));
        QVERIFY(Autostart::enabled());
        QCOMPARE(Autostart::entryFile(), m_config.path() + "/autostart/org.tessarin.Tessarin.desktop");
        QFile entry(Autostart::entryFile());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        QVERIFY2(text.contains("\nExec=" + QCoreApplication::applicationFilePath() + " --autostart\n"),
                 qPrintable(text));

        QVERIFY(Autostart::setEnabled(false, &error));
        QVERIFY(!Autostart::enabled());
        // Disabling when no entry exists still reports success.
        QVERIFY2(Autostart::setEnabled(false, &error), "removing what is gone is no error");
    }

    // The program folder of a session started with TESSARIN_HOME goes with the entry, and
    // the desktop's own checker accepts the entry.
    void entryCarriesTheProgramFolder()
    {
        // The space forces the TESSARIN_HOME assignment into one quoted env argument.
        const QString text = Autostart::entryText("/opt/my apps/tessarin", "/home/tom/my data");
        QVERIFY2(
            text.contains(
                "\nExec=env \"TESSARIN_HOME=/home/tom/my data\" \"/opt/my apps/tessarin\" --autostart\n"),
            qPrintable(text));
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        // The Exec check above has already run; only the outside validation is skipped.
        if (validator.isEmpty()) QSKIP("desktop-file-validate is not installed");
        QFile file(m_config.path() + "/tessarin.desktop");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        QProcess check;
        check.start(validator, {file.fileName()});
        QVERIFY(check.waitForFinished());
        // Any warning or hint the validator prints fails the test, not only a nonzero exit.
        QCOMPARE(check.readAllStandardOutput() + check.readAllStandardError(), QByteArray());
        QCOMPARE(check.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "test_autostart.moc"
