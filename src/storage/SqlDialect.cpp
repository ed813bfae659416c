// The dialect's translator: a recursive-descent parser over the tokens that writes the
// SQLite statement as it goes. Each piece of expression comes back with what the rewrites
// need to know (a plain field reference and its kind, a text literal), so that a date text
// next to a date field becomes a day number, '' and NULL of text fields meet, and values
// assigned to String fields are cut. Names always come out as quoted identifiers and
// values only as quoted literals, so nothing in a value can change the statement.
#include "storage/SqlDialect.h"

#include "storage/MemoryDatabase.h"
#include "storage/SqlTokenizer.h"

#include "platform/DateValue.h"
#include "platform/Gbk.h"

#include <QStringList>
#include <optional>

namespace tessarin
{

namespace
{

using sql::Token;
using sql::TokenType;

// Thrown inside the translator and turned into a Status at its entry points: the parser is
// recursive and an error ends it at any depth.
struct TranslateError {
    QString message;
};

[[noreturn]] void fail(const QString &message)
{
    throw TranslateError{message};
}

// A translated piece of expression.
struct Operand {
    QString sql;
    const FieldDef *field = nullptr; // set when the piece is a plain reference to a field
    std::optional<QString> text;     // set when the piece is a text literal (unquoted)
    bool number = false;             // an unsigned number literal
};

bool isDate(const FieldDef *f)
{
    return f && (f->kind == FieldKind::Date || f->kind == FieldKind::DateTime);
}

bool isBoolean(const FieldDef *f)
{
    return f && f->kind == FieldKind::Boolean;
}

bool isText(const FieldDef *f)
{
    return f && f->isText();
}

const FieldDef *findField(const FieldDefs &fields, const QString &name)
{
    for (const FieldDef &f : fields) {
        if (f.name.compare(name, Qt::CaseInsensitive) == 0) return &f;
    }
    return nullptr;
}

// Words that end a table reference or a select item, so they are never taken for an alias.
bool isClauseWord(const Token &t)
{
    static const QStringList words{
        QStringLiteral("from"),   QStringLiteral("where"), QStringLiteral("group"),  QStringLiteral("order"),
        QStringLiteral("having"), QStringLiteral("set"),   QStringLiteral("values"), QStringLiteral("select"),
        QStringLiteral("union"),  QStringLiteral("join"),  QStringLiteral("inner"),  QStringLiteral("left"),
        QStringLiteral("on"),     QStringLiteral("limit")};
    return t.type == TokenType::Word && words.contains(t.text.toLower());
}

QString describe(const Token &t)
{
    switch (t.type) {
    case TokenType::End:
        return QStringLiteral("the end");
    case TokenType::Text:
        return QStringLiteral("'%1'").arg(t.text);
    default:
        return QStringLiteral("\"%1\"").arg(t.text);
    }
}

class Translator
{
public:
    // Copies the tokens and keeps the catalog by reference, so the catalog must outlive the
    // translator; each entry point below builds one translator per call and reads its tokens once
    // from position 0.
    Translator(const QList<Token> &tokens, const SqlCatalog &catalog) : m_tokens(tokens), m_catalog(catalog)
    {
    }

    // Dispatches on the first word only; a single optional semicolon may close the statement, and
    // any token after it is a syntax error, so two statements joined by a semicolon fail at the
    // second one.
    QString statement()
    {
        QString out;
        if (peek().isWord("select"))
            out = select(nullptr);
        else if (peek().isWord("insert"))
            out = insert();
        else if (peek().isWord("update"))
            out = update();
        else if (peek().isWord("delete"))
            out = remove();
        else
            fail(QStringLiteral("a statement begins with select, insert, update or delete, not %1")
                     .arg(describe(peek())));
        acceptSymbol(";");
        expectEnd();
        return out;
    }

    // A where-expression over the one table of `scope`.
    QString condition(const SqlCatalog::Table &table)
    {
        // The one table gets an empty reference name, so unqualified field names resolve against
        // it while a qualified name such as t.x never matches and fails as an unknown field.
        Scope scope;
        scope.tables.append(ScopeTable{QString(), QString(), &table});
        m_scopes.append(scope);
        // Goes through truth so that a lone boolean field used as the whole condition reads a
        // never-set value as false.
        const QString out = truth(expr());
        expectEnd();
        return out;
    }

private:
    // refName is compared with lower-cased qualifiers, so qualifiers match in any case, while
    // emitName keeps the spelling that the SQLite statement declared.
    struct ScopeTable {
        QString refName;  // how the statement names it: its alias, else its name (lower case)
        QString emitName; // how the SQLite statement names it
        const SqlCatalog::Table *table;
    };
    // One scope is pushed for each select, update, delete or condition and popped when it ends;
    // m_scopes is a stack with the innermost scope last, which column() walks outwards.
    struct Scope {
        QList<ScopeTable> tables;
        QHash<QString, const FieldDef *> aliases; // names given to select items (lower case) to
                                                  // the field an item names plainly, else null
    };

    // --- tokens

    const Token &peek(int ahead = 0) const
    {
        // Clamps the index to the last token, so looking ahead past the end returns that token
        // instead of going out of range.
        return m_tokens.at(qMin(m_pos + ahead, int(m_tokens.size()) - 1));
    }
    const Token &next()
    {
        const Token &t = peek();
        // Never steps past an End token, so calling next at the end keeps returning it.
        if (t.type != TokenType::End) ++m_pos;
        return t;
    }
    // Advances only on a match; acceptSymbol works the same way, and the expect forms turn a miss
    // into a syntax error.
    bool acceptWord(const char *word)
    {
        if (!peek().isWord(word)) return false;
        ++m_pos;
        return true;
    }
    bool acceptSymbol(const char *symbol)
    {
        if (!peek().isSymbol(symbol)) return false;
        ++m_pos;
        return true;
    }
    void expectWord(const char *word)
    {
        if (!acceptWord(word)) syntaxError();
    }
    void expectSymbol(const char *symbol)
    {
        if (!acceptSymbol(symbol)) syntaxError();
    }
    void expectEnd()
    {
        if (peek().type != TokenType::End) syntaxError();
    }
    // Token positions count from zero, so the reported position is one more: a token at the very
    // start is reported as position 1.
    [[noreturn]] void syntaxError() const
    {
        fail(QStringLiteral("syntax error at %1 (position %2)")
                 .arg(describe(peek()))
                 .arg(peek().position + 1));
    }
    // Takes a bare word or a quoted name; clause words are not filtered here, only by
    // aliasFollows, so a table or field can still be written with a keyword's name.
    QString name()
    {
        if (peek().type != TokenType::Word && peek().type != TokenType::QuotedName) syntaxError();
        return next().text;
    }
    // A quoted name is always taken as an alias, even one spelled like a clause word.
    bool aliasFollows() const
    {
        return peek().type == TokenType::QuotedName ||
               (peek().type == TokenType::Word && !isClauseWord(peek()));
    }
    bool selectFollows(int ahead = 0) const { return peek(ahead).isWord("select"); }

    // --- tables and fields

    const SqlCatalog::Table &table(const QString &written) const
    {
        // Catalog tables are keyed in lower case, so table names match in any case; a known but
        // closed table fails with its own message.
        const auto it = m_catalog.tables.constFind(written.toLower());
        if (it == m_catalog.tables.constEnd()) fail(QStringLiteral("unknown table \"%1\"").arg(written));
        if (!it->open) fail(QStringLiteral("table \"%1\" is not open").arg(written));
        return *it;
    }

    // Used where a field is written to (insert column lists, update set), so calculated fields can
    // never be assignment targets; tableName only feeds the message.
    static const FieldDef &storedField(const SqlCatalog::Table &t, const QString &written,
                                       const QString &tableName)
    {
        const FieldDef *f = findField(t.fields, written);
        if (!f) fail(QStringLiteral("unknown field \"%1\" in table \"%2\"").arg(written, tableName));
        if (f->calculated)
            fail(QStringLiteral("field \"%1\" is calculated and has no stored value").arg(f->name));
        return *f;
    }

    // A table named in from, update or delete, with its optional alias; adds it to `scope`.
    QString tableReference(Scope &scope)
    {
        const QString written = name();
        const SqlCatalog::Table &t = table(written);
        QString alias;
        if (acceptWord("as"))
            alias = name();
        else if (aliasFollows())
            alias = name();
        // SQLite must know the table under the name the statement qualifies fields with.
        if (alias.isEmpty() && written.compare(t.sqliteName, Qt::CaseInsensitive) != 0) alias = written;
        // Example: a table written Cust whose SQLite name differs and that has no alias comes out
        // as its SQLite name AS "Cust", with refName cust and emitName Cust, so Cust.x still
        // resolves in the statement.
        QString out = MemoryDatabase::quoteName(t.sqliteName);
        if (!alias.isEmpty()) out += QStringLiteral(" AS ") + MemoryDatabase::quoteName(alias);
        // Without an alias the SQLite name is the emitted name and the written name, in lower
        // case, is the reference name.
        scope.tables.append(ScopeTable{(alias.isEmpty() ? written : alias).toLower(),
                                       alias.isEmpty() ? t.sqliteName : alias, &t});
        return out;
    }

    // A field named in an expression: searched in the tables of the innermost select first,
    // then in the names its items were given, then outwards.
    Operand column(const QString &qualifier, const QString &written) const
    {
        // Walking from the innermost scope outwards lets a subquery refer to fields of the tables
        // of the selects around it.
        for (qsizetype s = m_scopes.size() - 1; s >= 0; --s) {
            const Scope &scope = m_scopes.at(s);
            const ScopeTable *hit = nullptr;
            const FieldDef *field = nullptr;
            // Every table of the scope is searched, so an unqualified field present in two tables
            // of one from clause fails as ambiguous instead of taking the first.
            for (const ScopeTable &t : scope.tables) {
                if (!qualifier.isEmpty() && t.refName != qualifier.toLower()) continue;
                const FieldDef *f = findField(t.table->fields, written);
                if (!f) continue;
                if (hit) fail(QStringLiteral("field \"%1\" is ambiguous").arg(written));
                hit = &t;
                field = f;
            }
            if (hit) {
                // A calculated field found in an inner scope is an error at once; the search does
                // not go on to outer scopes.
                if (field->calculated)
                    fail(QStringLiteral("field \"%1\" is calculated and has no stored value")
                             .arg(field->name));
                // Unqualified references stay unqualified in the output; qualified ones use the
                // emitted table name.
                QString sql = MemoryDatabase::quoteName(field->name);
                if (!qualifier.isEmpty())
                    sql = MemoryDatabase::quoteName(hit->emitName) + QLatin1Char('.') + sql;
                return Operand{sql, field, std::nullopt, false};
            }
            // Item names are searched only after the scope's tables miss and only for unqualified
            // names; the alias carries the field its item named, so rewrites still apply, e.g.
            // ordering by the alias of a text field gets the gbk collation.
            const auto alias = scope.aliases.constFind(written.toLower());
            if (qualifier.isEmpty() && alias != scope.aliases.constEnd())
                return Operand{MemoryDatabase::quoteName(written), *alias, std::nullopt, false};
        }
        if (!qualifier.isEmpty()) fail(QStringLiteral("unknown field \"%1.%2\"").arg(qualifier, written));
        fail(QStringLiteral("unknown field \"%1\"").arg(written));
    }

    // --- statements

    // The select list is read after the from clause, which names the tables its fields
    // belong to: find from at this nesting level, read the tables, come back.
    int findFrom() const
    {
        // Counts parentheses so that a from inside a subquery of the select list is skipped; a
        // closing parenthesis at depth zero ends this select, which then has no from. Example: in
        // select (select max(a) from t) from u, the first from is at depth 1 and the second is
        // returned.
        int depth = 0;
        for (int i = m_pos; i < m_tokens.size(); ++i) {
            const Token &t = m_tokens.at(i);
            if (t.isSymbol("(")) {
                ++depth;
            } else if (t.isSymbol(")")) {
                if (--depth < 0) return -1;
            } else if (depth == 0 && t.isWord("from")) {
                return i;
            }
        }
        return -1;
    }

    // `targets`: the fields an insert writes the items into, in order.
    QString select(const QList<const FieldDef *> *targets)
    {
        expectWord("select");
        QString out = QStringLiteral("SELECT ");
        if (acceptWord("distinct"))
            out += QStringLiteral("DISTINCT ");
        else
            acceptWord("all");
        // The list is read twice in effect: skipped to reach from, then re-read from this position
        // once the scope holds the tables.
        const int listStart = m_pos;
        const int fromAt = findFrom();
        Scope scope;
        QString from;
        // The from clause is parsed before the items so the scope knows the tables; a select
        // without from has an empty scope and its items resolve only against outer scopes.
        if (fromAt >= 0) {
            m_pos = fromAt + 1;
            from = QStringLiteral(" FROM ") + tableReference(scope);
            while (acceptSymbol(","))
                from += QStringLiteral(", ") + tableReference(scope);
        }
        // Remembered so parsing can jump back past the from clause once the items are done.
        const int afterFrom = m_pos;
        m_scopes.append(scope);
        m_pos = listStart;
        out += selectItems(targets);
        if (fromAt >= 0) {
            // The items must end exactly where from begins; anything left between them is a syntax
            // error.
            if (m_pos != fromAt) syntaxError();
            m_pos = afterFrom;
        }
        out += from;
        if (acceptWord("where")) out += QStringLiteral(" WHERE ") + truth(expr());
        if (acceptWord("group")) {
            expectWord("by");
            QStringList terms;
            // Group by terms are copied as translated, without the truth or collation rewrites.
            do
                terms << expr().sql;
            while (acceptSymbol(","));
            out += QStringLiteral(" GROUP BY ") + terms.join(QStringLiteral(", "));
        }
        if (acceptWord("having")) out += QStringLiteral(" HAVING ") + truth(expr());
        if (acceptWord("order")) {
            expectWord("by");
            out += QStringLiteral(" ORDER BY ") + orderTerms();
        }
        // Popped only after where, group by, having and order by, so those clauses can use the
        // item names recorded in this scope.
        m_scopes.removeLast();
        return out;
    }

    QString selectItems(const QList<const FieldDef *> *targets)
    {
        QStringList items;
        // Items as plain field references, for "*" written where an insert needs each item.
        auto expand = [&](const ScopeTable &t, bool qualify) {
            for (const FieldDef &f : t.table->fields) {
                if (f.calculated) continue;
                QString sql = MemoryDatabase::quoteName(f.name);
                if (qualify) sql = MemoryDatabase::quoteName(t.emitName) + QLatin1Char('.') + sql;
                items << assignedItem(targets, items.size(), Operand{sql, &f, std::nullopt, false});
            }
        };
        do {
            // Not kept across items: a subquery in an item grows m_scopes.
            const Scope &scope = m_scopes.last();
            // A bare star is kept as written unless an insert needs each item matched to a target.
            if (acceptSymbol("*")) {
                if (targets) {
                    for (const ScopeTable &t : scope.tables)
                        expand(t, scope.tables.size() > 1);
                } else {
                    items << QStringLiteral("*");
                }
            } else if ((peek().type == TokenType::Word || peek().type == TokenType::QuotedName) &&
                       peek(1).isSymbol(".") && peek(2).isSymbol("*")) {
                // The qualifier is lower-cased and matched against the scope's reference names;
                // the "." and "*" tokens are then skipped.
                const QString qualifier = next().text.toLower();
                m_pos += 2;
                const auto it = std::find_if(scope.tables.cbegin(), scope.tables.cend(),
                                             [&](const ScopeTable &t) { return t.refName == qualifier; });
                if (it == scope.tables.cend()) fail(QStringLiteral("unknown table \"%1\"").arg(qualifier));
                if (targets)
                    expand(*it, true);
                else
                    items << MemoryDatabase::quoteName(it->emitName) + QStringLiteral(".*");
            } else {
                const Operand value = expr();
                QString alias;
                // An alias follows either as or directly, as long as the next word is not a clause
                // word.
                if (acceptWord("as") || aliasFollows()) alias = name();
                QString item = assignedItem(targets, items.size(), value);
                if (!alias.isEmpty()) {
                    item += QStringLiteral(" AS ") + MemoryDatabase::quoteName(alias);
                    // The alias is recorded with the item's field, which is null when the item is
                    // not a plain field reference.
                    m_scopes.last().aliases.insert(alias.toLower(), value.field);
                }
                items << item;
            }
        } while (acceptSymbol(","));
        return items.join(QStringLiteral(", "));
    }

    // Items beyond the number of targets, and all items when there are no targets, are passed
    // through unconverted.
    QString assignedItem(const QList<const FieldDef *> *targets, qsizetype index, const Operand &value) const
    {
        if (targets && index < targets->size()) return assigned(*targets->at(index), value);
        return value.sql;
    }

    // Only plain field references, or item names of them, get the gbk collation; an expression
    // such as lower(name) sorts with SQLite's default.
    QString orderTerms()
    {
        QStringList terms;
        do {
            const Operand value = expr();
            QString term = value.sql;
            if (isText(value.field)) term += QStringLiteral(" COLLATE gbk");
            if (acceptWord("desc"))
                term += QStringLiteral(" DESC");
            else if (acceptWord("asc"))
                term += QStringLiteral(" ASC");
            terms << term;
        } while (acceptSymbol(","));
        return terms.join(QStringLiteral(", "));
    }

    QString insert()
    {
        expectWord("insert");
        expectWord("into");
        const QString written = name();
        const SqlCatalog::Table &t = table(written);
        QList<const FieldDef *> targets;
        // A parenthesis followed by select starts an insert from a subquery, not a column list.
        if (peek().isSymbol("(") && !selectFollows(1)) {
            next();
            do
                targets << &storedField(t, name(), written);
            while (acceptSymbol(","));
            expectSymbol(")");
        } else {
            // Without a column list every stored field is a target, in the catalog's field order.
            for (const FieldDef &f : t.fields) {
                if (!f.calculated) targets << &f;
            }
        }
        QStringList columns;
        for (const FieldDef *f : std::as_const(targets))
            columns << MemoryDatabase::quoteName(f->name);
        // The column list is always written out, so the SQLite statement never depends on the
        // table's column order.
        QString out = QStringLiteral("INSERT INTO %1(%2) ")
                          .arg(MemoryDatabase::quoteName(t.sqliteName), columns.join(QStringLiteral(", ")));
        if (acceptWord("values")) {
            QStringList rows;
            do {
                expectSymbol("(");
                QStringList values;
                // Each value is converted against the target in the same position; a row with more
                // values than targets passes the extra ones unconverted.
                do
                    values << assignedItem(&targets, values.size(), expr());
                while (acceptSymbol(","));
                expectSymbol(")");
                rows << QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
            } while (acceptSymbol(","));
            out += QStringLiteral("VALUES ") + rows.join(QStringLiteral(", "));
        } else if (peek().isSymbol("(") && selectFollows(1)) {
            // insert into T(...) (select ...): SQLite takes the select without parentheses.
            next();
            out += select(&targets);
            expectSymbol(")");
        } else if (selectFollows()) {
            out += select(&targets);
        } else {
            syntaxError();
        }
        return out;
    }

    QString update()
    {
        expectWord("update");
        Scope scope;
        // The table may carry an alias, which appears in the emitted target and qualifies fields
        // in the where clause.
        const QString target = tableReference(scope);
        expectWord("set");
        // Pushed before the set list so values may refer to the row's own fields, e.g. setting a
        // field from another field of the same table.
        m_scopes.append(scope);
        const ScopeTable &t = scope.tables.first();
        QStringList assignments;
        do {
            // Set targets are unqualified names looked up only in the updated table; the SQLite
            // name is used only in the error message.
            const FieldDef &f = storedField(*t.table, name(), t.table->sqliteName);
            expectSymbol("=");
            assignments << MemoryDatabase::quoteName(f.name) + QStringLiteral(" = ") + assigned(f, expr());
        } while (acceptSymbol(","));
        QString out = QStringLiteral("UPDATE %1 SET %2").arg(target, assignments.join(QStringLiteral(", ")));
        if (acceptWord("where")) out += QStringLiteral(" WHERE ") + truth(expr());
        m_scopes.removeLast();
        return out;
    }

    QString remove()
    {
        expectWord("delete");
        expectWord("from");
        Scope scope;
        QString out = QStringLiteral("DELETE FROM ") + tableReference(scope);
        // The scope is pushed after the table reference is read, so the where clause can name the
        // table's fields.
        m_scopes.append(scope);
        if (acceptWord("where")) out += QStringLiteral(" WHERE ") + truth(expr());
        m_scopes.removeLast();
        return out;
    }

    // --- expressions, loosest binding first

    Operand expr()
    {
        // With no or, the operand is returned whole, keeping its field and text for the rewrites
        // of the caller; once or appears, each side goes through truth and the result is a plain
        // condition with no field.
        Operand left = andExpr();
        if (!peek().isWord("or")) return left;
        QString sql = truth(left);
        while (acceptWord("or"))
            sql += QStringLiteral(" OR ") + truth(andExpr());
        return Operand{sql, nullptr, std::nullopt, false};
    }

    Operand andExpr()
    {
        Operand left = notExpr();
        if (!peek().isWord("and")) return left;
        QString sql = truth(left);
        while (acceptWord("and"))
            sql += QStringLiteral(" AND ") + truth(notExpr());
        return Operand{sql, nullptr, std::nullopt, false};
    }

    Operand notExpr()
    {
        // Recursion allows not not x; truth makes not of a never-set boolean field true.
        if (acceptWord("not"))
            return Operand{QStringLiteral("NOT ") + truth(notExpr()), nullptr, std::nullopt, false};
        return predicate();
    }

    Operand predicate()
    {
        const Operand left = additive();
        static const QStringList comparisons{QStringLiteral("="), QStringLiteral("<>"),
                                             QStringLiteral("<"), QStringLiteral("<="),
                                             QStringLiteral(">"), QStringLiteral(">=")};
        // Only one comparison is read per predicate; the right side is an additive expression, so
        // comparisons do not chain.
        if (peek().type == TokenType::Symbol && comparisons.contains(peek().text)) {
            const QString op = next().text;
            return compare(left, op, additive());
        }
        if (acceptWord("is")) {
            const bool negated = acceptWord("not");
            expectWord("null");
            return Operand{nullTest(left, !negated), nullptr, std::nullopt, false};
        }
        // A not is taken here only when like, between or in follows it; otherwise it is left for
        // the caller.
        const bool negated = peek().isWord("not") &&
                             (peek(1).isWord("like") || peek(1).isWord("between") || peek(1).isWord("in"));
        if (negated) next();
        const QString no = negated ? QStringLiteral(" NOT") : QString();
        if (acceptWord("like")) {
            // Like operands are passed as translated, with no date coercion or truth rewrite.
            QString sql = left.sql + no + QStringLiteral(" LIKE ") + additive().sql;
            if (acceptWord("escape")) sql += QStringLiteral(" ESCAPE ") + additive().sql;
            return Operand{sql, nullptr, std::nullopt, false};
        }
        if (acceptWord("between")) {
            // Both bounds are coerced against the left field, so date texts become day numbers
            // when the left side is a date field.
            const QString low = coerced(left.field, additive());
            expectWord("and");
            const QString high = coerced(left.field, additive());
            return Operand{left.sql + no + QStringLiteral(" BETWEEN ") + low + QStringLiteral(" AND ") + high,
                           nullptr, std::nullopt, false};
        }
        if (acceptWord("in")) {
            expectSymbol("(");
            QString list;
            // A subquery list is taken as translated; only a list of written values is coerced
            // against the left field.
            if (selectFollows()) {
                list = select(nullptr);
            } else {
                QStringList values;
                do
                    values << coerced(left.field, expr());
                while (acceptSymbol(","));
                list = values.join(QStringLiteral(", "));
            }
            expectSymbol(")");
            return Operand{left.sql + no + QStringLiteral(" IN (") + list + QLatin1Char(')'), nullptr,
                           std::nullopt, false};
        }
        if (negated) syntaxError();
        return left;
    }

    // Arithmetic is written back fully parenthesised: SQLite binds || tighter than * and +.
    Operand additive()
    {
        // Example: a + b || c becomes ((a + b) || c), keeping the dialect's left-to-right order
        // where SQLite alone would bind || first.
        Operand left = multiplicative();
        while (peek().isSymbol("+") || peek().isSymbol("-") || peek().isSymbol("||")) {
            const QString op = next().text;
            left = Operand{QStringLiteral("(%1 %2 %3)").arg(left.sql, op, multiplicative().sql), nullptr,
                           std::nullopt, false};
        }
        return left;
    }

    Operand multiplicative()
    {
        Operand left = unary();
        while (peek().isSymbol("*") || peek().isSymbol("/") || peek().isSymbol("%")) {
            const QString op = next().text;
            left = Operand{QStringLiteral("(%1 %2 %3)").arg(left.sql, op, unary().sql), nullptr, std::nullopt,
                           false};
        }
        return left;
    }

    Operand unary()
    {
        // A unary plus is dropped.
        if (acceptSymbol("+")) return unary();
        if (acceptSymbol("-")) {
            const Operand value = unary();
            // Never "--": SQLite would read a comment.
            if (value.number) return Operand{QLatin1Char('-') + value.sql, nullptr, std::nullopt, false};
            return Operand{QStringLiteral("-(") + value.sql + QLatin1Char(')'), nullptr, std::nullopt, false};
        }
        return primary();
    }

    Operand primary()
    {
        const Token &t = peek();
        switch (t.type) {
        case TokenType::Number:
            next();
            // Number text is copied as the tokenizer gave it.
            return Operand{t.text, nullptr, std::nullopt, true};
        case TokenType::Text:
            next();
            // The literal is quoted for SQLite while the unquoted text is kept, so comparisons and
            // assignments can test for empty or date text.
            return Operand{MemoryDatabase::quote(t.text), nullptr, t.text, false};
        case TokenType::Symbol:
            if (t.isSymbol("(")) {
                next();
                if (selectFollows()) {
                    const QString sub = select(nullptr);
                    expectSymbol(")");
                    return Operand{QLatin1Char('(') + sub + QLatin1Char(')'), nullptr, std::nullopt, false};
                }
                Operand inner = expr();
                expectSymbol(")");
                inner.sql = QLatin1Char('(') + inner.sql + QLatin1Char(')');
                // A parenthesised expression keeps its field and text, so (name) = '' is still
                // rewritten; only the number mark is cleared.
                inner.number = false;
                return inner;
            }
            break;
        case TokenType::Word:
            // true and false become 1 and 0.
            if (t.isWord("true") || t.isWord("false")) {
                next();
                return Operand{t.isWord("true") ? QStringLiteral("1") : QStringLiteral("0"), nullptr,
                               std::nullopt, false};
            }
            if (t.isWord("null")) {
                next();
                return Operand{QStringLiteral("NULL"), nullptr, std::nullopt, false};
            }
            // A word followed by a parenthesis is a function call; any other word falls through to
            // a field reference.
            if (peek(1).isSymbol("(")) return functionCall();
            [[fallthrough]];
        case TokenType::QuotedName: {
            const QString first = next().text;
            // A qualifier before "." names a table or alias of some scope; column() resolves both
            // parts.
            if (acceptSymbol(".")) return column(first, name());
            return column(QString(), first);
        }
        case TokenType::End:
            break;
        }
        syntaxError();
    }

    Operand functionCall()
    {
        static const QStringList functions{
            QStringLiteral("lower"), QStringLiteral("upper"), QStringLiteral("count"), QStringLiteral("sum"),
            QStringLiteral("min"),   QStringLiteral("max"),   QStringLiteral("avg"),   QStringLiteral("trim"),
            QStringLiteral("abs"),   QStringLiteral("round")};
        // Only the listed functions are accepted and they are emitted in lower case; their
        // arguments are not rewritten, so a boolean argument is not wrapped in ifnull.
        const QString function = next().text.toLower();
        if (!functions.contains(function)) fail(QStringLiteral("unknown function \"%1\"").arg(function));
        expectSymbol("(");
        QString arguments;
        // A star argument is accepted only for count; elsewhere the star fails as a syntax error
        // inside expr.
        if (function == QLatin1String("count") && acceptSymbol("*")) {
            arguments = QStringLiteral("*");
        } else if (!peek().isSymbol(")")) {
            if (acceptWord("distinct")) arguments = QStringLiteral("DISTINCT ");
            arguments += expr().sql;
            while (acceptSymbol(","))
                arguments += QStringLiteral(", ") + expr().sql;
        }
        expectSymbol(")");
        return Operand{function + QLatin1Char('(') + arguments + QLatin1Char(')'), nullptr, std::nullopt,
                       false};
    }

    // --- the rewrites

    // A value used as a condition. A boolean field that was never set is false, so that
    // "not deleted" holds for it as "deleted" does not.
    static QString truth(const Operand &value)
    {
        // Example: a boolean field deleted used as a condition becomes ifnull("deleted", 0), so a
        // NULL row counts as not deleted.
        if (isBoolean(value.field)) return QStringLiteral("ifnull(%1, 0)").arg(value.sql);
        return value.sql;
    }

    // `value` as compared with or assigned to `field`: a date text next to a date field
    // becomes its day number.
    static QString coerced(const FieldDef *field, const Operand &value)
    {
        // Only text literals are converted, and only against a date or date-time field; a text
        // that does not parse as a date ends the whole translation with an error.
        if (!isDate(field) || !value.text) return value.sql;
        const std::optional<QDateTime> moment = parseDateText(*value.text);
        if (!moment) fail(QStringLiteral("'%1' is not a date (field \"%2\")").arg(*value.text, field->name));
        return dayNumberText(toDateValue(*moment));
    }

    // For text fields an empty text and NULL are one value.
    static QString nullTest(const Operand &value, bool isNull)
    {
        // Example: name = '' becomes ("name" IS NULL OR "name" = ''), so rows holding NULL and
        // rows holding an empty text both match.
        if (isText(value.field)) {
            return isNull ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(value.sql)
                          : QStringLiteral("(%1 IS NOT NULL AND %1 <> '')").arg(value.sql);
        }
        return value.sql + (isNull ? QStringLiteral(" IS NULL") : QStringLiteral(" IS NOT NULL"));
    }

    static Operand compare(const Operand &left, const QString &op, const Operand &right)
    {
        const bool equality = op == QLatin1String("=") || op == QLatin1String("<>");
        // Only = and <> against an empty literal become null tests, with the literal on either
        // side; other comparisons with '' are emitted as written.
        if (equality && isText(left.field) && right.text && right.text->isEmpty())
            return Operand{nullTest(left, op == QLatin1String("=")), nullptr, std::nullopt, false};
        if (equality && isText(right.field) && left.text && left.text->isEmpty())
            return Operand{nullTest(right, op == QLatin1String("=")), nullptr, std::nullopt, false};
        // A boolean field side is wrapped by truth; any other side is coerced against the field of
        // the opposite side, so a date text converts whichever side it is on.
        auto side = [](const Operand &value, const Operand &other) {
            if (isBoolean(value.field)) return truth(value);
            return coerced(other.field, value);
        };
        return Operand{side(left, right) + QLatin1Char(' ') + op + QLatin1Char(' ') + side(right, left),
                       nullptr, std::nullopt, false};
    }

    // `value` as written into `target` by insert or update: texts cut to String sizes,
    // empty texts as NULL, date texts as day numbers.
    static QString assigned(const FieldDef &target, const Operand &value)
    {
        // A blank or whitespace-only text assigned to a date field is stored as NULL.
        if (isDate(&target) && value.text && value.text->trimmed().isEmpty()) return QStringLiteral("NULL");
        if (target.kind == FieldKind::String) {
            if (value.text) {
                // A text literal is cut to the String field's size in GBK bytes and stored as NULL
                // when nothing is left, so an empty text is never stored.
                const QString cut = cutToGbkBytes(*value.text, target.stringSize());
                return cut.isEmpty() ? QStringLiteral("NULL") : MemoryDatabase::quote(cut);
            }
            // A String field no longer than the target holds a value that is cut and not empty.
            if (value.field && value.field->kind == FieldKind::String &&
                value.field->stringSize() <= target.stringSize())
                return value.sql;
            // Any other value is cut in SQLite and an empty result becomes NULL. Example:
            // assigning a String field of size 20 to one of size 10 gives nullif(gbkcut(value,
            // 10), '').
            return QStringLiteral("nullif(gbkcut(%1, %2), '')").arg(value.sql).arg(target.stringSize());
        }
        if (target.kind == FieldKind::Memo) {
            // Memo fields are not cut; an empty literal becomes NULL and a text field's value is
            // copied as is, while any other expression has an empty result turned into NULL.
            if (value.text) return value.text->isEmpty() ? QStringLiteral("NULL") : value.sql;
            if (isText(value.field)) return value.sql;
            return QStringLiteral("nullif(%1, '')").arg(value.sql);
        }
        // For all other kinds only the date conversion applies.
        return coerced(&target, value);
    }

    QList<Token> m_tokens;
    // The index of the next token to read in m_tokens; the select parser moves it back and forth
    // to read the from clause first.
    int m_pos = 0;
    const SqlCatalog &m_catalog;
    QList<Scope> m_scopes;
};

// Tokenizer and translation errors both get the source appended; *out is assigned only when the
// run returns, so it is left as it was on any error.
template <typename Run> Status translate(const QString &source, QString *out, Run run)
{
    QList<Token> tokens;
    if (const Status st = sql::tokenize(source, &tokens); !st)
        return Status::error(st.message() + QStringLiteral(" in: ") + source);
    try {
        *out = run(tokens);
    } catch (const TranslateError &e) {
        return Status::error(e.message + QStringLiteral(" in: ") + source);
    }
    return {};
}

} // namespace

Status SqlDialect::translateStatement(const QString &statement, const SqlCatalog &catalog, QString *out)
{
    return translate(statement, out,
                     [&](const QList<Token> &tokens) { return Translator(tokens, catalog).statement(); });
}

Status SqlDialect::translateExpression(const QString &expression, const FieldDefs &fields, QString *out)
{
    // The empty catalog means a subquery inside a condition fails as an unknown table; only the
    // fields of the one unnamed table can be referred to.
    const SqlCatalog none;
    const SqlCatalog::Table table{QString(), fields, true};
    return translate(expression, out,
                     [&](const QList<Token> &tokens) { return Translator(tokens, none).condition(table); });
}

} // namespace tessarin
