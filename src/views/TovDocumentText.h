#pragma once

#include <QString>

class QTextDocument;

// The text of an editor's document exactly as typed: unlike
// QTextDocument::toPlainText() it keeps no-break spaces; paragraphs are
// joined with line feeds.
namespace TovDocumentText {

QString of(const QTextDocument& document);

} // namespace TovDocumentText
