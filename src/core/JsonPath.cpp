/*
 * Rebuilds the whole path on each call by recursing to the root: keys join with dots, indices go
 * in brackets, and a key under an empty root gets no leading dot.
 */
#include "JsonPath.h"

QString JsonPath::toString() const
{
    QString parent = m_parent ? m_parent->toString() : QString();
    if (m_index >= 0)
        return parent + u'[' + QString::number(m_index) + u']';
    if (parent.isEmpty())
        return QString(m_key);
    return parent + u'.' + m_key;
}
