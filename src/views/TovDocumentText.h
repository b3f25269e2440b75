#pragma once

#include <QString>

class QTextDocument;

// The text of an editor's document exactly as typed: unlike
// QTextDocument::toPlainText() it keeps no-break spaces; paragraphs are
// joined with line feeds.
class TovDocumentText {
public:
    TovDocumentText() = delete;

    static QString of(const QTextDocument& document);
};
