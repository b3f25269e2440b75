/*
 * Tests how the store keeps its library: the rules for saving dictionary entries, deleting
 * history, vocabulary and snippets, copying text, writing the library to disk, and exporting
 * history to a text file. Each test starts from a fresh store built in SetUp. It drives the store
 * through the fixture's dictation helper, fake clock, save panel and clipboard, then checks the
 * store's lists and its status and error messages. The dictionary rules run as one parameterised
 * test; each case gives an edit, the expected refusal text and the resulting order.
 */
#include "StoreFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

using namespace std::chrono_literals;

namespace {

// Builds an entry with a fresh random id, so two entries made from the same words still count as
// different entries when saving and deleting.
VocabularyEntry entry(const QString& phrase, const QString& replacement, const QStringList& aliases = {})
{
    return VocabularyEntry(QUuid::createUuid(), phrase, replacement, aliases);
}

// Reduces entries to their ids in order, so a failure first shows whether the right entries sit in
// the right places before the full comparison checks their contents.
QList<QUuid> ids(const QList<VocabularyEntry>& entries)
{
    QList<QUuid> result;
    for (const VocabularyEntry& each : entries)
        result << each.id;
    return result;
}

// Returns the whole file, or an empty array when it cannot be opened, so a missing file reads the
// same as an empty one; tests that must tell them apart also check QFile::exists.
QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class AppStoreLibraryTest : public StoreFixture {
protected:
    // Every test in this suite starts with a store already built.
    void SetUp() override { makeStore(); }
};

// Dictionary entries.

struct VocabularyCase {
    // Becomes the test's name suffix through the instantiation's name generator, and is also what
    // PrintTo shows.
    const char* name;
    // The entry saved, given the two stored ones (phrase "me ra" -> "Mira" with
    // alias "meera", and "tovaly" -> "Tovaly").
    std::function<VocabularyEntry(const QList<VocabularyEntry>& stored)> edit;
    // The text saveVocabulary is expected to return; nullopt means the save is accepted.
    std::optional<QString> answer;
    // The dictionary afterwards: the stored entries' indices, -1 for the new one.
    QList<int> order;

    // Lets gtest print a failing case by its name instead of its raw bytes.
    friend void PrintTo(const VocabularyCase& c, std::ostream* out) { *out << c.name; }
};

class AppStoreVocabularyTest : public AppStoreLibraryTest, public ::testing::WithParamInterface<VocabularyCase> { };

TEST_P(AppStoreVocabularyTest, SavesOrAnswersWhyNot)
{
    // The cases' edits collide with these two: the alias "meera" and the phrase "tovaly" are
    // spoken forms already taken, and "Mira" is a preferred name already taken.
    const QList<VocabularyEntry> stored { entry(QStringLiteral("me ra"), QStringLiteral("Mira"),
                                              { QStringLiteral("meera") }),
        entry(QStringLiteral("tovaly"), QStringLiteral("Tovaly")) };
    for (const VocabularyEntry& each : stored)
        ASSERT_EQ(store().saveVocabulary(each), std::nullopt);
    // Captured after seeding, so the checks at the end only see what the edited save changed.
    const std::optional<QString> status = store().statusMessage();
    const std::optional<QString> error = store().errorMessage();

    const VocabularyEntry edited = GetParam().edit(stored);
    EXPECT_EQ(store().saveVocabulary(edited), GetParam().answer);

    QList<VocabularyEntry> expected;
    // Index -1 stands for the edited entry, whether it was appended or replaced stored entry 0;
    // for example, order {-1, 1} expects the edited copy of entry 0 first, then the untouched
    // second entry.
    for (int index : GetParam().order)
        expected << (index < 0 ? edited : stored.at(index));
    // Ids are compared before whole entries, so a wrong order shows up separately from wrong
    // contents.
    EXPECT_EQ(ids(store().vocabulary()), ids(expected));
    EXPECT_EQ(store().vocabulary(), expected);
    // The editor shows the answer; the banner is left alone.
    EXPECT_EQ(store().statusMessage(), status);
    EXPECT_EQ(store().errorMessage(), error);
}

// In the conflict-before-duplicate case, the phrase "tovaly" clashes with entry 1 and the
// replacement "Mira" with entry 0, and only the conflict is expected. With an empty replacement
// the phrase counts as the preferred name, so "Mira" alone duplicates entry 0.
INSTANTIATE_TEST_SUITE_P(Rules, AppStoreVocabularyTest,
    ::testing::Values(VocabularyCase { "ANewEntryIsAppended",
                          [](const auto&) { return entry(QStringLiteral("kay"), QStringLiteral("Kai")); }, std::nullopt,
                          { 0, 1, -1 } },
        VocabularyCase { "AnEntryEditedInPlaceKeepsItsPosition",
            [](const auto& stored) {
                // Copying entry 0 keeps its id, so saving it is expected to replace that entry in
                // place rather than append a new one.
                VocabularyEntry changed = stored.at(0);
                changed.aliases << QStringLiteral("mirra");
                return changed;
            },
            std::nullopt, { -1, 1 } },
        VocabularyCase { "ASpokenFormOfAnotherEntryIsAConflictWhateverItsCase",
            [](const auto&) { return entry(QStringLiteral("Meera"), QStringLiteral("Meera K")); },
            QStringLiteral("“Meera” already belongs to another name. Edit that entry or choose another variant."),
            { 0, 1 } },
        VocabularyCase { "TheConflictIsReportedBeforeTheDuplicate",
            [](const auto&) { return entry(QStringLiteral("tovaly"), QStringLiteral("Mira")); },
            QStringLiteral("“tovaly” already belongs to another name. Edit that entry or choose another variant."),
            { 0, 1 } },
        VocabularyCase { "AnExistingPreferredNameIsADuplicate",
            [](const auto&) { return entry(QStringLiteral("mirror"), QStringLiteral("Mira")); },
            QStringLiteral("This preferred name already exists. Edit its entry to add more variants."), { 0, 1 } },
        VocabularyCase { "APreferredNameDifferingInCaseIsNoDuplicate",
            [](const auto&) { return entry(QStringLiteral("mirror"), QStringLiteral("mira")); }, std::nullopt,
            { 0, 1, -1 } },
        VocabularyCase { "WithoutAReplacementThePhraseIsThePreferredName",
            [](const auto&) { return entry(QStringLiteral("Mira"), QString()); },
            QStringLiteral("This preferred name already exists. Edit its entry to add more variants."), { 0, 1 } }),
    [](const auto& info) { return std::string(info.param.name); });

// Deleting and copying.

TEST_F(AppStoreLibraryTest, DeletionsRemoveEveryItemWithTheIdAndSayNothing)
{
    dictateWithButton(QStringLiteral("first"));
    dictateWithButton(QStringLiteral("second"));
    dictateWithButton(QStringLiteral("third"));
    ASSERT_EQ(store().history().size(), 3);
    // A copy taken now, so records can still be passed to the store after it has deleted them.
    const QList<TranscriptRecord> history = store().history();
    // Clears the status left by dictation, so the final checks show that the deletions themselves
    // set no message.
    store().setStatusMessage(std::nullopt);

    store().deleteTranscript(history.at(1));
    EXPECT_EQ(store().history(), (QList<TranscriptRecord> { history.at(0), history.at(2) }));
    // Deleting a record that is already gone changes nothing, and two records remain.
    store().deleteTranscript(history.at(1));
    EXPECT_EQ(store().history().size(), 2);
    store().clearHistory();
    EXPECT_TRUE(store().history().isEmpty());
    // Clearing history is also expected to reset the word total to zero.
    EXPECT_EQ(store().totalWords(), 0);

    const VocabularyEntry kept = entry(QStringLiteral("a"), QStringLiteral("A"));
    const VocabularyEntry gone = entry(QStringLiteral("b"), QStringLiteral("B"));
    store().saveVocabulary(kept);
    store().saveVocabulary(gone);
    store().deleteVocabulary(gone);
    EXPECT_EQ(store().vocabulary(), QList<VocabularyEntry> { kept });

    const Snippet twin(QStringLiteral("x"), QStringLiteral("one"));
    const Snippet other(QStringLiteral("y"), QStringLiteral("two"));
    // The third snippet reuses twin's id with other text, so deleting twin must remove both items
    // with that id and leave only other.
    store().setSnippets({ twin, other, Snippet(twin.id, QStringLiteral("x again"), QStringLiteral("three")) });
    store().deleteSnippet(twin);
    EXPECT_EQ(store().snippets(), QList<Snippet> { other });

    EXPECT_EQ(store().statusMessage(), std::nullopt);
    EXPECT_EQ(store().errorMessage(), std::nullopt);
}

TEST_F(AppStoreLibraryTest, DeletingAllHistoryEndsTheOutcomeStatusButNotAFailure)
{
    dictateWithButton(QStringLiteral("first"));
    store().setStatusMessage(QStringLiteral("No speech detected. Try again when you’re ready."));
    // Clearing history should drop the status but keep this failure.
    store().setErrorMessage(QStringLiteral("Could not save the library: full"));
    store().clearHistory();
    EXPECT_EQ(store().statusMessage(), std::nullopt);
    EXPECT_EQ(store().errorMessage(), QStringLiteral("Could not save the library: full"));
}

TEST_F(AppStoreLibraryTest, CopyPutsTheTextOnTheClipboardEvenWhenEmpty)
{
    store().copyTranscript(QStringLiteral("some text"));
    EXPECT_EQ(desktop.clipboard.text, QStringLiteral("some text"));
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Copied to clipboard."));

    // The status is reset, so the empty copy must set it again on its own.
    store().setStatusMessage(std::nullopt);
    // Empty text is still put on the clipboard rather than skipped.
    store().copyTranscript(QString());
    EXPECT_EQ(desktop.clipboard.text, QString());
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Copied to clipboard."));
}

// Saving.

TEST_F(AppStoreLibraryTest, ASaveFailureIsShownUntilASaveSucceeds)
{
    // A file where the library's folder should be.
    QFile blocker(QFileInfo(libraryPath()).path());
    // A plain file at the library folder's path makes every write of the library fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    store().setScratchpad(QStringLiteral("kept in memory"));
    // Moves the fake clock 250 ms so the save prompted by the change can run.
    desktop.clock.advance(250ms);
    ASSERT_TRUE(store().errorMessage());
    EXPECT_TRUE(store().errorMessage()->startsWith(QStringLiteral("Could not save the library: ")));
    // The message must carry a reason after the prefix, not the prefix alone.
    EXPECT_GT(store().errorMessage()->size(), QStringLiteral("Could not save the library: ").size());
    // A failed save leaves the value in memory untouched.
    EXPECT_EQ(store().scratchpad(), QStringLiteral("kept in memory"));

    // Each later change tries again.
    store().setScratchpad(QStringLiteral("still failing"));
    desktop.clock.advance(250ms);
    EXPECT_TRUE(store().errorMessage()->startsWith(QStringLiteral("Could not save the library: ")));

    // With the blocker gone, an explicit save succeeds, clears the error and writes the latest
    // value; a separate repository reads the file back to confirm it.
    ASSERT_TRUE(QFile::remove(blocker.fileName()));
    store().save();
    EXPECT_EQ(store().errorMessage(), std::nullopt);
    EXPECT_EQ(LocalRepository(QUrl::fromLocalFile(libraryPath())).load().scratchpad, QStringLiteral("still failing"));

    // A success leaves every other error alone.
    store().setErrorMessage(QStringLiteral("Export failed: disk full"));
    // A successful save clears only its own kind of error; another error stays.
    store().save();
    EXPECT_EQ(store().errorMessage(), QStringLiteral("Export failed: disk full"));
}

// Export.

TEST_F(AppStoreLibraryTest, TheExportHoldsEveryRecordNewestFirstBetweenSeparators)
{
    dictateWithButton(QStringLiteral("older text"));
    // The records are 61 s apart, so their times differ by at least one minute.
    desktop.clock.advance(61s);
    dictateWithButton(QStringLiteral("newer text"));
    ASSERT_EQ(store().history().size(), 2);
    const QString path = m_temp.filePath(QStringLiteral("export.txt"));
    // The fake panel will answer the export with this path.
    savePanel.setAnswer(path);

    store().exportHistory();
    // Lets the export finish before anything is checked.
    ManualClock::settle();

    EXPECT_EQ(savePanel.proposedFileNames(), QStringList { QStringLiteral("Tovaly History.txt") });
    EXPECT_EQ(store().statusMessage(), QStringLiteral("History exported."));
    const QString text = QString::fromUtf8(fileContent(path));
    // Records are joined by a blank line, "---" and another blank line, so two records give
    // exactly two parts and no trailing separator.
    const QStringList parts = text.split(QStringLiteral("\n\n---\n\n"));
    ASSERT_EQ(parts.size(), 2);
    const QList<TranscriptRecord>& history = store().history();
    for (int i = 0; i < 2; ++i) {
        const QStringList lines = parts.at(i).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2);
        // A date line holds the year and a time of the record, then its text.
        const QDateTime local = history.at(i).createdAt.toLocalTime();
        EXPECT_TRUE(lines.at(0).contains(QString::number(local.date().year()))) << lines.at(0).toStdString();
        EXPECT_TRUE(lines.at(0).contains(QString::number(local.time().minute()).rightJustified(2, QLatin1Char('0'))))
            << lines.at(0).toStdString();
        EXPECT_EQ(lines.at(1), history.at(i).text);
    }
    // History index 0 is the newer record, and its stored text is the cleaned form: "newer text"
    // is kept as "Newer text.".
    EXPECT_EQ(parts.at(0).section(QLatin1Char('\n'), 1), QStringLiteral("Newer text."));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Older text.")));
}

TEST_F(AppStoreLibraryTest, TheExportDateIsTheLocalesAbbreviatedDateAndShortTime)
{
    // Saves TZ so it can be restored afterwards; isNull tells an unset variable from an empty one.
    // UTC and US English make 21:26:53 UTC print as 9:26 PM on Mar 14, 2025.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "UTC");
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    const QString text = AppStore::historyExportText(
        { TranscriptRecord(QDateTime(QDate(2025, 3, 14), QTime(21, 26, 53), Qt::UTC), QStringLiteral("é ✓ text"), 1) });
    QLocale::setDefault(QLocale::system());
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);

    // The optional comma, the optional "at " and either kind of space before PM accept the ways
    // different locale data formats this date; the short time leaves out the seconds.
    static const QRegularExpression expected(QStringLiteral("^Mar 14, 2025,? (at )?9:26[\\s\\x{202F}]?PM\\né ✓ text$"));
    EXPECT_TRUE(expected.match(text).hasMatch()) << text.toStdString();
}

TEST_F(AppStoreLibraryTest, AnEmptyHistoryExportsAnEmptyFileOverAnOldOne)
{
    const QString path = m_temp.filePath(QStringLiteral("export.txt"));
    // An old file at the target shows that the export replaces its content rather than leaving it
    // in place.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();
    savePanel.setAnswer(path);

    store().exportHistory();
    ManualClock::settle();

    EXPECT_TRUE(QFile::exists(path));
    // An empty history writes zero bytes.
    EXPECT_EQ(fileContent(path), QByteArray());
    EXPECT_EQ(store().statusMessage(), QStringLiteral("History exported."));
}

TEST_F(AppStoreLibraryTest, ACancelledExportWritesAndSaysNothing)
{
    // nullopt stands for the user cancelling the panel.
    savePanel.setAnswer(std::nullopt);
    store().exportHistory();
    ManualClock::settle();
    // The panel was still shown once, even though the user cancelled.
    EXPECT_EQ(savePanel.proposedFileNames().size(), 1);
    EXPECT_EQ(store().statusMessage(), std::nullopt);
    EXPECT_EQ(store().errorMessage(), std::nullopt);
}

TEST_F(AppStoreLibraryTest, AFailedExportIsAnErrorAndLeavesTheTargetAlone)
{
    // The target is a folder: it cannot be replaced by a file.
    const QString path = m_temp.filePath(QStringLiteral("export.txt"));
    // A folder with something inside sits at the target path, so the export has to fail without
    // removing it.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    savePanel.setAnswer(path);

    store().exportHistory();
    ManualClock::settle();

    ASSERT_TRUE(store().errorMessage());
    EXPECT_TRUE(store().errorMessage()->startsWith(QStringLiteral("Export failed: ")))
        << store().errorMessage()->toStdString();
    EXPECT_GT(store().errorMessage()->size(), QStringLiteral("Export failed: ").size());
    // The folder and its contents survive the failed export.
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inside")).isDir());
    EXPECT_EQ(store().statusMessage(), std::nullopt);
}
