/*
 * Builds the vCard or iCalendar texts that the DAV sync tests store.
 */
#include "MemoryDavStore.h"

namespace tessarin::test
{

QByteArray itemText(bool book, const QString &uid, const QString &title)
{
    // In the card the title fills both FN and the family part of N.
    if (book)
        return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nFN:%2\r\nN:%2;;;;\r\nEND:VCARD\r\n")
            .arg(uid, title)
            .toUtf8();
    // Otherwise a single VEVENT with fixed stamp and start times inside a VCALENDAR.
    return QStringLiteral(
               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:%1\r\n"
               "DTSTAMP:20260101T000000Z\r\nDTSTART:20260301T090000Z\r\nSUMMARY:%2\r\nEND:VEVENT\r\n"
               "END:VCALENDAR\r\n")
        .arg(uid, title)
        .toUtf8();
}

} // namespace tessarin::test
