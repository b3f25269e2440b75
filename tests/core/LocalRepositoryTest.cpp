/*
 * Exercises LocalRepository, which saves an AppSnapshot as a pretty-printed JSON library file and
 * loads it back. Tests pin the exact saved bytes, field round trips, the upgrade of a version 1
 * file, and which damaged documents, unsupported versions and unusual paths fail with which error,
 * leaving the file unchanged. Others cover owner-only permissions, saving through symbolic links,
 * removal of leftover auxiliary files, and saves killed mid-write leaving a loadable library. Each
 * fixture test works in its own temporary folder.
 */
#include "core/LocalRepository.h"

#include "LibraryFiles.h"
#include "core/DecodingError.h"
#include "core/EncodingError.h"
#include "core/FileSystemError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Fixed identifiers, so the expected documents can spell them out; they are written in lower case
// here and saved in upper case.
const QUuid recordId("{0f8fad5b-d9cb-469f-a165-70867728950e}");
const QUuid entryId("{7c9e6679-7425-40de-944b-e07fc1f90ae7}");
const QUuid snippetId("{16fd2706-8baf-433b-82eb-8c7fada847da}");

// A complete, valid version 2 document, written compactly and by hand.
// Each damaged variant below replaces one unique piece of it.
const char* validDocument = R"({"history": [{"createdAt": "2025-03-14T09:26:53Z", "duration": 2.5,
    "id": "0f8fad5b-d9cb-469f-a165-70867728950e", "text": "hello"}],
  "schemaVersion": 2, "scratchpad": "",
  "settings": {"autoPaste": false, "languageIdentifier": "en-AU", "removeFillers": true, "smartPunctuation": true},
  "snippets": [{"content": "Kind regards", "id": "16fd2706-8baf-433b-82eb-8c7fada847da", "trigger": "sign off"}],
  "vocabulary": [{"aliases": ["meera"], "id": "7c9e6679-7425-40de-944b-e07fc1f90ae7", "phrase": "me ra",
    "replacement": "Mira"}]})";

// Gives each test a fresh temporary folder. The library sits one level down, in a folder that does
// not exist until a save creates it.
class LocalRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temporary.isValid()); }

    QString folder() const { return temporary.path() + u"/Tovaly"_s; }
    QString path() const { return folder() + u"/library.json"_s; }
    // A new repository per call, so nothing is held between the loads and saves of one test.
    LocalRepository repository() const { return LocalRepository(QUrl::fromLocalFile(path())); }

    // Loads and expects the given error type; the file must not change.
    template <typename Error> Error loadFails()
    {
        // isFile is checked first so that readBytes is never pointed at a folder, a dangling link
        // or a FIFO, where opening would fail or block.
        const QByteArray before = QFileInfo(path()).isFile() ? readBytes(path()) : QByteArray();
        try {
            repository().load();
        } catch (const Error& error) {
            if (QFileInfo(path()).isFile()) {
                EXPECT_EQ(readBytes(path()), before);
            }
            return error;
        } catch (const TovalyError& other) {
            ADD_FAILURE() << "another error: " << other.what();
            // Another error type is reported with its message and rethrown, so it is not mistaken
            // for the expected one.
            throw;
        }
        ADD_FAILURE() << "the load succeeded";
        // There is no error to return, so throwing stops the test instead of handing back a
        // made-up value.
        throw std::logic_error("the load succeeded");
    }

    QTemporaryDir temporary;
};

// One record, one entry and one snippet. The record's text has a slash, quotes, a backslash, a
// newline and characters outside ASCII. The scratchpad has a tab and a control character. The
// record's time carries 750 milliseconds, which the saved form drops.
AppSnapshot smallSnapshot()
{
    AppSettings settings;
    settings.autoPaste = true;
    return AppSnapshot({ TranscriptRecord(recordId, QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 750), Qt::UTC),
                           u"Meet at 10/11 \u2014 caf\u00E9 \"\u014Cra\"\n\\o/ \U0001F44B"_s, 2.5) },
        { VocabularyEntry(entryId, u"me ra"_s, u"Mira"_s, { u"meera"_s }) },
        { Snippet(snippetId, u"sign off"_s, u"Kind regards,\nMira"_s) }, u"a/b\tc\u0001"_s, settings);
}

} // namespace

TEST_F(LocalRepositoryTest, WithoutAFileLoadAnswersTheDefaultsAndCreatesNothing)
{
    // Loading a missing file answers a default snapshot; the checks below pin what those defaults
    // are.
    const AppSnapshot snapshot = repository().load();
    EXPECT_EQ(snapshot, AppSnapshot {});
    EXPECT_EQ(snapshot.schemaVersion, 2);
    EXPECT_EQ(snapshot.settings.languageIdentifier, "en-AU");
    EXPECT_FALSE(snapshot.settings.autoPaste);
    EXPECT_TRUE(snapshot.settings.removeFillers);
    EXPECT_TRUE(snapshot.settings.smartPunctuation);
    // Loading must not create the folder: a missing library stays missing until the first save.
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(LocalRepositoryTest, SaveWritesTheExactDocument)
{
    repository().save(smallSnapshot());
    // The expected text shows the saved format: keys sorted, identifiers in upper case, slashes
    // escaped, non-ASCII text as raw UTF-8, and the date in whole seconds with Z.
    const QByteArray expected = QByteArray(R"({
  "history" : [
    {
      "createdAt" : "2025-03-14T09:26:53Z",
      "duration" : 2.5,
      "id" : "0F8FAD5B-D9CB-469F-A165-70867728950E",
      "text" : "Meet at 10\/11 — café \"Ōra\"\n\\o\/ 👋"
    }
  ],
  "schemaVersion" : 2,
  "scratchpad" : "a\/b\tc\u0001",
  "settings" : {
    "autoPaste" : true,
    "languageIdentifier" : "en-AU",
    "removeFillers" : true,
    "smartPunctuation" : true
  },
  "snippets" : [
    {
      "content" : "Kind regards,\nMira",
      "id" : "16FD2706-8BAF-433B-82EB-8C7FADA847DA",
      "trigger" : "sign off"
    }
  ],
  "vocabulary" : [
    {
      "aliases" : [
        "meera"
      ],
      "id" : "7C9E6679-7425-40DE-944B-E07FC1F90AE7",
      "phrase" : "me ra",
      "replacement" : "Mira"
    }
  ]
}
)");
    EXPECT_EQ(readBytes(path()).toStdString(), expected.toStdString());

    // The version is written as given, here 5, rather than forced to the current one, and empty
    // lists print as [].
    repository().save(AppSnapshot({}, {}, {}, QString(), AppSettings(), 5));
    EXPECT_EQ(readBytes(path()).toStdString(), R"({
  "history" : [],
  "schemaVersion" : 5,
  "scratchpad" : "",
  "settings" : {
    "autoPaste" : false,
    "languageIdentifier" : "en-AU",
    "removeFillers" : true,
    "smartPunctuation" : true
  },
  "snippets" : [],
  "vocabulary" : []
}
)");
}

TEST_F(LocalRepositoryTest, SavedLibraryReadsBackWithDatesCutToTheSecond)
{
    AppSnapshot snapshot = smallSnapshot();
    // Doubles that test exact round trips: fractions with no short decimal form, the smallest
    // subnormal, a huge value, a negative, zero, and a value above 2 to the 53.
    const double durations[] = { 0.1, 1.0 / 3.0, 1e-7, 123456.789, 1e300, -2.0, 0.0, 5e-324, 9007199254740993.0 };
    for (const double duration : durations) {
        // Each date is 23:59:59.999 on the last day of 1999. Cutting gives 23:59:59, while
        // rounding would move it into 2000.
        snapshot.history.append(TranscriptRecord(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
            u"\u2028 line separator, quote \" and NUL \u0000 inside"_s, duration));
    }
    repository().save(snapshot);
    const AppSnapshot loaded = repository().load();

    AppSnapshot expected = snapshot;
    for (TranscriptRecord& record : expected.history)
        record.createdAt = record.createdAt.addMSecs(-record.createdAt.time().msec());
    EXPECT_EQ(loaded, expected);
    for (qsizetype i = 0; i < loaded.history.size(); ++i)
        EXPECT_EQ(loaded.history[i].duration, snapshot.history[i].duration) << i; // bit-exact doubles
    EXPECT_EQ(loaded.history[0].createdAt, QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC));
}

TEST_F(LocalRepositoryTest, AHandWrittenVersionOneFileLoadsUpgradedAndStaysOnDiskUntilTheNextSave)
{
    // A byte order mark, any JSON white space, either form of the slash, every
    // escape, lower-case ids, an offset.
    const QByteArray file = QByteArray("\xEF\xBB\xBF") + QByteArray(R"(  {
	"schemaVersion":1,"scratchpad":"notes \/ more notes","history":[
	  {"text":"caf\u00e9 / bar \ud83d\ude00\"\\\/\b\f\n\r\t\u0000\u001F","id":"0f8fad5b-d9cb-469f-a165-70867728950e","duration":3,
	   "createdAt":"2025-03-14T11:26:53+02:00"}],
	"settings":{"smartPunctuation":false,"removeFillers":false,"languageIdentifier":"de-DE","autoPaste":true},
	"snippets":[],
	"vocabulary":[
	  {"id":"7c9e6679-7425-40de-944b-e07fc1f90ae7","phrase":"me ra","replacement":"Mira"},
	  {"id":"16fd2706-8baf-433b-82eb-8c7fada847da","phrase":"meera","replacement":"Mira","aliases":["Me Ra"," mirra "]},
	  {"id":"c56a4180-65aa-42ec-a945-5fd21dec0538","phrase":"mira","replacement":"","aliases":null}]
	}
)");
    writeBytes(path(), file);

    const AppSnapshot loaded = repository().load();
    // The file says version 1, but the loaded snapshot reports 2.
    EXPECT_EQ(loaded.schemaVersion, 2);
    EXPECT_EQ(loaded.scratchpad, "notes / more notes");
    ASSERT_EQ(loaded.history.size(), 1);
    EXPECT_EQ(loaded.history[0].id, recordId);
    // The escaped surrogate pair joins into one character, and the escaped NUL and 0x1F survive as
    // characters.
    EXPECT_EQ(loaded.history[0].text, u"caf\u00E9 / bar \U0001F600\"\\/\b\f\n\r\t"_s + QChar(0) + QChar(0x1F));
    EXPECT_EQ(loaded.history[0].duration, 3.0);
    // The offset is converted: 11:26:53 at +02:00 is 09:26:53 UTC.
    EXPECT_EQ(loaded.history[0].createdAt, QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC));
    EXPECT_EQ(loaded.settings.languageIdentifier, "de-DE");
    EXPECT_TRUE(loaded.settings.autoPaste);
    EXPECT_FALSE(loaded.settings.removeFillers);
    EXPECT_FALSE(loaded.settings.smartPunctuation);
    EXPECT_TRUE(loaded.snippets.isEmpty());
    // The two "Mira" entries merged into the first; "mira" is another text.
    ASSERT_EQ(loaded.vocabulary.size(), 2);
    // The second entry's phrase becomes an alias of the first, and " mirra " is trimmed. "Me Ra"
    // is dropped because it differs from the first entry's phrase only in case.
    EXPECT_EQ(loaded.vocabulary[0], VocabularyEntry(entryId, u"me ra"_s, u"Mira"_s, { u"meera"_s, u"mirra"_s }));
    // A null aliases list is accepted, and with an empty replacement the phrase itself is the
    // preferred text.
    EXPECT_EQ(loaded.vocabulary[1].preferredText(), "mira");

    // Loading does not rewrite the file; the upgraded form reaches disk only with the next save.
    EXPECT_EQ(readBytes(path()), file);
    repository().save(loaded);
    EXPECT_TRUE(readBytes(path()).contains("\"schemaVersion\" : 2,"));
    EXPECT_EQ(repository().load(), loaded);
}

// The recovery folders of deleted records go first, and only when there are
// any: every other library file stays as it was.
TEST_F(LocalRepositoryTest, TheFoldersOfDeletedRecordsAreWrittenFirstAndReadBack)
{
    AppSnapshot snapshot = smallSnapshot();
    // Identifiers given in mixed case save in upper case and load back equal, in the given order.
    snapshot.deletedRecordingFolders = { QUuid::fromString(u"0f8fad5b-d9cb-469f-a165-70867728950e"_s),
        QUuid::fromString(u"16FD2706-8BAF-433B-82EB-8C7FADA847DA"_s) };
    repository().save(snapshot);
    EXPECT_TRUE(readBytes(path()).startsWith(R"({
  "deletedRecordingFolders" : [
    "0F8FAD5B-D9CB-469F-A165-70867728950E",
    "16FD2706-8BAF-433B-82EB-8C7FADA847DA"
  ],
  "history" : [
)")) << readBytes(path()).toStdString();
    EXPECT_EQ(repository().load().deletedRecordingFolders, snapshot.deletedRecordingFolders);

    // A document without the key loads with an empty list, so the key is optional.
    writeBytes(path(), validDocument);
    EXPECT_TRUE(repository().load().deletedRecordingFolders.isEmpty());
}

TEST_F(LocalRepositoryTest, UnknownKeysAreIgnoredOnLoadAndGoneAfterTheNextSave)
{
    QByteArray file = validDocument;
    // Each replacement adds unknown keys at one level: the top, a record, the settings, a snippet
    // and a vocabulary entry.
    file.replace(R"("schemaVersion": 2,)", R"("schemaVersion": 2, "theme": {"dark": true}, "future": [1, 2],)");
    file.replace(R"("text": "hello")", R"("text": "hello", "mood": "glad")");
    file.replace(R"("autoPaste": false,)", R"("autoPaste": false, "sound": null,)");
    file.replace(R"("trigger": "sign off")", R"("trigger": "sign off", "uses": 3)");
    file.replace(R"("replacement": "Mira")", R"("replacement": "Mira", "notes": "x")");
    writeBytes(path(), file);

    const AppSnapshot loaded = repository().load();
    EXPECT_EQ(loaded.history.size(), 1);
    repository().save(loaded);
    const QByteArray saved = readBytes(path());
    // The save writes only the known fields, so every extra key is gone.
    for (const char* key : { "theme", "future", "mood", "sound", "uses", "notes" })
        EXPECT_FALSE(saved.contains(key)) << key;
    EXPECT_EQ(repository().load(), loaded);
}

TEST_F(LocalRepositoryTest, DamagedFilesFailWithTheDecodingErrorAndStayAsTheyWere)
{
    struct Variant {
        const char* from;
        const char* to;
    };
    // Each variant replaces one piece of the valid document, and every one must fail with
    // DecodingError. That includes inputs a lenient reader might accept, such as a numeric string,
    // a fractional version or 2025-02-30.
    const Variant variants[] = {
        // Missing, null and mistyped values, at every level.
        { R"("duration": 2.5,)", "" },
        { R"("duration": 2.5)", R"("duration": null)" },
        { R"("duration": 2.5)", R"("duration": "2.5")" },
        { R"("text": "hello")", R"("text": 5)" },
        { R"("autoPaste": false, )", "" },
        { R"("autoPaste": false)", R"("autoPaste": 0)" },
        { R"("languageIdentifier": "en-AU")", R"("languageIdentifier": null)" },
        { R"("trigger": "sign off")", R"("trigger_": "sign off")" },
        { R"("content": "Kind regards")", R"("content": ["Kind regards"])" },
        { R"("replacement": "Mira")", R"("replacement": null)" },
        { R"("aliases": ["meera"])", R"("aliases": "meera")" },
        { R"("schemaVersion": 2)", R"("schemaVersion": "2")" },
        { R"("schemaVersion": 2)", R"("schemaVersion": 2.5)" },
        { R"("schemaVersion": 2)", R"("schemaVersion": 1e30)" },
        { R"("schemaVersion": 2)", R"("schemaVersion": true)" },
        { R"("scratchpad": "")", R"("scratchpad": null)" },
        { R"("snippets": [)", R"("snippets": {"a": )" },
        { R"("history": [{)", R"("history": [null, {)" },
        { R"("settings": {"autoPaste")", R"("settings": [], "x": {"autoPaste")" },
        // Dates: only the written form, whole seconds.
        { "2025-03-14T09:26:53Z", "2025-03-14T09:26:53.5Z" },
        { "2025-03-14T09:26:53Z", "2025-03-14T09:26:53.000Z" },
        { "2025-03-14T09:26:53Z", "2025-03-14 09:26:53Z" },
        { "2025-03-14T09:26:53Z", "2025-03-14T09:26:53" },
        { "2025-03-14T09:26:53Z", "2025-03-14T09:26Z" },
        { "2025-03-14T09:26:53Z", "2025-02-30T09:26:53Z" },
        { "2025-03-14T09:26:53Z", "2025-03-14T24:00:00Z" },
        { "2025-03-14T09:26:53Z", "2025-03-14T09:26:60Z" },
        { "2025-03-14T09:26:53Z", "2025-03-14T09:26:53+0200" },
        { "2025-03-14T09:26:53Z", "2025-03-14T09:26:53+24:00" },
        { "2025-03-14T09:26:53Z", "14/03/2025 09:26:53" },
        { "2025-03-14T09:26:53Z", "1741944413" },
        { "2025-03-14T09:26:53Z", "+2025-03-14T09:26:5Z" },
        { "2025-03-14T09:26:53Z", "２０２５-03-14T09:26:53Z" },
        // A date that the file could not hold once it is in UTC.
        { "2025-03-14T09:26:53Z", "9999-12-31T23:59:59-05:00" },
        { "2025-03-14T09:26:53Z", "0001-01-01T00:30:00+01:00" },
        // Identifiers: only the 8-4-4-4-12 form.
        { "0f8fad5b-d9cb-469f-a165-70867728950e", "{0f8fad5b-d9cb-469f-a165-70867728950e}" },
        { "0f8fad5b-d9cb-469f-a165-70867728950e", "0f8fad5bd9cb469fa16570867728950e" },
        { "0f8fad5b-d9cb-469f-a165-70867728950e", "0f8fad5b-d9cb-469f-a165-70867728950" },
        { "0f8fad5b-d9cb-469f-a165-70867728950e", "0f8fad5b-d9cb-469f-a165-70867728950e0" },
        { "0f8fad5b-d9cb-469f-a165-70867728950e", "0f8fad5b_d9cb_469f_a165_70867728950e" },
        { "0f8fad5b-d9cb-469f-a165-70867728950e", "0f8fad5b-d9cb-469f-a165-70867728950g" },
        { "16fd2706-8baf-433b-82eb-8c7fada847da", "" },
        { R"("id": "7c9e6679-7425-40de-944b-e07fc1f90ae7")", R"("id": 7)" },
        // The folders of deleted records: a list of identifiers.
        { R"("schemaVersion": 2)", R"("deletedRecordingFolders": "0F8FAD5B-D9CB-469F-A165-70867728950E", "schemaVersion": 2)" },
        { R"("schemaVersion": 2)", R"("deletedRecordingFolders": ["recording"], "schemaVersion": 2)" },
        { R"("schemaVersion": 2)", R"("deletedRecordingFolders": null, "schemaVersion": 2)" },
        // A file of another version that lacks a key fails on the key.
        { R"("schemaVersion": 2, "scratchpad": "",)", R"("schemaVersion": 3,)" },
    };
    for (const Variant& variant : variants) {
        QByteArray file = validDocument;
        // The piece must occur exactly once, so each variant damages only the place it targets.
        ASSERT_EQ(file.count(variant.from), 1) << variant.from;
        file.replace(variant.from, variant.to);
        writeBytes(path(), file);
        SCOPED_TRACE(file.toStdString());
        // loadFails also checks that the damaged file is left byte for byte as it was.
        loadFails<DecodingError>();
    }
}

TEST_F(LocalRepositoryTest, FilesThatAreNotALibraryDocumentFailWithTheDecodingError)
{
    // Inputs that are empty, cut short, not an object, lacking keys, followed by extra text, not
    // UTF-8, or holding a number beyond a double.
    const QByteArray documents[] = {
        "",
        "   \n",
        QByteArray(validDocument).chopped(40),
        "[]",
        "null",
        "2",
        "{}",
        R"({"schemaVersion": 2})",
        QByteArray(validDocument) + "}",
        QByteArray(validDocument).replace("hello", "hel\xFFlo"),
        QByteArray(validDocument).replace("2.5", "1e400"),
        // What a lenient parser would take: numbers without digits on one
        // side of the point, raw control characters and unknown escapes in a
        // string, and escapes of half a surrogate pair.
        QByteArray(validDocument).replace("2.5", ".5"),
        QByteArray(validDocument).replace("2.5", "-.5"),
        QByteArray(validDocument).replace("2.5", "2."),
        QByteArray(validDocument).replace("2.5", "2.e1"),
        QByteArray(validDocument).replace("hello", "hel\tlo"),
        QByteArray(validDocument).replace("hello", "hel\nlo"),
        QByteArray(validDocument).replace("hello", "hel\x01lo"),
        QByteArray(validDocument).replace("hello", R"(hel\xlo)"),
        QByteArray(validDocument).replace("hello", R"(hel\'lo)"),
        QByteArray(validDocument).replace("hello", R"(hel\ud800lo)"),
        QByteArray(validDocument).replace("hello", R"(hel\ud800\u0041lo)"),
        QByteArray(validDocument).replace("hello", R"(hel\udc00\ud800lo)"),
        QByteArray(validDocument).replace("hello", R"(hello\ud83d)"),
    };
    for (const QByteArray& document : documents) {
        writeBytes(path(), document);
        SCOPED_TRACE(document.toStdString());
        const DecodingError error = loadFails<DecodingError>();
        // The prefix stays the same whatever the cause.
        EXPECT_TRUE(error.description().startsWith("The library file is damaged: ")) << error.what();
    }
    writeBytes(path(), "");
    EXPECT_EQ(loadFails<DecodingError>().description(), "The library file is damaged: the file is empty.");
    writeBytes(path(), QByteArray(validDocument).replace(R"("duration": 2.5,)", ""));
    // A missing key is named by its path, including the record's index.
    EXPECT_EQ(loadFails<DecodingError>().description(),
        u"The library file is damaged: \u201Chistory[0].duration\u201D is missing."_s);
}

TEST_F(LocalRepositoryTest, OtherVersionsFailWithTheirNumberInTheMessage)
{
    struct Case {
        const char* version;
        qint64 expected;
    };
    // "1e3" is read as 1000: a whole number in exponent form still counts as a version, and is
    // then refused as unsupported.
    for (const Case c : { Case { "3", 3 }, Case { "0", 0 }, Case { "-1", -1 }, Case { "1e3", 1000 } }) {
        writeBytes(path(),
            QByteArray(validDocument).replace(R"("schemaVersion": 2)", QByteArray(R"("schemaVersion": )") + c.version));
        const LocalRepository::RepositoryError error = loadFails<LocalRepository::RepositoryError>();
        EXPECT_EQ(error.kind(), LocalRepository::RepositoryError::Kind::unsupportedVersion);
        EXPECT_EQ(error.version(), c.expected);
        EXPECT_EQ(error.description(),
            u"Library version %1 is unsupported. Your existing library was left untouched."_s.arg(c.expected));
    }
    // 2.0 is a whole number, so it loads as version 2, unlike 2.5 among the damaged variants.
    writeBytes(path(), QByteArray(validDocument).replace(R"("schemaVersion": 2)", R"("schemaVersion": 2.0)"));
    EXPECT_EQ(repository().load().schemaVersion, 2);
}

TEST_F(LocalRepositoryTest, OnlyATrulyMissingPathLoadsAsTheEmptyLibrary)
{
    // Each of these would otherwise read as an empty library, and the next
    // autosave would put an empty library in place of the user's.
    const QString target = temporary.path() + u"/elsewhere/library.json"_s;
    // The folder exists, so in each case only the kind of thing at the file's path decides the
    // outcome.
    QDir().mkpath(folder());

    // A link whose target is missing is refused rather than read as no library, and loading does
    // not create the target.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path()).constData()), 0);
    EXPECT_TRUE(loadFails<FileSystemError>().description().contains("symbolic link"));
    EXPECT_FALSE(QFileInfo::exists(target));

    // Once the link's target is there, the library loads through the link.
    writeBytes(target, validDocument);
    EXPECT_EQ(repository().load().history.size(), 1);
    QFile::remove(path());

    // A link to its own name makes resolving the path loop.
    ASSERT_EQ(::symlink("library.json", QFile::encodeName(path()).constData()), 0); // a loop
    loadFails<FileSystemError>();
    QFile::remove(path());

    // A folder stands at the file's path.
    ASSERT_TRUE(QDir().mkpath(path()));
    EXPECT_TRUE(loadFails<FileSystemError>().description().contains("is a folder"));
    ASSERT_TRUE(QDir().rmdir(path()));

    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0); // must not block
    EXPECT_TRUE(loadFails<FileSystemError>().description().contains("not a regular file"));
    QFile::remove(path());

    // "Tovaly" is a file, so the path cannot be examined.
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    writeBytes(folder(), "not a folder");
    // This fails with FileSystemError rather than answering the empty library.
    loadFails<FileSystemError>();
}

TEST_F(LocalRepositoryTest, AFolderLinkThatLeadsNowhereFailsTheLoad)
{
    // The "Tovaly" folder links to a drive that is not mounted.
    ASSERT_EQ(::symlink("/nonexistent/drive/Tovaly", QFile::encodeName(folder()).constData()), 0);
    EXPECT_TRUE(loadFails<FileSystemError>().description().contains("symbolic link"));
    // Saving is refused too, rather than creating a folder or a file in place of the link.
    EXPECT_THROW(repository().save(smallSnapshot()), FileSystemError);
}

TEST_F(LocalRepositoryTest, SavingThroughASymbolicLinkKeepsTheLink)
{
    // The link points into another folder, which holds the only copy of the library.
    const QString target = temporary.path() + u"/synced/library.json"_s;
    writeBytes(target, validDocument);
    QDir().mkpath(folder());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path()).constData()), 0);

    AppSnapshot snapshot = repository().load();
    snapshot.scratchpad = u"changed"_s;
    repository().save(snapshot);
    // The save goes through the link: the link stays, and the target gets the new content,
    // owner-only permissions and no leftover file beside it.
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(repository().load(), snapshot);
    EXPECT_EQ(LocalRepository(QUrl::fromLocalFile(target)).load(), snapshot);
    EXPECT_EQ(permissions(target), 0600u);
    EXPECT_EQ(entriesOf(temporary.path() + u"/synced"_s), QStringList { u"library.json"_s });

    // A link that leads nowhere is not replaced by a file.
    QFile::remove(target);
    EXPECT_THROW(repository().save(snapshot), FileSystemError);
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(LocalRepositoryTest, AnUnreadableFileFailsTheLoad)
{
    // Root ignores permission bits, so an unreadable file cannot be made there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not apply to root";
    writeBytes(path(), validDocument);
    // Write-only for the owner: the file exists but cannot be opened for reading, and the error
    // keeps EACCES.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::WriteOwner));
    EXPECT_EQ(loadFails<FileSystemError>().errorCode(), EACCES);
}

TEST_F(LocalRepositoryTest, SaveCreatesOwnerOnlyFoldersAndAnOwnerOnlyFile)
{
    // With a zero umask, any mode asked for passes through unchanged, so the 0700 and 0600 results
    // show that the save requests them itself.
    const mode_t previousMask = ::umask(0);
    const QString nested = temporary.path() + u"/a/b/Tovaly/library.json"_s;
    LocalRepository(QUrl::fromLocalFile(nested)).save(smallSnapshot());
    ::umask(previousMask);

    EXPECT_EQ(permissions(temporary.path() + u"/a"_s), 0700u);
    EXPECT_EQ(permissions(temporary.path() + u"/a/b"_s), 0700u);
    EXPECT_EQ(permissions(temporary.path() + u"/a/b/Tovaly"_s), 0700u);
    EXPECT_EQ(permissions(nested), 0600u);
    // Only the library file remains; no auxiliary file is left from the save.
    EXPECT_EQ(entriesOf(temporary.path() + u"/a/b/Tovaly"_s), QStringList { u"library.json"_s });
}

TEST_F(LocalRepositoryTest, SaveMakesAnExistingFileOwnerOnlyAndLeavesAnExistingFolderAsItWas)
{
    writeBytes(path(), "old");
    // The folder's 0755 is kept, while the file is tightened to 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
    repository().save(smallSnapshot());
    EXPECT_EQ(permissions(path()), 0600u);
    EXPECT_EQ(permissions(folder()), 0755u);
    EXPECT_EQ(entriesOf(folder()), QStringList { u"library.json"_s });
}

TEST_F(LocalRepositoryTest, ASnapshotThatCannotBeEncodedLeavesTheFileAsItWas)
{
    repository().save(smallSnapshot());
    const QByteArray before = readBytes(path());
    // NaN and infinity fail the encoding, as does a record without a valid date below; encoding
    // must fail before anything on disk changes.
    for (const double duration : { std::nan(""), std::numeric_limits<double>::infinity() }) {
        AppSnapshot snapshot = smallSnapshot();
        snapshot.history.append(TranscriptRecord(QDateTime::currentDateTimeUtc(), u"x"_s, duration));
        EXPECT_THROW(repository().save(snapshot), EncodingError);
    }
    AppSnapshot undated = smallSnapshot();
    undated.history.append(TranscriptRecord(QDateTime(), u"no date"_s, 1));
    EXPECT_THROW(repository().save(undated), EncodingError);
    // The earlier file is unchanged byte for byte, and no auxiliary file is left.
    EXPECT_EQ(readBytes(path()), before);
    EXPECT_EQ(entriesOf(folder()), QStringList { u"library.json"_s });

    // Nothing is created for a snapshot that cannot be written.
    const QString elsewhere = temporary.path() + u"/new/library.json"_s;
    // No folder is created either when the encoding fails.
    EXPECT_THROW(LocalRepository(QUrl::fromLocalFile(elsewhere)).save(undated), EncodingError);
    EXPECT_FALSE(QFileInfo::exists(temporary.path() + u"/new"_s));
}

TEST_F(LocalRepositoryTest, AFailedSaveLeavesNoAuxiliaryFileAndTheOldContentInPlace)
{
    // A non-empty folder in the file's place cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(path() + u"/keep"_s));
    // The save cannot replace a folder that holds an entry, so it throws, leaves no auxiliary file
    // and keeps the folder's content.
    EXPECT_THROW(repository().save(smallSnapshot()), FileSystemError);
    EXPECT_EQ(entriesOf(folder()), QStringList { u"library.json"_s });
    EXPECT_TRUE(QFileInfo(path() + u"/keep"_s).isDir());

    // A file where the folder should be.
    const QString blocked = temporary.path() + u"/blocked"_s;
    writeBytes(blocked, "a file");
    // Creating the folder fails because a file has its name, and that file is left as it was.
    EXPECT_THROW(
        LocalRepository(QUrl::fromLocalFile(blocked + u"/library.json"_s)).save(smallSnapshot()), FileSystemError);
    EXPECT_EQ(readBytes(blocked), "a file");
}

TEST_F(LocalRepositoryTest, ALargeDictionaryAndHistoryRoundTrip)
{
    AppSnapshot snapshot;
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    // 3000 of each kind. Each entry has three aliases, one of which repeats another apart from
    // case.
    for (int i = 0; i < 3000; ++i) {
        snapshot.vocabulary.append(VocabularyEntry(QUuid::createUuid(), u"spoken %1"_s.arg(i),
            u"Pr\u00E9f\u00E9r\u00E9 %1 \U0001F600"_s.arg(i),
            { u"alias %1"_s.arg(i), u"ALIAS %1"_s.arg(i), u"other/%1"_s.arg(i) }));
        // Records are 61 seconds apart, and the durations i / 7 have no short decimal form.
        snapshot.history.append(TranscriptRecord(start.addSecs(i * 61), u"dictation %1"_s.arg(i), i / 7.0));
        snapshot.snippets.append(Snippet(u"trigger %1"_s.arg(i), u"content\n%1"_s.arg(i)));
    }
    repository().save(snapshot);
    const AppSnapshot loaded = repository().load();
    EXPECT_EQ(loaded, snapshot);
    // The loaded library equals the snapshot, yet it lacks "ALIAS 2999". So the snapshot's entry
    // already lacked it: the case-only duplicate is dropped when the entry is built.
    EXPECT_EQ(loaded.vocabulary[2999].aliases, QStringList({ u"alias 2999"_s, u"other/2999"_s }));
}

TEST(LocalRepositoryLocationTest, TheDefaultLibraryIsInTheDataFolderWhichIsCreatedOwnerOnly)
{
    QTemporaryDir temporary;
    // The variable's previous value is kept so it can be restored at the end.
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    const QString dataHome = temporary.path() + u"/data"_s;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));

    // applicationDefault creates the data folder owner-only, but not the library's own folder.
    const LocalRepository repository = LocalRepository::applicationDefault();
    EXPECT_EQ(repository.filePath(), dataHome + u"/Tovaly/library.json"_s);
    EXPECT_EQ(repository.fileURL(), QUrl::fromLocalFile(dataHome + u"/Tovaly/library.json"_s));
    EXPECT_EQ(permissions(dataHome), 0700u);
    EXPECT_FALSE(QFileInfo::exists(dataHome + u"/Tovaly"_s));

    writeBytes(temporary.path() + u"/file"_s, "x");
    // A data folder below a regular file cannot be created, so asking for the default location
    // throws LocationError.
    qputenv("XDG_DATA_HOME", QFile::encodeName(temporary.path() + u"/file/data"_s));
    EXPECT_THROW(LocalRepository::applicationDefault(), LocalRepository::LocationError);

    if (previous.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
}

TEST_F(LocalRepositoryTest, TextsBeginningWithAZeroWidthNoBreakSpaceComeBackExactly)
{
    const QString feff = u"\uFEFF"_s;
    // Zero-width no-break spaces at the start, in the middle, alone, doubled and at the end. One
    // at the very start could be mistaken for a byte order mark and stripped.
    const QStringList texts { feff + u"starts"_s, u"in"_s + feff + u"side"_s, feff, feff + feff + u"two"_s,
        u"ends"_s + feff };
    AppSnapshot snapshot;
    for (const QString& text : texts)
        snapshot.history.append(TranscriptRecord(QDateTime(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC), text, 1));
    snapshot.scratchpad = feff + u"pad"_s;
    snapshot.snippets.append(Snippet(snippetId, feff + u"trigger"_s, feff + u"content"_s));
    snapshot.vocabulary.append(VocabularyEntry(entryId, feff + u"phrase"_s, feff + u"Name"_s, { feff + u"alias"_s }));
    snapshot.settings.languageIdentifier = feff + u"en-AU"_s;

    repository().save(snapshot);
    const AppSnapshot loaded = repository().load();
    ASSERT_EQ(loaded.history.size(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(loaded.history[i].text, texts[i]) << i;
    EXPECT_EQ(loaded.scratchpad, snapshot.scratchpad);
    EXPECT_EQ(loaded.snippets[0].trigger, snapshot.snippets[0].trigger);
    EXPECT_EQ(loaded.snippets[0].content, snapshot.snippets[0].content);
    EXPECT_EQ(loaded.vocabulary[0].phrase, snapshot.vocabulary[0].phrase);
    EXPECT_EQ(loaded.vocabulary[0].replacement, snapshot.vocabulary[0].replacement);
    EXPECT_EQ(loaded.vocabulary[0].aliases, snapshot.vocabulary[0].aliases);
    EXPECT_EQ(loaded.settings.languageIdentifier, snapshot.settings.languageIdentifier);

    // Saved again, the file is the same: nothing was lost on the way.
    const QByteArray first = readBytes(path());
    repository().save(loaded);
    // A second save of the loaded snapshot writes identical bytes.
    EXPECT_EQ(readBytes(path()), first);

    // A byte order mark before the document is still accepted, and one
    // outside a string is still no JSON.
    writeBytes(path(), "\xEF\xBB\xBF" + QByteArray(validDocument).replace("\"hello\"", "\"\xEF\xBB\xBFhello\""));
    EXPECT_EQ(repository().load().history[0].text, feff + u"hello"_s);
    writeBytes(path(), QByteArray(validDocument).replace("\"history\"", "\xEF\xBB\xBF\"history\""));
    loadFails<DecodingError>();
}

TEST_F(LocalRepositoryTest, ADateNearTheEndsOfTheYearsTheFileHoldsLoadsAndSavesAgain)
{
    // Each date's local year is at the edge but its UTC form still fits. 23:59:59+05:00 is
    // 18:59:59 UTC on the same day, whereas the damaged -05:00 variant crosses into the next year.
    for (const char* date : { "9999-12-31T23:59:59+05:00", "0001-01-01T00:30:00-01:00" }) {
        writeBytes(path(), QByteArray(validDocument).replace("2025-03-14T09:26:53Z", date));
        const AppSnapshot loaded = repository().load();
        EXPECT_NO_THROW(repository().save(loaded)) << date;
    }
}

TEST_F(LocalRepositoryTest, SavingRemovesTheLeftoversOfInterruptedSavesAndNothingElse)
{
    repository().save(smallSnapshot());
    // Leftovers are a dot, the library name, a dot and six letters or digits. Each name in the
    // second list misses that pattern in length, characters, leading dot or base name, or is a
    // link, a folder or a locked file.
    const QStringList leftovers { u".library.json.Ab12yZ"_s, u".library.json.000000"_s };
    const QStringList others { u".library.json.abc12"_s, u".library.json.abc1234"_s, u".library.json.ab-123"_s,
        u"library.json.abc123"_s, u".other.json.abc123"_s, u".library.json.LINK00"_s, u".library.json.FOLDER"_s,
        u".library.json.LOCKED"_s, u"notes.txt"_s };
    for (const QString& name : leftovers)
        writeBytes(folder() + u'/' + name, "a whole copy of the library");
    for (const QString& name : others) {
        if (name.contains(u"LINK"_s))
            ASSERT_TRUE(QFile::link(folder() + u"/notes.txt"_s, folder() + u'/' + name));
        else if (name.contains(u"FOLDER"_s))
            ASSERT_TRUE(QDir().mkdir(folder() + u'/' + name));
        else
            writeBytes(folder() + u'/' + name, "kept");
    }
    // A save in progress in another process holds a lock on its file.
    const int locked = ::open(QFile::encodeName(folder() + u"/.library.json.LOCKED"_s).constData(), O_RDONLY);
    ASSERT_GE(locked, 0);
    // An exclusive lock stands for a save in progress elsewhere; its file must be kept even though
    // the name matches.
    ASSERT_EQ(::flock(locked, LOCK_EX), 0);
    // Leftovers beside another library in another folder are not this save's.
    const QString elsewhere = temporary.path() + u"/.library.json.Ab12yZ"_s;
    writeBytes(elsewhere, "x");

    // This save runs while the lock is held and must remove only the two leftovers.
    repository().save(smallSnapshot());
    ::close(locked);
    QStringList expected = others;
    expected << u"library.json"_s;
    expected.sort();
    QStringList found = entriesOf(folder());
    found.sort();
    EXPECT_EQ(found, expected);
    // Cleanup looks only in the library's own folder.
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    EXPECT_EQ(repository().load().scratchpad, smallSnapshot().scratchpad);
}

// A save killed at any moment leaves the library whole, and at most the one
// auxiliary file of that save behind. TOVALY_SAVE_KILLS sets how many kills
// (a measurement runs hundreds).
TEST_F(LocalRepositoryTest, SavesKilledAtRandomMomentsLeaveTheLibraryWholeAndAtMostOneLeftover)
{
    AppSnapshot snapshot;
    for (int i = 0; i < 1000; ++i)
        snapshot.history.append(TranscriptRecord(QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i),
            u"dictation number %1 with a few more words in it"_s.arg(i), 3));
    repository().save(snapshot);
    // Without the variable, 16 kills are run.
    const int kills
        = qEnvironmentVariableIsSet("TOVALY_SAVE_KILLS") ? qEnvironmentVariableIntValue("TOVALY_SAVE_KILLS") : 16;
    // A fixed seed makes the number of saves before each kill repeat from run to run.
    std::srand(12);
    int leftoversSeen = 0;
    for (int kill = 0; kill < kills; ++kill) {
        int started[2];
        // The child writes one byte before each save, so the parent can tell which save is under
        // way when it kills.
        ASSERT_EQ(::pipe(started), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves without end, saying when each save begins; never waits.
            ::close(started[0]);
            const LocalRepository saving = repository();
            for (;;) {
                const char byte = 1;
                // _exit on failure, so the child never runs the parent's test teardown or exit
                // handlers.
                if (::write(started[1], &byte, 1) != 1)
                    ::_exit(1);
                try {
                    saving.save(snapshot);
                } catch (...) {
                    ::_exit(2);
                }
            }
        }
        ::close(started[1]);
        // Killed while its save number 1 to 3 runs, at whatever point of it.
        const int saves = 1 + std::rand() % 3;
        char byte;
        for (int seen = 0; seen < saves; ++seen)
            ASSERT_EQ(::read(started[0], &byte, 1), 1);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(started[0]);
        // A child that exited rather than being killed hit a write or save error.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process failed";

        // All records are present after each kill, so the library was replaced whole or not at
        // all.
        ASSERT_EQ(repository().load().history.size(), snapshot.history.size()) << "after kill " << kill;
        // Minus one for the library file itself. At most one auxiliary file may remain, so each
        // save must have removed the previous round's leftover.
        const qsizetype leftovers = entriesOf(folder()).size() - 1;
        EXPECT_LE(leftovers, 1) << "after kill " << kill;
        leftoversSeen += int(leftovers);
    }
    std::printf(
        "%d kills during saves, %d of them left an auxiliary file (removed by the next save)\n", kills, leftoversSeen);
}
