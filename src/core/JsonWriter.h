#pragma once

#include <QByteArray>
#include <QJsonObject>

// Writes JSON the way the library file is stored: UTF-8 with non-ASCII text
// unescaped, every slash escaped as "\/", keys sorted, pretty-printed with
// two spaces per level ("key" : value), empty arrays and objects as [] and {},
// whole numbers without a fraction and other numbers in their shortest form
// that reads back as the same double. Ends with a newline.
class JsonWriter {
public:
    JsonWriter() = delete;

    // Throws an EncodingError for a number that is not finite.
    static QByteArray prettyPrinted(const QJsonObject& object);
};
