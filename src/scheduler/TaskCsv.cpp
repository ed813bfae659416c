/*
 * Writes every row of a TDataSet to a GBK text file, one line per row, and reads such a file back
 * by appending one row for each nonblank line. csvValue and csvValues are the matching encode and
 * decode steps: line breaks become "<br>" on export and come back as "\n" on import, and quoting
 * uses doubled quotes. Export goes through QSaveFile, so the target file is replaced only when
 * commit succeeds.
 */
#include "scheduler/TaskCsv.h"

#include "platform/Gbk.h"
#include "storage/DataSet.h"

#include <QFile>
#include <QSaveFile>

namespace tessarin
{

namespace
{

const QString kBreak = QStringLiteral("<br>");

QString csvValue(QString text)
{
    // "\r\n" is replaced first so that a Windows line break becomes one "<br>" and not two. On
    // import every "<br>" comes back as "\n", so "\r\n" does not survive a round trip.
    text.replace(QStringLiteral("\r\n"), kBreak).replace(u'\r', kBreak).replace(u'\n', kBreak);
    // Only a comma or a quote needs quoting. "<br>" holds neither, so a value whose only special
    // content is line breaks stays bare.
    if (!text.contains(u',') && !text.contains(u'"')) return text;
    return u'"' + text.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

// The values of one line; a trailing comma closes the last value.
QStringList csvValues(const QString &line)
{
    QStringList values;
    QString value;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one quote, and its second half is skipped:
            // "a""b" reads as a"b.
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                value += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                value += c;
            }
        } else if (c == u'"' && value.isEmpty()) {
            quoted = true;
        } else if (c == u',') {
            values << value.replace(kBreak, QStringLiteral("\n"));
            value.clear();
        } else {
            value += c;
        }
    }
    // Export ends every value with a comma, so each value is normally closed there. A nonempty
    // tail is still kept for a line without the final comma, and an empty tail adds no value.
    if (!value.isEmpty()) values << value.replace(kBreak, QStringLiteral("\n"));
    return values;
}

} // namespace

Status exportTaskCsv(TDataSet &task, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::error(file.errorString() + QStringLiteral(": ") + path);
    const int fields = int(task.Fields().size());
    for (task.First(); !task.Eof(); task.Next()) {
        QString line;
        for (int f = 0; f < fields; ++f)
            line += csvValue(task.FieldAt(f).AsString()) + u',';
        // Each line ends with "\r\n". importTaskCsv splits on "\n" and chops the "\r".
        file.write(toGbk(line) + "\r\n");
    }
    if (!file.commit()) return Status::error(file.errorString() + QStringLiteral(": ") + path);
    return {};
}

Status importTaskCsv(TDataSet &task, const QString &path, int *rows)
{
    if (rows) *rows = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::error(file.errorString() + QStringLiteral(": ") + path);
    const QList<QByteArray> lines = file.readAll().split('\n');
    // key is TaskID's index. That position in each line is skipped, so the data set sets the key
    // itself.
    const int key = task.FieldIndex(QStringLiteral("TaskID"));
    for (QByteArray bytes : lines) {
        if (bytes.endsWith('\r')) bytes.chop(1);
        if (bytes.trimmed().isEmpty()) continue;
        const QStringList values = csvValues(fromGbk(bytes));
        if (Status s = task.Append(); !s) return s;
        // Fields beyond the shorter of the line and the field list are left as Append made them.
        for (int f = 0; f < qMin(int(values.size()), int(task.Fields().size())); ++f) {
            if (f == key) continue;
            if (!task.FieldAt(f).Assign(values[f])) break;
        }
        // A failed Post cancels the pending row and stops the import. Rows posted before it stay
        // appended and are counted in rows.
        if (Status s = task.Post(); !s) {
            task.Cancel();
            return s;
        }
        if (rows) ++*rows;
    }
    return {};
}

} // namespace tessarin
