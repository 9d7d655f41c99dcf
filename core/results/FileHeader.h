#pragma once

#include <QDate>
#include <QString>

namespace tessaro {

// The record behind the "<Header>" block that opens the text files the system
// writes for later reading: which release, revision and build wrote the file
// and on which day. Creation time, creator and platform are not stored; the
// text forms always write the current ones.
class FileHeader
{
public:
    // Describes the running program and today.
    FileHeader();

    // Replaces every field by what the body of a header block holds (the lines
    // between "<Header>" and "</Header>"). Missing or unreadable entries give
    // an empty release text with release number -1, revision 0 and invalid
    // dates; nothing is reported.
    void parse(const QString& headerText);

    // The body of a "<Header>" block, values aligned in one column.
    QString toText() const;
    // The same values as a dictionary literal, the header of script macro files.
    QString toDictText() const;

    void setRevision(int revision);
    void setCreationDate(const QDate& date);
    // Leaves the release text as it is.
    void setReleaseNumber(int releaseNumber);

    QString getReleaseText() const { return m_releaseText; }
    int getRevision() const { return m_revision; }
    QDate getBuildDate() const { return m_buildDate; }
    QDate getCreationDate() const { return m_creationDate; }
    int getReleaseNumber() const { return m_releaseNumber; }

    // Reads a build date in the compiler's form ("Oct 20 2017", "Oct  5 2017");
    // invalid when it is in neither.
    static QDate parseBuildDate(const QString& text);

private:
    QString fillTemplate(const QString& format) const;

    QString m_releaseText;
    int m_revision = -1;
    QDate m_buildDate;
    QDate m_creationDate;
    int m_releaseNumber = 0;
};

}  // namespace tessaro
