/*
 * Evaluates and checks the bracketed expressions of layout texts. forEachPart splits a text into
 * literal pieces and bracketed parts: closingBracket finds where each part ends and parseCall
 * reads its name and arguments. evaluateText and checkText both walk a text this way; the first
 * builds the printed text and the second keeps the first unknown name. Evaluation leaves page
 * names untouched, so withPageNumbers must run afterwards, once the page count is known.
 */
#include "report/ReportExpression.h"

#include "platform/Clock.h"
#include "platform/DateValue.h"
#include "platform/LangFile.h"

namespace tessarin::report
{

namespace
{

const QString kPage = QStringLiteral("PAGE#");
const QString kTotalPages = QStringLiteral("TOTALPAGES#");
const QString kDate = QStringLiteral("DATE");

// The end of the bracketed part that starts at `open` (the index of its "]"), or -1.
// Quoted arguments may hold "]".
qsizetype closingBracket(const QString &text, qsizetype open)
{
    // A quote toggles the quoted state, so in [F("a]b")] the inner "]" is skipped and the part
    // ends at the last bracket.
    bool quoted = false;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"')
            quoted = !quoted;
        else if (c == u']' && !quoted)
            return i;
    }
    return -1;
}

// Parses the inside of a bracketed part: Name or Name(arg, "arg", ...).
std::optional<ReportCall> parseCall(const QString &inner)
{
    ReportCall call;
    const QString body = inner.trimmed();
    const qsizetype paren = body.indexOf(u'(');
    if (paren < 0) {
        // An empty or blank part such as "[]" gives nothing, and forEachPart then prints it as
        // literal text.
        if (body.isEmpty()) return std::nullopt;
        call.name = body;
        return call;
    }
    // Text after the closing parenthesis, as in "F(a) x", means this is not a call.
    if (!body.endsWith(u')')) return std::nullopt;
    call.name = body.left(paren).trimmed();
    call.isCall = true;
    // The text between the first "(" and the final ")": for Sum(a, b) it is "a, b".
    const QString args = body.mid(paren + 1, body.size() - paren - 2);
    QString current;
    bool quoted = false;
    bool any = false;
    for (const QChar c : args) {
        // Quotes are dropped from the argument but mark it as given. So F("") yields one empty
        // argument, while F() yields none.
        if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if (c == u',' && !quoted) {
            call.args.append(current.trimmed());
            current.clear();
            any = false;
        } else {
            current.append(c);
        }
    }
    if (quoted || call.name.isEmpty()) return std::nullopt;
    // The last piece counts when it is non-blank, was quoted, or follows a comma. F(a,) gives "a"
    // and "", but F() gives no arguments.
    if (any || !current.trimmed().isEmpty() || !call.args.isEmpty()) call.args.append(current.trimmed());
    return call;
}

// Calls `part` for each literal piece and `call` for each bracketed part, in order.
template <typename Literal, typename Call> void forEachPart(const QString &text, Literal part, Call call)
{
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'[', pos);
        const qsizetype close = open < 0 ? -1 : closingBracket(text, open);
        // With no "[" left, or a "[" whose "]" never comes, the rest of the text is literal.
        if (close < 0) {
            part(text.mid(pos));
            return;
        }
        part(text.mid(pos, open - pos));
        const QString whole = text.mid(open, close - open + 1);
        // A part that does not parse, such as [F(a], is printed whole as literal text.
        const std::optional<ReportCall> parsed = parseCall(text.mid(open + 1, close - open - 1));
        if (parsed)
            call(*parsed, whole);
        else
            part(whole);
        pos = close + 1;
    }
}

bool isPageName(const QString &name)
{
    return name.compare(kPage, Qt::CaseInsensitive) == 0 ||
           name.compare(kTotalPages, Qt::CaseInsensitive) == 0;
}

QString fieldText(const QString &name, const ExpressionContext &context, bool *found)
{
    const int field = context.data ? context.data->fieldIndex(name) : -1;
    *found = field >= 0;
    // found reports a field even when row is -1. Outside the record band, a field name therefore
    // reads as "" instead of being passed on as its own text.
    return field >= 0 && context.row >= 0 ? context.data->text(context.row, field) : QString();
}

} // namespace

const ReportFunctions::TextFunction *ReportFunctions::text(const QString &name) const
{
    // Names were lower-cased by addText, so lower-casing here makes lookup case-insensitive.
    const auto it = m_text.constFind(name.toLower());
    return it == m_text.cend() ? nullptr : &it.value();
}

const ReportFunctions::RichFunction *ReportFunctions::rich(const QString &name) const
{
    const auto it = m_rich.constFind(name.toLower());
    return it == m_rich.cend() ? nullptr : &it.value();
}

std::optional<ReportCall> singleCall(const QString &text)
{
    const QString t = text.trimmed();
    // The first bracket must close at the last character: "[A] [B]" is rejected because the first
    // part ends at index 2.
    if (!t.startsWith(u'[') || closingBracket(t, 0) != t.size() - 1) return std::nullopt;
    return parseCall(t.mid(1, t.size() - 2));
}

QStringList callArguments(const ReportCall &call, const ExpressionContext &context)
{
    QStringList values;
    for (const QString &arg : call.args) {
        bool found = false;
        const QString value = fieldText(arg, context, &found);
        // A field argument passes that field's text, and any other argument passes itself. For
        // F(Name, "x"), with Name a field, the values are the Name text and "x".
        values.append(found ? value : arg);
    }
    return values;
}

QString evaluateText(const QString &text, const ExpressionContext &context)
{
    QString out;
    forEachPart(
        text, [&](const QString &literal) { out += literal; },
        [&](const ReportCall &call, const QString &whole) {
            if (call.isCall) {
                const ReportFunctions::TextFunction *f =
                    context.functions ? context.functions->text(call.name) : nullptr;
                // A name that is no text function, including a rich function, adds nothing.
                if (f) out += (*f)(callArguments(call, context));
                return;
            }
            if (isPageName(call.name)) {
                // The part is kept exactly as written; withPageNumbers replaces it later without
                // regard to case.
                out += whole;
                return;
            }
            if (call.name.compare(kDate, Qt::CaseInsensitive) == 0) {
                out += shortDateText(Clock::today());
                return;
            }
            bool found = false;
            // An unknown bare name adds "".
            out += fieldText(call.name, context, &found);
        });
    return out;
}

QString withPageNumbers(const QString &text, int page, int pages)
{
    QString out = text;
    // The match ignores case, so [page#] is filled in as well.
    out.replace(QLatin1Char('[') + kPage + QLatin1Char(']'), QString::number(page), Qt::CaseInsensitive);
    out.replace(QLatin1Char('[') + kTotalPages + QLatin1Char(']'), QString::number(pages),
                Qt::CaseInsensitive);
    return out;
}

Status checkText(const QString &text, const ReportData &data, const ReportFunctions &functions)
{
    QString unknown;
    forEachPart(
        text, [](const QString &) {},
        [&](const ReportCall &call, const QString &) {
            // Only the first unknown name is kept.
            if (!unknown.isEmpty()) return;
            // A call is known as either a text or a rich function. A bare name is known as a page
            // name, a field of the data, or DATE.
            const bool known = call.isCall ? (functions.text(call.name) || functions.rich(call.name))
                                           : (isPageName(call.name) || data.fieldIndex(call.name) >= 0 ||
                                              call.name.compare(kDate, Qt::CaseInsensitive) == 0);
            if (!known) unknown = call.name;
        });
    if (unknown.isEmpty()) return {};
    return Status::error(GetLangStr(QStringLiteral("RptUnknownName")).arg(unknown));
}

} // namespace tessarin::report
