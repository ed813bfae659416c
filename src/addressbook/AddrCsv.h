// Reading the comma-separated contact files the import takes: the address book's own
// export (GBK) and the UTF-8 files of phones and web mail (with or without a byte-order
// mark). Line 1 names the columns; each further line is one card. A value that begins with
// a double quote runs to the next double quote, which a "," follows; "<br>" inside a value
// stands for a line break.
//
// Bad input is reported by line number (1 = the header): bytes that are no text, a quote
// that does not end on its line, a line longer than maxLineBytes.
#pragma once

#include "storage/Status.h"

#include <QByteArray>
#include <QStringList>

namespace tessarin
{

struct CsvText {
    QString encoding;        // "UTF-8" or "GBK", as the preview names it
    QList<QByteArray> lines; // raw lines without their line ends, decoded by DecodeCsvLine
    bool utf8 = false;
};

// No card needs more; longer lines are taken for a file that is no contact list.
inline constexpr qsizetype maxLineBytes = 1 << 20;

// Splits a file's bytes into lines (CR LF or LF) and chooses the encoding: UTF-8 when the
// bytes start with its byte-order mark (dropped) or are valid UTF-8 holding a non-ASCII
// character, GBK otherwise.
CsvText SplitCsvText(const QByteArray &bytes);

// Reads a file; an error names the file when it cannot be read.
Status ReadCsvFile(const QString &path, CsvText *text);

// Line `index` (0 = the header) decoded, or an error naming line index + 1 when it holds a
// NUL byte or is too long.
Status DecodeCsvLine(const CsvText &text, qsizetype index, QString *line);

// The values of a data line, at most `limit` of them (-1: all); "<br>" becomes CR LF. A
// quoted value not followed by "," ends at its quote, and the line goes on after the next
// '",'. An error (naming `lineNumber`) when a quote is not closed on the line.
Status SplitCsvLine(const QString &line, qsizetype lineNumber, QStringList *values, qsizetype limit = -1);

// The non-empty names of the header line, trimmed.
QStringList CsvHeaderNames(const QString &header);

} // namespace tessarin
