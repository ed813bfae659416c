#include "sync/DavLocalStore.h"

#include <QRegularExpression>

#include <algorithm>

namespace tessarin
{

namespace
{

// Folded lines continue with a blank or tab after the line break.
QByteArray unfolded(const QByteArray &payload)
{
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
    const auto lines = [](const QByteArray &text) {
        QList<QByteArray> list = unfolded(text).split('\n');
        list.removeAll(QByteArray());
        std::sort(list.begin(), list.end());
        return list;
    };
    return lines(this->payload(id)) == lines(payload);
}

QString DavPayloadUid(const QByteArray &payload)
{
    const QByteArray text = unfolded(payload);
    static const QRegularExpression uid(QStringLiteral("^UID(;[^:]*)?:(.*)$"),
                                        QRegularExpression::MultilineOption |
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = uid.match(QString::fromUtf8(text));
    return m.hasMatch() ? m.captured(2).trimmed() : QString();
}

} // namespace tessarin
