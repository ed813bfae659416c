// The tone output without a sound device: tones are played asynchronously, ALSA's own
// complaints stay off standard error, and the log says once that tones are silent.
#include "platform/ToneSink.h"

#include <QTemporaryFile>
#include <QTest>
#include <unistd.h>

using namespace tessarin;

namespace
{

QStringList g_messages;

// Keeps only messages of the tones category. While this handler is installed, every other message
// is dropped.
void recordMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QLatin1String(context.category) == QLatin1String("tessarin.platform.tones"))
        g_messages.append(message);
}

} // namespace

class TestToneSink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void silentWithoutDevice()
    {
        QTemporaryFile errors;
        QVERIFY(errors.open());
        // Standard error goes to a temporary file so anything ALSA writes can be read back. The
        // old descriptor and handler are restored before any check, so a skip or a failure prints
        // normally.
        const int savedError = dup(STDERR_FILENO);
        dup2(errors.handle(), STDERR_FILENO);
        const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
        ToneSink::play({{440, 20}, {0, 20}, {880, 20}});
        ToneSink::beep(440, 20);
        // play and beep return before the tones finish; this waits until every message has been
        // logged.
        ToneSink::waitForTones();
        qInstallMessageHandler(previous);
        dup2(savedError, STDERR_FILENO);
        close(savedError);
        // With no message, a device played the tones and there is nothing to check.
        if (g_messages.isEmpty()) QSKIP("a sound device played the tones");
        // Two calls and four tones must give exactly one message.
        QCOMPARE(g_messages.size(), 1);
        QVERIFY(g_messages.first().contains(QLatin1String("no sound device")));
        errors.seek(0);
        QCOMPARE(QString::fromLocal8Bit(errors.readAll()), QString());
    }

    void recordingSink()
    {
        QList<Tone> played;
        ToneSink::setSink([&](const QList<Tone> &tones) { played += tones; });
        ToneSink::play({{55, 180}, {105, 180}});
        // An empty play hands the sink no tones. An empty function ends the recording.
        ToneSink::play({});
        ToneSink::setSink({});
        QCOMPARE(played, (QList<Tone>{{55, 180}, {105, 180}}));
    }
};

QTEST_GUILESS_MAIN(TestToneSink)
#include "test_tonesink.moc"
