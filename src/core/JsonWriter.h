#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QLatin1String>
#include <QStringView>
#include <string>
#include <vector>

// Writes JSON the way the library file is stored: UTF-8 with non-ASCII text
// unescaped, every slash escaped as "\/", pretty-printed with two spaces per
// level ("key" : value), empty arrays and objects as [] and {}, numbers in the
// shortest form that reads back as the same double, a newline at the end.
//
// The writer streams: values are appended as they come, and the caller gives
// the keys of each object in sorted order (the library's objects have fixed keys).
class JsonWriter {
public:
    JsonWriter() = default;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The key of the next value, inside an object.
    void key(QLatin1String name);

    void string(QStringView text);
    void boolean(bool value);
    void integer(qint64 value);
    // Throws an EncodingError for a number that is not finite.
    void number(double value);

    // The document written, with its final newline.
    QByteArray finish();
    // The object written, read back as a QJsonObject.
    QJsonObject finishObject();

    // What value.writeJson(writer) writes, as a QJsonObject.
    template <typename Value> static QJsonObject objectOf(const Value& value)
    {
        JsonWriter writer;
        value.writeJson(writer);
        return writer.finishObject();
    }

private:
    void beforeValue();
    void open(char bracket);
    void close(char bracket);
    void newLine();

    std::string m_out;
    // For each open container: whether it holds a value yet.
    std::vector<bool> m_filled;
    bool m_afterKey = false;
};
