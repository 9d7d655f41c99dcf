#pragma once

#include <QString>
#include <QStringList>

namespace tessaro {

// The top-level tag blocks of a tagged text ("<Name>" line, content lines,
// "</Name>" line). Nested tags only move the depth count, so settings-map
// blocks inside a top-level block stay part of its content. Used for macro
// files and for other tagged texts such as solver logs and material data.
class TagList
{
public:
    // Replaces the fields by what text holds. Throws FileReadError
    // ("Error while reading file '<fileName>'." and the fault on the next
    // line) for unbalanced or empty tags.
    void parse(const QString& text, const QString& fileName);

    // The content of the first top-level tag of exactly this name; empty when
    // there is none.
    QString getContent(const QString& name) const;

    // In order of appearance, duplicates included.
    QStringList tagNames;
    // Per tag, the lines strictly between its opening and closing line, each
    // followed by "\n".
    QStringList contents;
    // Every non-empty line outside all tags, each followed by "\n".
    QString outsideText;
    // Text inside a block but on a line of its own tags (after "<Name>" or
    // before "</Name>"), each piece followed by "\n". It belongs to no
    // content, so a reader that must not lose it refuses the text.
    QString tagLineText;
};

}  // namespace tessaro
