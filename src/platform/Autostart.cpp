/*
 * Turns starting at login on and off through a desktop entry file in the XDG autostart folder. The
 * entry's existence is the enabled state, setEnabled writes or removes it, and entryText builds
 * its text with each Exec argument passed through quoteExecArgument.
 */
#include "platform/Autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace tessarin::Autostart
{

namespace
{

QString autostartFolder()
{
    // An unset or empty XDG_CONFIG_HOME falls back to ~/.config, as the XDG base directory rules
    // give.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/");
}

} // namespace

QString entryFile()
{
    return autostartFolder() + QStringLiteral("org.tessarin.Tessarin.desktop");
}

bool enabled()
{
    return QFile::exists(entryFile());
}

QString quoteExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=");
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString quoted = argument;
    if (needsQuotes) {
        quoted.clear();
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
            quoted += c;
        }
        quoted = u'"' + quoted + u'"';
    }
    // A desktop entry's value reads "\\" as one backslash, and Exec reads "%%" as "%".
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return quoted;
}

QString entryText(const QString &program, const QString &home)
{
    QStringList exec;
    // env passes the current TESSARIN_HOME on to the program started at login.
    if (!home.isEmpty())
        exec << QStringLiteral("env") << quoteExecArgument(QStringLiteral("TESSARIN_HOME=") + home);
    exec << quoteExecArgument(program) << QStringLiteral("--autostart");
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tessarin\n"
                          "Name[zh_CN]=黛岚个人助理\n"
                          "Name[zh_TW]=黛嵐個人助理\n"
                          "Exec=%1\n"
                          "Icon=tessarin\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec.join(u' '));
}

bool setEnabled(bool on, QString *error)
{
    const QString file = entryFile();
    if (!on) {
        QFile entry(file);
        // A missing entry already means disabled.
        if (!entry.exists() || entry.remove()) return true;
        if (error) *error = entry.errorString();
        return false;
    }
    QDir().mkpath(autostartFolder());
    // QSaveFile replaces the entry only on a successful commit, so a failed write keeps any
    // earlier entry.
    QSaveFile entry(file);
    const QString text =
        entryText(QCoreApplication::applicationFilePath(), qEnvironmentVariable("TESSARIN_HOME"));
    if (entry.open(QIODevice::WriteOnly) && entry.write(text.toUtf8()) >= 0 && entry.commit()) return true;
    if (error) *error = entry.errorString();
    return false;
}

} // namespace tessarin::Autostart
