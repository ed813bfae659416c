/*
 * Compares iCalendar or vCard payloads while ignoring line folding, line endings, line order and
 * blank lines, and extracts a payload's UID. unfolded() joins folded lines and drops carriage
 * returns. DavSameLines compares the sorted line lists of both sides. DavPayloadUid reads the
 * first UID line.
 */
#include "sync/DavLocalStore.h"

#include "scheduler/TaskICal.h"

#include <QRegularExpression>

#include <algorithm>

namespace tessarin
{

namespace
{

// Folded lines continue with a blank or tab after the line break.
QByteArray unfolded(const QByteArray &payload)
{
    // The CRLF folds are removed before the bare LF folds, then any remaining CR is dropped, so
    // CRLF and LF text compare equal. For example, "SUMMARY:Lo\r\n ng" becomes "SUMMARY:Long".
    QByteArray text = payload;
    return text.replace("\r\n ", "")
        .replace("\r\n\t", "")
        .replace("\n ", "")
        .replace("\n\t", "")
        .replace('\r', "");
}

} // namespace

bool DavLocalStore::samePayload(const QString &id, const QByteArray &payload)
{
    return DavSameLines(this->payload(id), payload);
}

bool DavSameLines(const QByteArray &a, const QByteArray &b, const QByteArray &ignored)
{
    const auto lines = [&](const QByteArray &text) {
        QList<QByteArray> list = unfolded(text).split('\n');
        list.removeIf([&](const QByteArray &line) {
            // Lines starting with `ignored` are dropped on both sides. Duplicate lines are kept,
            // but their order is not, so the same lines in any order compare equal.
            return line.isEmpty() || (!ignored.isEmpty() && line.startsWith(ignored));
        });
        std::sort(list.begin(), list.end());
        return list;
    };
    return lines(a) == lines(b);
}

QString DavPayloadUid(const QByteArray &payload)
{
    const QByteArray text = unfolded(payload);
    // This also matches parameters such as "UID;VALUE=TEXT:x" and any case. The first UID line
    // wins, even one inside a nested component. Without a match the result is "".
    static const QRegularExpression uid(QStringLiteral("^UID(;[^:]*)?:(.*)$"),
                                        QRegularExpression::MultilineOption |
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = uid.match(QString::fromUtf8(text));
    return m.hasMatch() ? UnescapeICalText(m.captured(2).trimmed()) : QString();
}

} // namespace tessarin
