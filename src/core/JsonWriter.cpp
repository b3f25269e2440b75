#include "JsonWriter.h"

#include "EncodingError.h"

#include <QJsonArray>
#include <charconv>
#include <cmath>

namespace {

void indent(QByteArray& out, int level)
{
    out.append(qsizetype(level) * 2, ' ');
}

void writeString(QByteArray& out, const QString& text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out.append('"');
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '/':
            out.append("\\/");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (c < 0x20) {
                const char escape[] = { '\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF] };
                out.append(escape, sizeof escape);
            } else {
                out.append(byte);
            }
        }
    }
    out.append('"');
}

void writeNumber(QByteArray& out, const QJsonValue& value)
{
    // An integer kept as such (beyond the 53 bits of a double) is written exactly.
    const qint64 whole = value.toInteger(0);
    if (whole == value.toInteger(1)) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, whole).ptr;
        out.append(buffer, end - buffer);
        return;
    }
    const double number = value.toDouble();
    if (!std::isfinite(number))
        throw EncodingError(QStringLiteral("value"), QStringLiteral("is not a finite number"));
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    out.append(buffer, end - buffer);
}

void writeValue(QByteArray& out, const QJsonValue& value, int level);

void writeObject(QByteArray& out, const QJsonObject& object, int level)
{
    if (object.isEmpty()) {
        out.append("{}");
        return;
    }
    out.append("{\n");
    // QJsonObject keeps its keys sorted.
    bool first = true;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!first)
            out.append(",\n");
        first = false;
        indent(out, level + 1);
        writeString(out, it.key());
        out.append(" : ");
        writeValue(out, it.value(), level + 1);
    }
    out.append('\n');
    indent(out, level);
    out.append('}');
}

void writeArray(QByteArray& out, const QJsonArray& array, int level)
{
    if (array.isEmpty()) {
        out.append("[]");
        return;
    }
    out.append("[\n");
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (i > 0)
            out.append(",\n");
        indent(out, level + 1);
        writeValue(out, array.at(i), level + 1);
    }
    out.append('\n');
    indent(out, level);
    out.append(']');
}

void writeValue(QByteArray& out, const QJsonValue& value, int level)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out.append("null");
        break;
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        break;
    case QJsonValue::Double:
        writeNumber(out, value);
        break;
    case QJsonValue::String:
        writeString(out, value.toString());
        break;
    case QJsonValue::Array:
        writeArray(out, value.toArray(), level);
        break;
    case QJsonValue::Object:
        writeObject(out, value.toObject(), level);
        break;
    }
}

} // namespace

QByteArray JsonWriter::prettyPrinted(const QJsonObject& object)
{
    QByteArray out;
    writeObject(out, object, 0);
    out.append('\n');
    return out;
}
