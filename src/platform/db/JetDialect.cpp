// The Jet statements the windows write, turned into SQLite's dialect. Only keywords outside
// literals change: texts in quotes, quoted names and placeholders are copied as they are.

#include <QString>
#include <vector>

#include "platform/db/TADOQuery.h"

namespace {

enum class Kind { Space, Comment, String, QuotedName, Word, Number, Param, Punct };

struct Token {
    Kind kind;
    int begin;
    int end;
};

bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80;
}
bool isWordChar(QChar c)
{
    return isWordStart(c) || c.isDigit() || c == QLatin1Char('$');
}

std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> tokens;
    const int n = s.size();
    int i = 0;
    // Scans to the closing quote; a doubled quote is part of the text. Unterminated: to the end.
    auto quoted = [&](QChar close, bool doubling) {
        int j = i + 1;
        while (j < n) {
            if (s[j] == close) {
                if (doubling && j + 1 < n && s[j + 1] == close) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    };
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        Kind kind = Kind::Punct;
        int j = i + 1;
        if (c.isSpace()) {
            kind = Kind::Space;
            while (j < n && s[j].isSpace())
                ++j;
        } else if (c == QLatin1Char('\'')) {
            kind = Kind::String;
            j = quoted(c, true);
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            kind = Kind::QuotedName;
            j = quoted(c, true);
        } else if (c == QLatin1Char('[')) {
            kind = Kind::QuotedName;
            j = quoted(QLatin1Char(']'), false);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            kind = Kind::Comment;
            j = s.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            kind = Kind::Comment;
            j = s.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
        } else if (c == QLatin1Char('?')) {
            kind = Kind::Param;
            while (j < n && s[j].isDigit())
                ++j;
        } else if ((c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$')) && i + 1 < n &&
                   isWordChar(next)) {
            // SQLite's named placeholders; "$" ones may hold "::" and end in "(...)".
            kind = Kind::Param;
            while (j < n) {
                if (isWordChar(s[j]))
                    ++j;
                else if (c == QLatin1Char('$') && j + 1 < n && s[j] == QLatin1Char(':') && s[j + 1] == QLatin1Char(':'))
                    j += 2;
                else
                    break;
            }
            if (c == QLatin1Char('$') && j < n && s[j] == QLatin1Char('(')) {
                const int close = s.indexOf(QLatin1Char(')'), j);
                j = close < 0 ? n : close + 1;
            }
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            kind = Kind::Number;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('.')))
                ++j;
        } else if (isWordStart(c)) {
            kind = Kind::Word;
            while (j < n && isWordChar(s[j]))
                ++j;
        }
        tokens.push_back({kind, i, j});
        i = j;
    }
    return tokens;
}

} // namespace

QString translateJet(const QString& jet)
{
    const std::vector<Token> tokens = tokenize(jet);
    const int count = int(tokens.size());
    auto text = [&](int t) { return QStringView(jet).mid(tokens[t].begin, tokens[t].end - tokens[t].begin); };
    auto significant = [&](int t) { return tokens[t].kind != Kind::Space && tokens[t].kind != Kind::Comment; };
    auto nextSignificant = [&](int t) {
        for (++t; t < count; ++t)
            if (significant(t)) return t;
        return count;
    };
    auto isWord = [&](int t, const char* word) {
        return t < count && tokens[t].kind == Kind::Word &&
               text(t).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    auto isPunct = [&](int t, char c) {
        return t < count && tokens[t].kind == Kind::Punct && jet[tokens[t].begin] == QLatin1Char(c);
    };

    QString out;
    out.reserve(jet.size() + 16);
    // The LIMIT owed by a "SELECT TOP n" at each depth of parentheses, written where that select
    // ends: right after its last significant token, so that no comment (closed or not) takes it in.
    std::vector<QString> owedLimit(1);
    int depth = 0;
    qsizetype significantEnd = 0; // where the output of the last significant token ends
    auto payLimit = [&]() {
        if (owedLimit[depth].isEmpty()) return;
        out.insert(significantEnd, QStringLiteral(" LIMIT ") + owedLimit[depth]);
        significantEnd += 7 + owedLimit[depth].size();
        owedLimit[depth].clear();
    };
    auto put = [&](QStringView piece, bool isSignificant) {
        out += piece;
        if (isSignificant) significantEnd = out.size();
    };

    int previous = -1;    // last significant token
    int droppedStar = -1; // the '*' of a "Delete * from"
    for (int t = 0; t < count; ++t) {
        const Token& token = tokens[t];
        if (token.kind == Kind::Word) {
            const bool qualified = previous >= 0 && isPunct(previous, '.');
            const int after = nextSignificant(t);
            if (!qualified && (isWord(t, "True") || isWord(t, "False")) && !isPunct(after, '(') &&
                !isPunct(after, '.')) {
                put(isWord(t, "True") ? u"1" : u"0", true);
                previous = t;
                continue;
            }
            if (!qualified && isWord(t, "Delete") && isPunct(after, '*') && isWord(nextSignificant(after), "From"))
                droppedStar = after;
            if (!qualified && isWord(t, "Select")) {
                int top = after;
                if (isWord(top, "Distinct") || isWord(top, "All")) top = nextSignificant(top);
                const int number = nextSignificant(top);
                if (isWord(top, "Top") && number < count && tokens[number].kind == Kind::Number) {
                    // Copy up to TOP, drop "TOP n" and the blank after it; a comment between them stays.
                    put(QStringView(jet).mid(token.begin, tokens[top].begin - token.begin), true);
                    while (out[significantEnd - 1].isSpace())
                        --significantEnd;
                    for (int between = top + 1; between < number; ++between)
                        if (tokens[between].kind == Kind::Comment) out += text(between);
                    owedLimit[depth] = text(number).toString();
                    t = number;
                    if (t + 1 < count && tokens[t + 1].kind == Kind::Space) ++t;
                    previous = number;
                    continue;
                }
            }
        } else if (t == droppedStar) {
            // The blank after the '*' goes with it; "Delete*from" keeps its two words apart.
            if (t + 1 < count && tokens[t + 1].kind == Kind::Space)
                ++t;
            else if (!out.isEmpty() && !out.back().isSpace())
                out += QLatin1Char(' ');
            continue;
        } else if (token.kind == Kind::Punct) {
            const QChar c = jet[token.begin];
            if (c == QLatin1Char('(')) {
                ++depth;
                if (int(owedLimit.size()) <= depth) owedLimit.resize(depth + 1);
            } else if (c == QLatin1Char(')') && depth > 0) {
                payLimit();
                --depth;
            } else if (c == QLatin1Char(';')) {
                payLimit();
            }
        }
        put(text(t), significant(t));
        if (significant(t)) previous = t;
    }
    while (depth > 0) {
        payLimit();
        --depth;
    }
    payLimit();
    return out;
}

QString quotedName(const QString& name)
{
    // Backquotes, not double quotes: a double-quoted name that matches no column would silently
    // become a text instead of failing.
    QString quoted = name;
    quoted.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}
