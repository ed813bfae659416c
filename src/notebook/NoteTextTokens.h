// How note text is cut into the terms of the full-text index, and how what a user types
// becomes a query over them. Latin letters and digits form words (lower-cased; full-width
// forms read as their ASCII letters). Chinese (and Japanese and Korean) text has no spaces
// between words, so each of its characters starts a term of two: itself and the character
// after it; the last character of a run stands alone. A phrase of n characters is then
// n - 1 pairs at consecutive positions, and one character is a prefix of the pairs it
// starts. Everything else (blanks, punctuation) separates terms.
#pragma once

#include <QString>

#include <functional>
#include <string_view>

namespace tessarin
{

enum class NoteTokenMode {
    Document, // text to index
    Query,    // a phrase to look for: the last character of its last run needs no term
};

// One term: UTF-8 bytes, the byte range of the text it comes from, and whether it is a
// single character that only the start of a pair needs to match (the last term of a query
// that ends in one Chinese character).
using NoteTokenSink = std::function<int(std::string_view token, int start, int end, bool prefix)>;

// Calls `sink` for each term of the UTF-8 `text` in order; a non-zero result of `sink`
// stops the walk and is returned. Invalid UTF-8 bytes separate terms.
int tokenizeNoteText(std::string_view text, NoteTokenMode mode, const NoteTokenSink &sink);

// The FTS5 match expression for what a user typed: every blank-separated word must occur,
// each as a quoted phrase, so that quotes, "*", "-", NEAR, AND, OR and NOT are text to find
// and never syntax. Empty when nothing typed can be found (only blanks and punctuation).
QString noteTextMatchExpression(const QString &typed);

// The sentence of `text` around the first place where a word typed occurs (letter case
// aside), in one line and cut to about `width` characters with "…" where it was cut; the
// start of the text when no word occurs as typed.
QString matchingSentence(const QString &text, const QString &typed, int width = 60);

} // namespace tessarin
