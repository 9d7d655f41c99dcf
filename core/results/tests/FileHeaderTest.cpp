/*
 * Checks how FileHeader reads the body of a file header and writes it again, as plain text or as a
 * dictionary. Several tests start from one fixed body, parsed by a helper, and compare the output
 * piece by piece after splitting it at newlines. Time, user and platform are taken afresh on
 * writing, so the expected values for them come from a pattern, the current user and the platform
 * name of the build, not from the parsed body. Release numbers in the expectations are positions
 * in the release list, for example 4 for "2015".
 */
#include "core/results/FileHeader.h"

#include "core/TSUtilityLib/SystemInfo.h"
#include "core/results/BuildInfo.h"
#include "core/results/Release.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Values of a header body start after 27 characters: two blanks and the key
// filled to 25.
QString headerLine(const QString& key, const QString& value)
{
    return QStringLiteral("  ") + key.leftJustified(25, QLatin1Char(' ')) + value;
}

// The quotes count toward the 25 filled characters, so the colon lands at index 27 for keys of up
// to 23 characters. For Release that is 2 blanks, 9 characters with the quotes, 16 blanks of fill
// and then the colon.
QString dictLine(const QString& key, const QString& value)
{
    return QStringLiteral("  ") + (QLatin1Char('\'') + key + QLatin1Char('\'')).leftJustified(25, QLatin1Char(' '))
           + QStringLiteral(": '") + value + QStringLiteral("',");
}

// Release, creator and platform differ from those of the running build, so a writer that merely
// echoed the parsed body, or one that ignored it, fails the tests built on this header.
FileHeader parsedHeader()
{
    FileHeader header;
    header.parse(QStringLiteral("  Release        2015\n  Revision 123\n  BuildDate 20 Oct 2017\n"
                                "  CreationDate 05 Oct 2017\n  CreationTime 10:11:12\n  Creator someone\n"
                                "  Platform 64 bit Windows\n"));
    return header;
}

// The name is decoded from the local 8-bit encoding, so names with letters outside ASCII compare
// correctly too.
QString currentUser()
{
    return QString::fromLocal8Bit(userName());
}

// Tests the shape only, since the time of writing cannot be known in advance; the anchors reject
// extra characters such as a trailing blank.
const QRegularExpression timePattern(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));

// Pins the strings that the other tests take for granted. The revision may be empty, hence the
// star in its pattern, and the day of the build date may be filled with a blank, as in "Oct  5
// 2017".
TEST(FileHeaderTest, BuildInfoHasTheFormsHeadersRelyOn)
{
    EXPECT_STREQ(BuildInfo::releaseText(), "2017");
    EXPECT_EQ(releaseName(PresentRelease), BuildInfo::releaseText());
    EXPECT_STREQ(BuildInfo::platform(), "64 bit Linux");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]*$")).match(QString::fromLatin1(BuildInfo::revision())).hasMatch());
    const QString date = QString::fromLatin1(BuildInfo::buildDate());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}$")).match(date).hasMatch())
        << date.toStdString();
    EXPECT_TRUE(FileHeader::parseBuildDate(date).isValid()) << date.toStdString();
}

TEST(FileHeaderTest, NewHeaderDescribesRunningBuildAndToday)
{
    // Today is read before and after the construction, so a run that passes midnight in between
    // still matches one of the two dates.
    const QDate before = QDate::currentDate();
    const FileHeader header;
    const QDate after = QDate::currentDate();

    EXPECT_EQ(header.getReleaseText(), QStringLiteral("2017"));
    EXPECT_EQ(header.getReleaseNumber(), 5);
    const QString revision = QString::fromLatin1(BuildInfo::revision());
    // A build without a revision text gives -1, which differs from the 0 that a parsed body
    // without a Revision entry gives.
    EXPECT_EQ(header.getRevision(), revision.isEmpty() ? -1 : revision.toInt());
    EXPECT_EQ(header.getBuildDate(), FileHeader::parseBuildDate(QString::fromLatin1(BuildInfo::buildDate())));
    EXPECT_TRUE(header.getCreationDate() == before || header.getCreationDate() == after);
}

// Month comes first here, unlike the day-first dates of a header body. A one-digit day is accepted
// with a second blank or a leading zero; other text gives an invalid date, which compares equal to
// QDate().
TEST(FileHeaderTest, ReadsBuildDatesInCompilerForm)
{
    const struct
    {
        const char* text;
        QDate date;
    } cases[] = {
        {"Oct 20 2017", QDate(2017, 10, 20)},
        {"Oct  5 2017", QDate(2017, 10, 5)},
        {"Oct 05 2017", QDate(2017, 10, 5)},
        {"Jan 31 2020", QDate(2020, 1, 31)},
        {"5.10.2017", QDate()},
        {"", QDate()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileHeader::parseBuildDate(QString::fromLatin1(c.text)), c.date) << c.text;
}

TEST(FileHeaderTest, ParsesReleaseRevisionAndDatesOfHeaderBody)
{
    const FileHeader header = parsedHeader();
    EXPECT_EQ(header.getReleaseText(), QStringLiteral("2015"));
    EXPECT_EQ(header.getReleaseNumber(), 4);
    EXPECT_EQ(header.getRevision(), 123);
    EXPECT_EQ(header.getBuildDate(), QDate(2017, 10, 20));
    EXPECT_EQ(header.getCreationDate(), QDate(2017, 10, 5));
}

TEST(FileHeaderTest, MissingOrMalformedEntriesGiveUnknownReleaseAndInvalidDates)
{
    FileHeader header;
    // Neither date can be read: the first has the wrong form, and the second has the right form
    // but names a day that does not exist.
    header.parse(QStringLiteral("  BuildDate 5.10.2017\n  CreationDate 32 Oct 2017\n"));
    EXPECT_EQ(header.getReleaseText(), QString());
    EXPECT_EQ(header.getReleaseNumber(), -1);
    EXPECT_EQ(header.getRevision(), 0);
    EXPECT_FALSE(header.getBuildDate().isValid());
    EXPECT_FALSE(header.getCreationDate().isValid());

    // The blank after 2017 must not reach parseRelease(), which takes exact texts only and would
    // give -1. Parsing into the used header also shows that the new entries replace the unknown
    // release and the 0.
    header.parse(QStringLiteral("  Release 2017 \n  Revision 7\n"));
    EXPECT_EQ(header.getReleaseNumber(), 5);
    EXPECT_EQ(header.getRevision(), 7);
}

// The broken tag ends the reading: 2014 before it is kept as release 3, while Revision 9 after it
// is not seen and stays 0.
TEST(FileHeaderTest, KeysReadBeforeSyntaxErrorStillCount)
{
    FileHeader header;
    header.parse(QStringLiteral("  Release 2014\n  <Broken\n  Revision 9\n"));
    EXPECT_EQ(header.getReleaseNumber(), 3);
    EXPECT_EQ(header.getRevision(), 0);
}

TEST(FileHeaderTest, TextFormKeepsParsedDataAndWritesCurrentTimeUserAndPlatform)
{
    const QStringList lines = parsedHeader().toText().split(QLatin1Char('\n'));
    // Seven entries, each ended by a newline, split into eight pieces with an empty one last.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], headerLine(QStringLiteral("Release"), QStringLiteral("2015")));
    EXPECT_EQ(lines[1], headerLine(QStringLiteral("Revision"), QStringLiteral("123")));
    EXPECT_EQ(lines[2], headerLine(QStringLiteral("BuildDate"), QStringLiteral("20 Oct 2017")));
    EXPECT_EQ(lines[3], headerLine(QStringLiteral("CreationDate"), QStringLiteral("05 Oct 2017")));
    ASSERT_TRUE(lines[4].startsWith(headerLine(QStringLiteral("CreationTime"), QString())));
    EXPECT_TRUE(timePattern.match(lines[4].mid(27)).hasMatch()) << lines[4].toStdString();
    EXPECT_EQ(lines[5], headerLine(QStringLiteral("Creator"), currentUser()));
    EXPECT_EQ(lines[6], headerLine(QStringLiteral("Platform"), QStringLiteral("64 bit Linux")));
    EXPECT_EQ(lines[7], QString());
}

TEST(FileHeaderTest, HeaderWithoutReleaseWritesBareReleaseLine)
{
    FileHeader header;
    header.parse(QStringLiteral("  Revision 12\n"));
    const QStringList lines = header.toText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3);
    // An empty value gets a single blank after the key instead of the fill to 25 characters, so
    // headerLine() cannot build this expectation.
    EXPECT_EQ(lines[0], QStringLiteral("  Release "));
    EXPECT_EQ(lines[1], headerLine(QStringLiteral("Revision"), QStringLiteral("12")));
    // Invalid dates are written as empty values.
    EXPECT_EQ(lines[2], QStringLiteral("  BuildDate "));
}

TEST(FileHeaderTest, TextFormReadsBackToSameFields)
{
    FileHeader original = parsedHeader();
    original.setRevision(4711);
    original.setCreationDate(QDate(2021, 2, 3));
    // The text form is written from the release text, not from the number, so the 6 is lost and
    // the copy derives 4 from "2015" again.
    original.setReleaseNumber(6);  // leaves the text "2015"

    FileHeader copy;
    copy.parse(original.toText());
    EXPECT_EQ(copy.getReleaseText(), QStringLiteral("2015"));
    EXPECT_EQ(copy.getReleaseNumber(), 4);
    EXPECT_EQ(copy.getRevision(), 4711);
    EXPECT_EQ(copy.getBuildDate(), QDate(2017, 10, 20));
    EXPECT_EQ(copy.getCreationDate(), QDate(2021, 2, 3));
}

TEST(FileHeaderTest, DatesStayEnglishUnderAnotherDefaultLocale)
{
    // The default locale is shared by the whole process. It is put back before the checks so that
    // later tests do not run under German names, in which December would be "Dez" and October
    // "Okt".
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    FileHeader header = parsedHeader();
    header.setCreationDate(QDate(2017, 12, 1));
    const QString text = header.toText();
    FileHeader copy;
    copy.parse(text);
    QLocale::setDefault(saved);

    EXPECT_TRUE(text.contains(QStringLiteral("01 Dec 2017"))) << text.toStdString();
    EXPECT_EQ(copy.getCreationDate(), QDate(2017, 12, 1));
    EXPECT_EQ(copy.getBuildDate(), QDate(2017, 10, 20));
}

TEST(FileHeaderTest, DictionaryFormAlignsColonsAfterColumn27)
{
    const QStringList lines = parsedHeader().toDictText().split(QLatin1Char('\n'));
    // Opening brace, seven entries, closing brace and the empty piece after the last newline.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("{ "));
    EXPECT_EQ(lines[1], dictLine(QStringLiteral("Release"), QStringLiteral("2015")));
    EXPECT_EQ(lines[2], dictLine(QStringLiteral("Revision"), QStringLiteral("123")));
    EXPECT_EQ(lines[3], dictLine(QStringLiteral("BuildDate"), QStringLiteral("20 Oct 2017")));
    EXPECT_EQ(lines[4], dictLine(QStringLiteral("CreationDate"), QStringLiteral("05 Oct 2017")));
    ASSERT_TRUE(lines[5].startsWith(QStringLiteral("  'CreationTime'")));
    // The two blanks and the quoted key take 16 characters, so the rest starts with 25 - 14 = 11
    // blanks of fill before the colon.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ {11}: '\\d\\d:\\d\\d:\\d\\d',$")).match(lines[5].mid(16)).hasMatch())
        << lines[5].toStdString();
    EXPECT_EQ(lines[6], dictLine(QStringLiteral("Creator"), currentUser()));
    EXPECT_EQ(lines[7], dictLine(QStringLiteral("Platform"), QStringLiteral("64 bit Linux")));
    EXPECT_EQ(lines[8], QStringLiteral("}"));
    EXPECT_EQ(lines[9], QString());
}

}  // namespace
}  // namespace tessaro
