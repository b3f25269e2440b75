#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// The strict JSON grammar for what Qt's parser lets through: QJsonDocument
// takes numbers such as ".5" and "1.", raw control characters and unknown
// escapes inside strings, and escapes of half a surrogate pair. A library
// file written that way is damaged and must fail to load rather than be read
// as a guess and written back changed. The rest of the grammar (structure,
// literals, UTF-8) is left to Qt's parser, which is strict about it.
namespace JsonSyntax {

struct Problem {
    QString what; // "a raw control character in a string"
    qsizetype offset = 0; // in bytes
};

// The first place where `document` breaks the rules above, or nothing.
// A byte order mark at the start is accepted.
std::optional<Problem> firstProblem(QByteArrayView document);

// `document` with every U+FEFF (ZERO WIDTH NO-BREAK SPACE) after its
// first character written as the escape \ufeff. Qt's parser drops the
// raw character at the start of a string, but keeps the escape; since
// raw U+FEFF is not JSON white space, all of them are inside strings in a
// valid document. A byte order mark at the start stays as it is.
QByteArray escapingZeroWidthNoBreakSpaces(QByteArrayView document);

} // namespace JsonSyntax
