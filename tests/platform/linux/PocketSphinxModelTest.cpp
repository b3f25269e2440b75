/*
 * Tests locale-to-model mapping and the decoder's word filtering. Every English spelling, whatever
 * its case, separator, script or region, maps to the single en-US model under the given root.
 * Other languages and malformed or path-like locales get no model. A model whose files are absent
 * reports that it is not installed and yields no decoder.
 */
#include "platform/speech/linux/PocketSphinxModel.h"

#include "platform/speech/linux/PocketSphinxDecoder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(PocketSphinxModelTest, EveryEnglishLocaleIsServedByTheEnglishModelAndNothingElse)
{
    const QString root = PocketSphinxModel::defaultModelRoot();
    // Case and separator do not matter: "EN-us" and "en_GB" both give en-US, and script and
    // variant subtags are accepted.
    for (const char* locale : { "en", "en-AU", "en_GB", "EN-us", "en-Latn-US", "en-US-POSIX" }) {
        const auto model = PocketSphinxModel::forLocale(locale, root);
        ASSERT_TRUE(model) << locale;
        EXPECT_EQ(model->locale(), QString("en-US"));
        EXPECT_TRUE(model->isInstalled());
        EXPECT_TRUE(model->languageModelPath().startsWith(root));
    }
    // Rejected: other languages, the empty string, strings that only begin like English, a
    // trailing separator, path parts such as "..", a space, a newline and an over-long variant.
    for (const char* locale : { "fr-FR", "de", "", "e", "english", "en-", "../en", "en/../../etc", "en-US/..", "en US",
             "en-AU\n", "enx-US-verylongvariant" }) {
        EXPECT_FALSE(PocketSphinxModel::forLocale(locale, root)) << locale;
    }
}

TEST(PocketSphinxModelTest, AModelWithoutItsFilesIsNotInstalled)
{
    QTemporaryDir empty;
    const auto model = PocketSphinxModel::forLocale("en-AU", empty.path());
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->isInstalled());
    EXPECT_EQ(PocketSphinxDecoder::create(*model), nullptr);
}

TEST(PocketSphinxDecoderTest, FillersAndSilencesAreNotWordsAndPronunciationMarksGo)
{
    // Sentence markers, silence, bracketed noises, plus-marked fillers and the empty string are
    // not spoken words.
    for (const char* filler : { "<s>", "</s>", "<sil>", "[NOISE]", "[SPEECH]", "++GARBAGE++", "+BREATH+", "" })
        EXPECT_FALSE(PocketSphinxDecoder::isSpokenWord(filler)) << filler;
    for (const char* word : { "hello", "read(2)", "don't", "a" })
        EXPECT_TRUE(PocketSphinxDecoder::isSpokenWord(word)) << word;
    // Only a trailing parenthesised number is stripped: "and(12)" gives "and", while "(paren)" and
    // "odd(x)" stay whole.
    EXPECT_EQ(PocketSphinxDecoder::baseWord("read(2)"), QString("read"));
    EXPECT_EQ(PocketSphinxDecoder::baseWord("and(12)"), QString("and"));
    EXPECT_EQ(PocketSphinxDecoder::baseWord("(paren)"), QString("(paren)"));
    EXPECT_EQ(PocketSphinxDecoder::baseWord("odd(x)"), QString("odd(x)"));
    EXPECT_EQ(PocketSphinxDecoder::baseWord("plain"), QString("plain"));
}
