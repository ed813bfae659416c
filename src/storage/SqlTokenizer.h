// Splits a statement of the SQL dialect into tokens. Words are names and key words alike
// (the parser decides by position, so "Group" and "desc" can be field names); text
// literals come back unquoted; "!=" and "==" come back as "<>" and "=".
#pragma once

#include "storage/Status.h"

#include <QList>
#include <QString>

namespace tessarin::sql
{

enum class TokenType {
    Word,       // a bare name or key word: select, Group, TaskDate
    QuotedName, // "Group" or [Group]: always a name
    Text,       // 'O''Brien' as O'Brien
    Number,     // 38425, 0.5, 1e-05
    Symbol,     // ( ) , . * + - / % || = <> < <= > >= ;
    End,
};

struct Token {
    TokenType type = TokenType::End;
    QString text;
    int position = 0; // index in the statement, for messages

    bool isWord(const char *keyword) const
    {
        return type == TokenType::Word && text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const char *symbol) const
    {
        return type == TokenType::Symbol && text == QLatin1String(symbol);
    }
};

// Tokens of `source`, ending with one End token. Fails on an unterminated text or name
// and on a character the dialect does not use.
Status tokenize(const QString &source, QList<Token> *out);

} // namespace tessarin::sql
