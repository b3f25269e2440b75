/*
 * Checks JsonWriter on three things: string escaping, the pretty-printed layout of nested
 * containers, and refusing numbers that JSON cannot hold. finish ends every document with a
 * newline. The layout is read back with QJsonDocument to confirm that it parses and keeps the
 * numbers exact.
 */
#include "core/JsonWriter.h"

#include "core/EncodingError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(JsonWriterTest, StringsAreUtf8WithSlashesAndControlCharactersEscaped)
{
    struct Case {
        QString text;
        QByteArray written;
    };
    const Case cases[] = {
        { u"plain"_s, R"("plain")" },
        { u"a/b\\c\"d"_s, R"("a\/b\\c\"d")" },
        { u"\b\f\n\r\t\u0001\u001F\u007F"_s, "\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7F\"" },
        { u"caf\u00E9 \u20AC \U0001F600 \u2028"_s, "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xE2\x80\xA8\"" },
        { QString(QChar(0xD800)) + u"x"_s, "\"\xEF\xBF\xBDx\"" }, // a lone surrogate
        { QString(QChar(0)), R"("\u0000")" },
    };
    for (const Case& c : cases) {
        JsonWriter writer;
        writer.string(c.text);
        // finish appends a newline after the document, so every expected value gets one.
        EXPECT_EQ(writer.finish(), c.written + '\n') << c.text.toStdString();
    }
}

TEST(JsonWriterTest, NestedContainersArePrettyPrintedAndReadBack)
{
    JsonWriter writer;
    writer.beginObject();
    writer.key(QLatin1String("a"));
    writer.beginArray();
    writer.beginObject();
    writer.endObject();
    writer.beginArray();
    writer.endArray();
    writer.number(0.1);
    // 1e300 comes out in exponent form with an explicit sign. The integer below is 2 to the 53
    // plus 1, negated, which a double cannot hold exactly.
    writer.number(1e300);
    writer.integer(-9007199254740993);
    writer.boolean(false);
    writer.endArray();
    writer.key(QLatin1String("b"));
    writer.string(u"x"_s);
    writer.endObject();
    const QByteArray written = writer.finish();
    EXPECT_EQ(written.toStdString(), R"({
  "a" : [
    {},
    [],
    0.1,
    1e+300,
    -9007199254740993,
    false
  ],
  "b" : "x"
}
)");
    const QJsonObject read = QJsonDocument::fromJson(written).object();
    EXPECT_EQ(read.value("a"_L1)[2].toDouble(), 0.1);
    // Reading it back as an integer keeps the last digit, so integer() writes exact digits rather
    // than a rounded double.
    EXPECT_EQ(read.value("a"_L1)[4].toInteger(), -9007199254740993);

    JsonWriter failing;
    // NaN and the infinities have no JSON form, so number throws EncodingError instead of writing
    // them.
    EXPECT_THROW(failing.number(std::nan("")), EncodingError);
    EXPECT_THROW(failing.number(-INFINITY), EncodingError);
}
