/*
 * Gives a document's raw text with paragraph separators turned into line feeds.
 */
#include "views/TovDocumentText.h"

#include <QTextDocument>

QString TovDocumentText::of(const QTextDocument& document)
{
    return document.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}
