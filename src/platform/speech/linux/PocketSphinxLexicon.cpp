/*
 * Builds a cut-down pronunciation dictionary: languageModelWords() collects every word of the
 * model's language model, forModel() keeps only the dictionary lines whose base word (baseWord())
 * is among them, and writeAll() puts those lines into an anonymous in-memory file. The object owns
 * that file's descriptor and closes it when destroyed, so the path it gives can only be opened
 * while it lives.
 */
#include "platform/speech/linux/PocketSphinxLexicon.h"

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <cerrno>
#include <mutex>
#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The words of a language model; empty when it cannot be read.
QSet<QByteArray> languageModelWords(const QString& path)
{
    QSet<QByteArray> words;
    // The library logs a great deal to stderr by default; Tovaly logs nothing.
    static std::once_flag silenced;
    std::call_once(silenced, [] { err_set_logfp(nullptr); });
    logmath_t* logMath = logmath_init(1.0001, 0, 0);
    if (!logMath)
        return words;
    if (ngram_model_t* model = ngram_model_read(nullptr, QFile::encodeName(path).constData(), NGRAM_AUTO, logMath)) {
        const int32 unknown = ngram_unknown_wid(model);
        // The first count is of unigrams, so the ids 0 to count-1 cover each word of the model.
        const int32 count = int32(ngram_model_get_counts(model)[0]);
        words.reserve(count);
        for (int32 id = 0; id < count; ++id) {
            // The unknown-word entry is not a word of the model, so it is left out.
            if (id == unknown)
                continue;
            if (const char* word = ngram_word(model, id))
                words.insert(QByteArray(word));
        }
        ngram_model_free(model);
    }
    logmath_free(logMath);
    return words;
}

// "read(2)" -> "read", as the decoder looks a dictionary entry up in the
// language model.
QByteArrayView baseWord(QByteArrayView word)
{
    const qsizetype open = word.lastIndexOf('(');
    // `open > 0` keeps a word that begins with '(' whole; "read(2)" has '(' at 4 and gives "read".
    if (open > 0 && word.endsWith(')'))
        return word.first(open);
    return word;
}

bool writeAll(int descriptor, const QByteArray& data)
{
    // write() may take less than asked, so it goes on from where it stopped; an interrupted call
    // is retried, and zero or any other error fails.
    for (qsizetype written = 0; written < data.size();) {
        const ssize_t n = ::write(descriptor, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

} // namespace

std::unique_ptr<PocketSphinxLexicon> PocketSphinxLexicon::forModel(const PocketSphinxModel& model)
{
    const QSet<QByteArray> words = languageModelWords(model.languageModelPath());
    if (words.isEmpty())
        return nullptr;
    QFile dictionary(model.dictionaryPath());
    if (!dictionary.open(QIODevice::ReadOnly))
        return nullptr;
    QByteArray kept;
    int entries = 0;
    while (!dictionary.atEnd()) {
        const QByteArray line = dictionary.readLine();
        const QByteArray trimmed = line.trimmed();
        qsizetype end = 0;
        // The headword ends at the first space or tab: "read(2)  R EH D" gives "read(2)", looked
        // up as "read".
        while (end < trimmed.size() && trimmed[end] != ' ' && trimmed[end] != '\t')
            ++end;
        if (end == 0 || !words.contains(baseWord(QByteArrayView(trimmed).first(end)).toByteArray()))
            continue;
        kept += line;
        // A last line without a newline gets one, so the entries in the file stay one per line.
        if (!line.endsWith('\n'))
            kept += '\n';
        ++entries;
    }
    if (entries == 0)
        return nullptr;
    // MFD_CLOEXEC keeps the descriptor from passing to programs started with exec.
    const int descriptor = memfd_create("tovaly-dictionary", MFD_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    if (!writeAll(descriptor, kept)) {
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<PocketSphinxLexicon>(new PocketSphinxLexicon(descriptor, entries));
}

PocketSphinxLexicon::~PocketSphinxLexicon()
{
    ::close(m_descriptor);
}

QString PocketSphinxLexicon::path() const
{
    return QStringLiteral("/proc/self/fd/%1").arg(m_descriptor);
}
