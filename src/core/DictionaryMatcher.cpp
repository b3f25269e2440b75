#include "DictionaryMatcher.h"

#include "UnicodeText.h"
#include "VocabularyEntry.h"

#include <QHash>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <vector>

namespace {

using UnicodeText::CodePoint;
using UnicodeText::codePointAt;

// What the whole-word guard looks at on either side of a match.
bool isWordCharacter(char32_t c)
{
    return c == U'_' || (U_GET_GC_MASK(UChar32(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// Full Unicode case folding without a locale, code point by code point: what a
// case-insensitive literal match compares ("STRASSE" matches "straße").
QString caseFolded(QStringView text)
{
    icu::UnicodeString folded(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    return QString(reinterpret_cast<const QChar*>(folded.getBuffer()), folded.length());
}

// FNV-1a over the UTF-16 units of an index key, counting them.
struct KeyHash {
    quint64 value = 0xcbf29ce484222325ULL;
    qsizetype length = 0;

    void add(char16_t unit)
    {
        value = (value ^ unit) * 0x100000001b3ULL;
        ++length;
    }
};

// The index key of a text, made code point by code point: each code point
// decomposed, case-folded and decomposed again (the canonical caseless form
// that equal-ignoring-case compares), less its combining marks. Without the
// marks the key does not depend on the order canonical reordering gives them,
// so texts that are equal ignoring case, and texts whose case foldings are
// equal, have equal keys. The key only narrows the search: whatever it finds
// is checked with the exact comparison.
class IndexKeys {
public:
    template <typename Sink> void forEachUnit(char32_t c, Sink&& sink)
    {
        if (c < 0x80) {
            sink(char16_t(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c));
            return;
        }
        auto found = pieces.constFind(c);
        if (found == pieces.cend())
            found = pieces.insert(c, piece(c));
        for (QChar unit : *found)
            sink(unit.unicode());
    }

    KeyHash hash(QStringView text)
    {
        KeyHash hash;
        for (qsizetype i = 0; i < text.size();) {
            const CodePoint c = codePointAt(text, i);
            forEachUnit(c.value, [&](char16_t unit) { hash.add(unit); });
            i += c.length;
        }
        return hash;
    }

private:
    static QString piece(char32_t c)
    {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        if (U_FAILURE(status))
            return QString::fromUcs4(&c, 1);
        icu::UnicodeString canonical = nfd->normalize(icu::UnicodeString(UChar32(c)), status);
        canonical.foldCase(U_FOLD_CASE_DEFAULT);
        canonical = nfd->normalize(canonical, status);
        if (U_FAILURE(status))
            return QString::fromUcs4(&c, 1);
        QString result;
        for (int32_t i = 0; i < canonical.length(); i = canonical.moveIndex32(i, 1)) {
            const UChar32 unit = canonical.char32At(i);
            if (u_getCombiningClass(unit) == 0) {
                const char32_t value = char32_t(unit);
                result.append(QString::fromUcs4(&value, 1));
            }
        }
        return result;
    }

    QHash<char32_t, QString> pieces;
};

// A run of whole code points of the text, [begin, end) in code point indices.
struct Run {
    qsizetype begin;
    qsizetype end;
};

// One phrase of an entry that may match somewhere: a pair of the replacement
// list, with what deciding between pairs needs, computed when first needed.
struct Pair {
    Pair(qsizetype entry, qsizetype phraseIndex, const QString& phrase, const QString& preferredText)
        : entry(entry)
        , phraseIndex(phraseIndex)
        , phrase(phrase)
        , preferredText(preferredText)
    {
    }

    qsizetype entry;
    qsizetype phraseIndex;
    QString phrase;
    QString preferredText;
    qsizetype characters = -1;
    QString folded;
    QString foldKey;
};

class Search {
public:
    Search(const QString& text, const QList<VocabularyEntry>& vocabulary)
        : text(text)
        , vocabulary(vocabulary)
    {
    }

    QList<DictionaryMatcher::Replacement> run()
    {
        collectStoredForms();
        if (forms.empty())
            return {};
        indexText();
        indexRuns();
        collectPairs();
        findMatchesAtEachStart();
        return chooseMatches();
    }

private:
    // A spoken form as stored, trimmed. An entry's matching phrases are its
    // trimmed forms less the blank ones and repeats, so an entry none of whose
    // forms has its key among the text's runs cannot match or be chosen.
    struct StoredForm {
        quint64 hash;
        qsizetype entry;
    };

    void addStoredForm(const QString& form, qsizetype entry)
    {
        const QString trimmed = UnicodeText::trimmed(form);
        if (trimmed.isEmpty())
            return;
        const KeyHash hash = keys.hash(trimmed);
        forms.push_back({ hash.value, entry });
        if (hash.length >= qsizetype(keyLengths.size()))
            keyLengths.resize(hash.length + 1);
        keyLengths[hash.length] = true;
        // Case folding turns one code point into three at the most, so a run
        // that folds like this form has at most three times its code points
        // (counted here, generously, in UTF-16 units).
        maxRunCodePoints = std::max(maxRunCodePoints, 3 * trimmed.size());
    }

    void collectStoredForms()
    {
        for (qsizetype i = 0; i < vocabulary.size(); ++i) {
            const VocabularyEntry& entry = vocabulary[i];
            addStoredForm(entry.phrase, i);
            for (const QString& alias : entry.aliases)
                addStoredForm(alias, i);
        }
    }

    void indexText()
    {
        for (qsizetype i = 0; i < text.size();) {
            const CodePoint c = codePointAt(text, i);
            offsets.push_back(i);
            keyOffsets.push_back(key.size());
            wordCharacter.push_back(isWordCharacter(c.value));
            keys.forEachUnit(c.value, [&](char16_t unit) { key.append(QChar(unit)); });
            i += c.length;
        }
        offsets.push_back(text.size());
        keyOffsets.push_back(key.size());
    }

    qsizetype codePointCount() const { return qsizetype(offsets.size()) - 1; }

    // Every run that the guard allows a match to cover and whose key is as
    // long as some form's key, by the hash of its key.
    void indexRuns()
    {
        const qsizetype count = codePointCount();
        const qsizetype longestKey = qsizetype(keyLengths.size()) - 1;
        for (qsizetype begin = 0; begin < count; ++begin) {
            if (begin > 0 && wordCharacter[begin - 1])
                continue;
            KeyHash hash;
            for (qsizetype end = begin + 1; end <= count && end - begin <= maxRunCodePoints; ++end) {
                for (qsizetype k = keyOffsets[end - 1]; k < keyOffsets[end]; ++k)
                    hash.add(key[k].unicode());
                if (hash.length > longestKey)
                    break;
                if ((end == count || !wordCharacter[end]) && keyLengths[hash.length])
                    runs[hash.value].append({ begin, end });
            }
        }
    }

    // The pairs of the replacement list whose phrase has its key among the
    // runs, grouped by that key's hash.
    void collectPairs()
    {
        std::vector<bool> mayMatch(vocabulary.size());
        for (const StoredForm& form : forms) {
            if (runs.contains(form.hash))
                mayMatch[form.entry] = true;
        }
        for (qsizetype i = 0; i < vocabulary.size(); ++i) {
            if (!mayMatch[i])
                continue;
            const VocabularyEntry& entry = vocabulary[i];
            const QStringList phrases = entry.matchingPhrases();
            const QString preferredText = entry.preferredText();
            for (qsizetype j = 0; j < phrases.size(); ++j) {
                const quint64 hash = keys.hash(phrases[j]).value;
                if (!runs.contains(hash))
                    continue;
                pairsByHash[hash].append(qsizetype(pairs.size()));
                pairs.emplace_back(i, j, phrases[j], preferredText);
            }
        }
    }

    qsizetype characters(qsizetype pair)
    {
        Pair& p = pairs[pair];
        if (p.characters < 0)
            p.characters = UnicodeText::characterCount(p.phrase);
        return p.characters;
    }

    // The order of the replacement list: the phrase with more characters
    // first, then the earlier entry, then the entry's earlier phrase.
    bool comesBefore(qsizetype a, qsizetype b)
    {
        const qsizetype charactersA = characters(a);
        const qsizetype charactersB = characters(b);
        if (charactersA != charactersB)
            return charactersA > charactersB;
        const Pair& pa = pairs[a];
        const Pair& pb = pairs[b];
        return pa.entry != pb.entry ? pa.entry < pb.entry : pa.phraseIndex < pb.phraseIndex;
    }

    const QString& folded(qsizetype pair)
    {
        Pair& p = pairs[pair];
        if (p.folded.isNull())
            p.folded = caseFolded(p.phrase);
        return p.folded;
    }

    const QString& foldKey(qsizetype pair)
    {
        Pair& p = pairs[pair];
        if (p.foldKey.isNull())
            p.foldKey = UnicodeText::caseFoldKey(p.phrase);
        return p.foldKey;
    }

    QStringView textOf(Run run) const
    {
        return QStringView(text).sliced(offsets[run.begin], offsets[run.end] - offsets[run.begin]);
    }

    // At every start, the first pair in order that matches there, and the run
    // it covers.
    void findMatchesAtEachStart()
    {
        best.assign(codePointCount(), Best {});
        for (auto group = pairsByHash.cbegin(); group != pairsByHash.cend(); ++group) {
            for (const Run& run : runs.value(group.key())) {
                const QString runFolded = caseFolded(textOf(run));
                Best& atStart = best[run.begin];
                for (qsizetype pair : group.value()) {
                    if (folded(pair) != runFolded)
                        continue;
                    if (atStart.pair < 0 || comesBefore(pair, atStart.pair))
                        atStart = { pair, run.end, group.key() };
                }
            }
        }
    }

    // Left to right, without overlaps; each match gets the preferred text of
    // the first pair in order that is equal ignoring case to the matched text.
    QList<DictionaryMatcher::Replacement> chooseMatches()
    {
        QList<DictionaryMatcher::Replacement> result;
        qsizetype next = 0;
        for (qsizetype begin = 0; begin < codePointCount(); ++begin) {
            const Best& match = best[begin];
            if (begin < next || match.pair < 0)
                continue;
            next = match.end;
            const Run run { begin, match.end };
            const QString matchedKey = UnicodeText::caseFoldKey(textOf(run).toString());
            qsizetype chosen = -1;
            for (qsizetype pair : pairsByHash.value(match.hash)) {
                if (foldKey(pair) == matchedKey && (chosen < 0 || comesBefore(pair, chosen)))
                    chosen = pair;
            }
            if (chosen >= 0)
                result.append({ offsets[begin], offsets[match.end] - offsets[begin], pairs[chosen].preferredText });
        }
        return result;
    }

    struct Best {
        qsizetype pair = -1;
        qsizetype end = 0;
        quint64 hash = 0;
    };

    const QString& text;
    const QList<VocabularyEntry>& vocabulary;
    IndexKeys keys;

    std::vector<StoredForm> forms;
    std::vector<bool> keyLengths; // which key lengths the forms have
    qsizetype maxRunCodePoints = 0;

    std::vector<qsizetype> offsets; // UTF-16 offset of each code point, then the text's length
    std::vector<qsizetype> keyOffsets; // offset in `key` of each code point's key, then the key's length
    std::vector<bool> wordCharacter; // for each code point
    QString key;

    QHash<quint64, QList<Run>> runs;
    std::vector<Pair> pairs;
    QHash<quint64, QList<qsizetype>> pairsByHash;
    std::vector<Best> best; // for each code point where a match may start
};

} // namespace

QList<DictionaryMatcher::Replacement> DictionaryMatcher::replacements(
    const QString& text, const QList<VocabularyEntry>& vocabulary)
{
    if (text.isEmpty() || vocabulary.isEmpty())
        return {};
    return Search(text, vocabulary).run();
}
