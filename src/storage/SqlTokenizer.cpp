/*
 * Scans the statement from left to right, skips white space, and chooses each token's kind from
 * its first character. A name start gives a Word, a quote or bracket gives Text or QuotedName
 * through readQuoted, and an ASCII digit or a dot before a digit gives a Number through
 * readNumber. Two-character symbols are tried before one-character ones. The list always ends with
 * an End token, and on any error `out` is left as it was and the message gives a 1-based position.
 */
#include "storage/SqlTokenizer.h"

namespace tessarin::sql
{

namespace
{

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNamePart(QChar c)
{
    // Digits and '$' may follow the first character of a name but cannot start one, so "1abc" is
    // read as the Number "1" followed by the Word "abc".
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The text between `open` and `close` starting after position `start`, a doubled `close`
// standing for itself. Returns the index after the closing character, or -1.
int readQuoted(const QString &s, int start, QChar close, QString *value)
{
    // A doubled closing character stands for one: for 'O''Brien' the loop appends one quote, skips
    // the second and goes on. If the text ends before a lone closer, -1 is returned and `value`
    // keeps the partial text.
    for (int i = start; i < s.size(); ++i) {
        if (s[i] != close) {
            value->append(s[i]);
        } else if (i + 1 < s.size() && s[i + 1] == close) {
            value->append(close);
            ++i;
        } else {
            return i + 1;
        }
    }
    return -1;
}

int readNumber(const QString &s, int i)
{
    auto digits = [&](int j) {
        // QChar::isDigit also accepts digits of other scripts, so the check below 0x80 keeps
        // numbers to ASCII digits.
        while (j < s.size() && s[j].isDigit() && s[j].unicode() < 0x80)
            ++j;
        return j;
    };
    i = digits(i);
    if (i < s.size() && s[i] == QLatin1Char('.')) i = digits(i + 1);
    // The exponent is taken only when a digit follows "e" or its sign: "1e-05" is one Number, but
    // in "2e" the scan stops at "e", so that becomes the start of the next Word.
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < s.size() && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-'))) ++j;
        if (j < s.size() && s[j].isDigit()) i = digits(j);
    }
    return i;
}

} // namespace

Status tokenize(const QString &s, QList<Token> *out)
{
    // Pairs are tried before single characters so "<=" stays one token. "|" and "!" are only in
    // the pairs, so on their own they fail as unexpected characters.
    static const QStringList twoCharSymbols{QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
                                            QStringLiteral("!="), QStringLiteral("=="), QStringLiteral("||")};
    static const QString oneCharSymbols = QStringLiteral("(),.*+-/%=<>;");
    QList<Token> tokens;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.position = i;
        if (isNameStart(c)) {
            int j = i + 1;
            while (j < s.size() && isNamePart(s[j]))
                ++j;
            t.type = TokenType::Word;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            // Reading starts after the opening character; a "[" name closes with "]", and "]]"
            // inside it stands for "]".
            const int next = readQuoted(s, i + 1, close, &t.text);
            if (next < 0)
                return Status::error(
                    QStringLiteral("unterminated %1 starting at position %2")
                        .arg(c == QLatin1Char('\'') ? QStringLiteral("text") : QStringLiteral("name"))
                        .arg(i + 1));
            t.type = c == QLatin1Char('\'') ? TokenType::Text : TokenType::QuotedName;
            i = next;
        } else if ((c.isDigit() && c.unicode() < 0x80) ||
                   (c == QLatin1Char('.') && i + 1 < s.size() && s[i + 1].isDigit())) {
            const int j = readNumber(s, i);
            t.type = TokenType::Number;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (twoCharSymbols.contains(s.mid(i, 2))) {
            t.type = TokenType::Symbol;
            t.text = s.mid(i, 2);
            // Both spellings are normalized here so the parser only has to recognize "<>" and "=".
            if (t.text == QLatin1String("!="))
                t.text = QStringLiteral("<>");
            else if (t.text == QLatin1String("=="))
                t.text = QStringLiteral("=");
            i += 2;
        } else if (oneCharSymbols.contains(c)) {
            t.type = TokenType::Symbol;
            t.text = c;
            ++i;
        } else {
            return Status::error(
                QStringLiteral("unexpected character '%1' at position %2").arg(c).arg(i + 1));
        }
        tokens.append(t);
    }
    Token end;
    // The End token's position is the statement length, so a message about a missing token points
    // just past the last character.
    end.position = int(s.size());
    tokens.append(end);
    *out = tokens;
    return {};
}

} // namespace tessarin::sql
