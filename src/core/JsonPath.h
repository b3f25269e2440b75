#pragma once

#include <QLatin1String>
#include <QString>

// Where a value sits in a JSON document ("history[2].duration"), for error
// messages. Paths are built as the reader descends, without allocating; a
// path refers to its parent, so it lives only as long as the parent does.
class JsonPath {
public:
    // The document itself (an empty path) or a root with a name.
    explicit JsonPath(QLatin1String name = {})
        : m_key(name)
    {
    }

    JsonPath key(QLatin1String key) const { return JsonPath(this, key, -1); }
    JsonPath index(qsizetype index) const { return JsonPath(this, {}, index); }

    QString toString() const;

private:
    JsonPath(const JsonPath* parent, QLatin1String key, qsizetype index)
        : m_parent(parent)
        , m_key(key)
        , m_index(index)
    {
    }

    const JsonPath* m_parent = nullptr;
    QLatin1String m_key;
    qsizetype m_index = -1;
};
