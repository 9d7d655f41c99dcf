/*
 * Holds release, revision and dates of a file's writer and turns them into header text and back. A
 * new record describes the running program; parse overwrites it with what a file says, and the
 * setters change single fields. Both text forms go through fillTemplate, which adds the time, user
 * and platform of the moment. Dates pass through the C locale in both directions, so the user's
 * locale does not affect them.
 */
#include "core/results/FileHeader.h"

#include "core/TSUtilityLib/SystemInfo.h"
#include "core/results/BuildInfo.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

#include <QLocale>
#include <QTime>

namespace tessaro {

namespace {

// Files carry English month abbreviations whatever the user's locale, and the
// C locale both writes and reads them.
const char* const headerDateFormat = "dd MMM yyyy";

QString dateText(const QDate& date)
{
    return date.isValid() ? QLocale::c().toString(date, QString::fromLatin1(headerDateFormat)) : QString();
}

QDate headerDate(const QString& text)
{
    return QLocale::c().toDate(text, QString::fromLatin1(headerDateFormat));
}

}  // namespace

FileHeader::FileHeader()
    : m_releaseText(QString::fromLatin1(BuildInfo::releaseText()))
    , m_buildDate(parseBuildDate(QString::fromLatin1(BuildInfo::buildDate())))
    , m_creationDate(QDate::currentDate())
    , m_releaseNumber(PresentRelease)
{
    // An empty or non-numeric revision text fails the conversion and gives -1, which keeps it
    // apart from a real revision 0.
    bool ok = false;
    const int revision = QString::fromLatin1(BuildInfo::revision()).toInt(&ok, 10);
    m_revision = ok ? revision : -1;
}

QDate FileHeader::parseBuildDate(const QString& text)
{
    // "Oct 20 2017" matches this pattern; the second one, with its two blanks, is for "Oct  5
    // 2017".
    const QDate twoDigitDay = QLocale::c().toDate(text, QStringLiteral("MMM dd yyyy"));
    if (twoDigitDay.isValid())
        return twoDigitDay;
    return QLocale::c().toDate(text, QStringLiteral("MMM  d yyyy"));
}

void FileHeader::parse(const QString& headerText)
{
    SettingsMap map;
    // Keys read before a syntax error still count.
    map.readString(headerText, false);
    m_releaseText = map.getString(QStringLiteral("Release"));
    // The number follows from the text, which stays as the file has it: "2016" keeps that text and
    // gets number 5, the value of Release2017.
    m_releaseNumber = parseRelease(m_releaseText.toStdString());
    m_revision = map.getInt(QStringLiteral("Revision"));
    m_buildDate = headerDate(map.getString(QStringLiteral("BuildDate")));
    m_creationDate = headerDate(map.getString(QStringLiteral("CreationDate")));
}

QString FileHeader::fillTemplate(const QString& format) const
{
    const QString time = QLocale::c().toString(QTime::currentTime(), QStringLiteral("HH:mm:ss"));
    // One call with all values replaces the markers in a single pass, so a user name that holds
    // "%1" is not filled in again. The argument order fixes what %1 to %7 mean in both templates.
    QString text = format.arg(m_releaseText,
                              QString::number(m_revision, 10),
                              dateText(m_buildDate),
                              dateText(m_creationDate),
                              time,
                              QString::fromLocal8Bit(userName()),
                              QString::fromLatin1(BuildInfo::platform()));
    SettingsMap::alignMapText(text);
    return text;
}

QString FileHeader::toText() const
{
    return fillTemplate(QStringLiteral("  Release %1\n  Revision %2\n  BuildDate %3\n  CreationDate %4\n"
                                       "  CreationTime %5\n  Creator %6\n  Platform %7\n"));
}

QString FileHeader::toDictText() const
{
    return fillTemplate(QStringLiteral("{ \n  'Release' : '%1',\n  'Revision' : '%2',\n  'BuildDate' : '%3',\n"
                                       "  'CreationDate' : '%4',\n  'CreationTime' : '%5',\n"
                                       "  'Creator' : '%6',\n  'Platform' : '%7',\n}"));
}

void FileHeader::setRevision(int revision)
{
    m_revision = revision;
}

void FileHeader::setCreationDate(const QDate& date)
{
    m_creationDate = date;
}

void FileHeader::setReleaseNumber(int releaseNumber)
{
    m_releaseNumber = releaseNumber;
}

}  // namespace tessaro
