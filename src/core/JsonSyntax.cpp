/*
 * Scans the raw bytes once and checks only numbers and strings, leaving structure, literals and
 * UTF-8 to QJsonDocument; the Scanner carries the cursor and the first problem, and run stops at
 * the first failure. Because a quotation mark outside a string always opens one, jumping over each
 * string as a whole keeps the scanner in step, so a digit, minus, point or plus it meets elsewhere
 * begins a number. The second function escapes the raw U+FEFF bytes that follow the start, so that
 * the document can be parsed a second time.
 */
#include "JsonSyntax.h"

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Scans the document token by token. Outside strings, a JSON document holds
// only white space, the structural characters, the letters of true, false
// and null, and numbers; a quotation mark always opens a string.
class Scanner {
public:
    explicit Scanner(QByteArrayView document)
        : text(document)
    {
    }

    std::optional<JsonSyntax::Problem> run()
    {
        // The UTF-8 byte order mark is stepped over; offsets still count from the file's first
        // byte.
        if (text.startsWith("\xEF\xBB\xBF"))
            at = 3;
        while (at < text.size()) {
            const char c = text[at];
            if (c == '"') {
                if (!string())
                    return problem;
            } else if (c == '-' || isDigit(c)) {
                if (!number())
                    return problem;
            } else if (c == '.' || c == '+') {
                fail("a number without digits before its point or sign", at);
                return problem;
            } else {
                ++at; // anything else is Qt's to judge
            }
        }
        return std::nullopt;
    }

private:
    // Stores the problem and answers false, so a check can end with return fail(...).
    bool fail(const char* what, qsizetype offset)
    {
        problem = JsonSyntax::Problem { QString::fromLatin1(what), offset };
        return false;
    }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    bool number()
    {
        const qsizetype begin = at;
        if (text[at] == '-')
            ++at;
        // "0", "-0" and "0.5" pass; "012" and "-012" fail, reported at their first character.
        if (at < text.size() && text[at] == '0' && at + 1 < text.size() && isDigit(text[at + 1]))
            return fail("a number with a leading zero", begin);
        // A lone "-", or a "-" followed by a point or a letter, fails here.
        if (!digits())
            return fail("a number without digits", begin);
        if (at < text.size() && text[at] == '.') {
            ++at;
            if (!digits())
                return fail("a number without digits after its point", begin);
        }
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            if (at < text.size() && (text[at] == '+' || text[at] == '-'))
                ++at;
            if (!digits())
                return fail("a number without digits in its exponent", begin);
        }
        return true;
    }

    bool digits()
    {
        // True only when at least one digit was consumed.
        const qsizetype begin = at;
        while (at < text.size() && isDigit(text[at]))
            ++at;
        return at > begin;
    }

    // The four hexadecimal digits after "\u" at `at`, or -1.
    int unicodeEscape()
    {
        // Needs six bytes, the backslash, u and four hex digits, so an escape cut off by the end
        // of the data fails.
        if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
            return -1;
        int value = 0;
        for (qsizetype i = at + 2; i < at + 6; ++i) {
            const int digit = hexValue(text[i]);
            if (digit < 0)
                return -1;
            value = value * 16 + digit;
        }
        return value;
    }

    bool string()
    {
        ++at; // the opening quotation mark
        while (at < text.size()) {
            const char c = text[at];
            if (c == '"') {
                ++at;
                return true;
            }
            // The cast matters: with a signed char, UTF-8 bytes from 0x80 up would be negative and
            // wrongly count as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("a raw control character in a string", at);
            if (c != '\\') {
                ++at;
                continue;
            }
            if (at + 1 >= text.size())
                return true; // unterminated: Qt's parser says so
            switch (text[at + 1]) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                at += 2;
                break;
            case 'u': {
                const int unit = unicodeEscape();
                if (unit < 0)
                    return fail("an incomplete \\u escape", at);
                if (unit >= 0xDC00 && unit <= 0xDFFF)
                    return fail("the second half of a surrogate pair without the first", at);
                const qsizetype escapeStart = at;
                at += 6;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    // A missing or malformed second escape gives -1, which the range test also
                    // rejects.
                    const int low = unicodeEscape();
                    if (low < 0xDC00 || low > 0xDFFF)
                        return fail("the first half of a surrogate pair without the second", escapeStart);
                    at += 6;
                }
                break;
            }
            default:
                // Escape letters that JSON does not define, such as \x or \a.
                return fail("an unknown escape in a string", at);
            }
        }
        return true; // unterminated: Qt's parser says so
    }

    QByteArrayView text;
    qsizetype at = 0;
    JsonSyntax::Problem problem;
};

} // namespace

std::optional<JsonSyntax::Problem> JsonSyntax::firstProblem(QByteArrayView document)
{
    return Scanner(document).run();
}

QByteArray JsonSyntax::escapingZeroWidthNoBreakSpaces(QByteArrayView document)
{
    static constexpr QByteArrayView raw("\xEF\xBB\xBF");
    // A byte order mark at the very start is copied unchanged; only later occurrences are escaped.
    const qsizetype start = document.startsWith(raw) ? raw.size() : 0;
    QByteArray escaped = document.first(start).toByteArray();
    // Each replacement turns three bytes into six; the reserve is only a starting size.
    escaped.reserve(document.size() + 8);
    for (qsizetype at = start; at < document.size();) {
        // The lead byte 0xEF is never a continuation byte, so every match starts a real character.
        const qsizetype found = document.indexOf(raw, at);
        if (found < 0) {
            escaped.append(document.sliced(at));
            break;
        }
        escaped.append(document.sliced(at, found - at));
        escaped.append("\\ufeff");
        at = found + raw.size();
    }
    return escaped;
}
