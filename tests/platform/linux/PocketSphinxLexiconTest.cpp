/*
 * Tests the reduced pronunciation dictionary built for the installed English model. It must keep
 * every dictionary line for words the language model knows and drop the rest, must be absent when
 * the model's files are missing, and must let a decoder produce the same words and times as the
 * full dictionary. The helpers pick dictionary lines by their first word, and they decode whole
 * recordings into "word@timestamp+duration" strings for comparison.
 */
#include "platform/speech/linux/PocketSphinxLexicon.h"

#include "RealSpeechSupport.h"
#include "platform/audio/linux/SndfileAudioFiles.h"
#include "platform/speech/linux/PocketSphinxDecoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using RealSpeech::testDataPath;

namespace {

PocketSphinxModel englishModel()
{
    // The English model under the default model root, which is expected to be installed where
    // these tests run.
    const auto model = PocketSphinxModel::forLocale("en-US", PocketSphinxModel::defaultModelRoot());
    EXPECT_TRUE(model && model->isInstalled());
    return *model;
}

QList<QByteArray> entriesOf(const QString& path, const QList<QByteArray>& words)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QList<QByteArray> found;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // The word is the text before the first space; a line with no space yields the whole line.
        // Matches are kept trimmed, so line endings do not affect the comparison.
        const QByteArray word = line.left(line.indexOf(' '));
        if (words.contains(word))
            found.append(line.trimmed());
    }
    return found;
}

QStringList wordsAndTimes(PocketSphinxDecoder& decoder, const QString& path)
{
    auto reader = SndfileAudioFiles().openFile(path);
    const AudioPCMBuffer all = reader->read(reader->length());
    std::vector<int16_t> samples;
    for (float value : all.samples())
        samples.push_back(int16_t(std::lrint(value * 32767.0f)));
    EXPECT_TRUE(decoder.decodeWhole(samples));
    QStringList words;
    for (const auto& word : decoder.words())
        words << QString("%1@%2+%3").arg(word.text).arg(word.timestamp).arg(word.duration);
    return words;
}

} // namespace

// Every pronunciation of a word the language model knows stays, as the
// dictionary gives it; a word it does not know ("akimbo") is left out.
TEST(PocketSphinxLexiconTest, KeepsEveryEntryOfTheLanguageModelsWordsOnly)
{
    const PocketSphinxModel model = englishModel();
    const auto lexicon = PocketSphinxLexicon::forModel(model);
    ASSERT_TRUE(lexicon);
    // read, its variant read(2) and forward are known to the language model, and akimbo is not.
    // The size check confirms that all four appear in the full dictionary.
    const QList<QByteArray> words { "read", "read(2)", "forward", "akimbo" };
    const QList<QByteArray> whole = entriesOf(model.dictionaryPath(), words);
    ASSERT_EQ(whole.size(), 4);
    QList<QByteArray> known = whole;
    known.removeIf([](const QByteArray& line) { return line.startsWith("akimbo "); });
    ASSERT_EQ(known.size(), 3);
    // The lexicon's lines for these words equal the full dictionary's, in the same order.
    EXPECT_EQ(entriesOf(lexicon->path(), words), known);
    EXPECT_GT(lexicon->entries(), 0);
}

TEST(PocketSphinxLexiconTest, NoneWithoutTheModelsFiles)
{
    QTemporaryDir empty;
    // A model is still made for a root without files; it is the lexicon that is refused.
    const auto model = PocketSphinxModel::forLocale("en-US", empty.path());
    ASSERT_TRUE(model);
    EXPECT_FALSE(PocketSphinxLexicon::forModel(*model));
}

// A decoder with the lexicon hears recordings exactly as one with the whole
// dictionary: same words, same times.
TEST(PocketSphinxLexiconTest, ADecoderWithTheLexiconDecodesAsWithTheWholeDictionary)
{
    const PocketSphinxModel model = englishModel();
    const auto lexicon = PocketSphinxLexicon::forModel(model);
    ASSERT_TRUE(lexicon);
    auto whole = PocketSphinxDecoder::create(model);
    // Two decoders: one with the full dictionary and one given the lexicon's path.
    auto cut = PocketSphinxDecoder::create(model, lexicon->path());
    ASSERT_TRUE(whole && cut);
    for (const char* name : { "librivox/sense_and_sensibility_01_austen_64kb-0880.wav",
             "librivox/sense_and_sensibility_01_austen_64kb-0920.wav", "cards/005.wav" }) {
        SCOPED_TRACE(name);
        const QStringList expected = wordsAndTimes(*whole, testDataPath(name));
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(wordsAndTimes(*cut, testDataPath(name)), expected);
    }
}
