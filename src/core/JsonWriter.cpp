/*
 * Appends the document to a std::string as calls arrive. m_filled is a stack with one entry per
 * open container, saying whether a comma is due before the next element, and m_afterKey marks a
 * value that follows its key on the same line. Each key and value first calls beforeValue, which
 * emits the comma and the line break; open and close push and pop the stack, and finish hands over
 * the bytes and empties the buffer.
 */
#include "JsonWriter.h"

#include "EncodingError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <cmath>

void JsonWriter::newLine()
{
    m_out += '\n';
    // Indents by the stack depth, so close pops first and the bracket lands at the parent's level.
    m_out.append(m_filled.size() * 2, ' ');
}

void JsonWriter::beforeValue()
{
    // A value after a key stays on the key's line; key already wrote the separator.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_filled.empty())
        return;
    // A comma goes only before the second and later elements.
    if (m_filled.back())
        m_out += ',';
    m_filled.back() = true;
    newLine();
}

void JsonWriter::open(char bracket)
{
    beforeValue();
    m_out += bracket;
    m_filled.push_back(false);
}

void JsonWriter::close(char bracket)
{
    const bool filled = m_filled.back();
    m_filled.pop_back();
    // Example: beginObject, key("a"), integer(1), endObject gives "{", a newline, two spaces, "a"
    // : 1, a newline and "}"; an empty container closes at once as {}.
    if (filled)
        newLine();
    m_out += bracket;
}

void JsonWriter::beginObject()
{
    open('{');
}
void JsonWriter::endObject()
{
    close('}');
}
void JsonWriter::beginArray()
{
    open('[');
}
void JsonWriter::endArray()
{
    close(']');
}

void JsonWriter::key(QLatin1String name)
{
    // Keys are the library's own ASCII names.
    beforeValue();
    m_out += '"';
    m_out.append(name.data(), size_t(name.size()));
    m_out += "\" : ";
    m_afterKey = true;
}

void JsonWriter::string(QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    beforeValue();
    m_out += '"';
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            switch (c) {
            case '"':
                m_out += "\\\"";
                break;
            case '\\':
                m_out += "\\\\";
                break;
            case '/':
                m_out += "\\/";
                break;
            case '\b':
                m_out += "\\b";
                break;
            case '\f':
                m_out += "\\f";
                break;
            case '\n':
                m_out += "\\n";
                break;
            case '\r':
                m_out += "\\r";
                break;
            case '\t':
                m_out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    const char escape[] = { '\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF] };
                    m_out.append(escape, sizeof escape);
                } else {
                    m_out += char(c);
                }
            }
            continue;
        }
        // A high half followed by a low half is joined into one code point and written as four
        // UTF-8 bytes.
        if (QChar::isHighSurrogate(c) && i + 1 < length && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        // Example: U+00E9 is below 0x800, so this writes 0xC0 | 3 = 0xC3, and the last byte below
        // is 0x80 | 0x29 = 0xA9.
        if (c < 0x800) {
            m_out += char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            m_out += char(0xE0 | (c >> 12));
            m_out += char(0x80 | ((c >> 6) & 0x3F));
        } else {
            m_out += char(0xF0 | (c >> 18));
            m_out += char(0x80 | ((c >> 12) & 0x3F));
            m_out += char(0x80 | ((c >> 6) & 0x3F));
        }
        m_out += char(0x80 | (c & 0x3F));
    }
    m_out += '"';
}

void JsonWriter::boolean(bool value)
{
    beforeValue();
    m_out += value ? "true" : "false";
}

void JsonWriter::integer(qint64 value)
{
    beforeValue();
    char buffer[24];
    // The longest qint64 in decimal is 20 characters, so 24 bytes suffice.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    m_out.append(buffer, size_t(end - buffer));
}

void JsonWriter::number(double value)
{
    // Checked before beforeValue, so a throw leaves no comma or line break in the output.
    if (!std::isfinite(value))
        throw EncodingError(QStringLiteral("value"), QStringLiteral("is not a finite number"));
    beforeValue();
    char buffer[32];
    // to_chars without a format gives the shortest text that reads back as the same double, such
    // as 0.1 or 1e+21.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    m_out.append(buffer, size_t(end - buffer));
}

QByteArray JsonWriter::finish()
{
    m_out += '\n';
    QByteArray result = QByteArray::fromStdString(m_out);
    m_out.clear();
    return result;
}

QJsonObject JsonWriter::finishObject()
{
    // QJsonDocument answers an empty object when the written document is not an object.
    return QJsonDocument::fromJson(finish()).object();
}
