#!/usr/bin/env python3
"""Turns the key vocabulary data file into C++ constants.

Usage: generate_key_vocabulary.py <data file> <output root>

Writes core/settings/vocabulary/KeyVocabulary.h and KeyVocabulary.cpp, the
Qt-free KeyVocabularyText.h for console readers that take plain C texts, and
the X-macro list KeyVocabularyIndex.inc below the output root. The data are
checked first, so a mistyped key stops the build instead of silently giving
two modules different texts for one parameter. Exits with 1 and a
'file:line: message' on stderr when the data are refused.
"""

import os
import re
import sys

MAX_KEY_LENGTH = 45
MIN_ARRAY_SIZE = 2
MAX_ARRAY_SIZE = 36

IDENTIFIER = re.compile(r"[A-Za-z][A-Za-z0-9]*\Z")
KEY_CONSTANT_TEXT = re.compile(r"[A-Z][A-Za-z0-9]*\Z")
# Array entries may also start with an underscore (_x) or end in a sign
# character (IntrusionDirectionX-).
ARRAY_ENTRY_TEXT = re.compile(r"_?[A-Za-z0-9]+[-+]?\Z")
# Single axis letters are the one place where case alone tells keys apart.
CASE_PAIRS_ALLOWED = {"x", "y", "z"}

CPP_KEYWORDS = {
    "alignas", "alignof", "and", "asm", "auto", "bitand", "bitor", "bool", "break", "case",
    "catch", "char", "class", "compl", "concept", "const", "consteval", "constexpr",
    "constinit", "continue", "default", "delete", "do", "double", "else", "enum", "explicit",
    "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int",
    "long", "mutable", "namespace", "new", "not", "nullptr", "operator", "or", "private",
    "protected", "public", "register", "requires", "return", "short", "signed", "sizeof",
    "static", "struct", "switch", "template", "this", "throw", "true", "try", "typedef",
    "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile",
    "while", "xor",
}

# Constants are built ahead of every default-priority static object, so static
# initialisers in other units can already use them. Keep in step with
# OptionNames.cpp.
INIT_PRIORITY = "__attribute__((init_priority(1000)))"


class DataError(Exception):
    pass


def parse(path):
    """Returns (keys, arrays): keys as names, arrays as (identifier, entries)."""
    keys = []
    arrays = []
    identifiers = {}
    texts = {}

    def claim_identifier(name, line_no):
        if not IDENTIFIER.match(name) or name in CPP_KEYWORDS:
            raise DataError(f"{path}:{line_no}: '{name}' is not a valid constant name")
        if name in identifiers:
            raise DataError(f"{path}:{line_no}: '{name}' is already defined on line "
                            f"{identifiers[name]}")
        identifiers[name] = line_no

    def check_text(text, pattern, line_no):
        if not pattern.match(text) or len(text) > MAX_KEY_LENGTH:
            raise DataError(f"{path}:{line_no}: '{text}' is not a valid key text")
        texts.setdefault(text, line_no)

    with open(path, encoding="ascii") as stream:
        for line_no, raw in enumerate(stream, start=1):
            words = raw.split()
            if not words or words[0].startswith("#"):
                continue
            kind = words[0]
            if kind == "key":
                if len(words) != 2:
                    raise DataError(f"{path}:{line_no}: expected 'key <Name>'")
                name = words[1]
                claim_identifier(name, line_no)
                check_text(name, KEY_CONSTANT_TEXT, line_no)
                keys.append(name)
            elif kind == "array":
                if len(words) < 3 + MIN_ARRAY_SIZE:
                    raise DataError(f"{path}:{line_no}: expected 'array <Identifier> <Stem> "
                                    f"<Ending>...' with at least {MIN_ARRAY_SIZE} endings")
                name, stem, endings = words[1], words[2], words[3:]
                if len(endings) > MAX_ARRAY_SIZE:
                    raise DataError(f"{path}:{line_no}: '{name}' has {len(endings)} entries, "
                                    f"at most {MAX_ARRAY_SIZE} are allowed")
                claim_identifier(name, line_no)
                prefix = "" if stem == "-" else stem
                entries = [prefix + ending for ending in endings]
                for entry in entries:
                    check_text(entry, ARRAY_ENTRY_TEXT, line_no)
                arrays.append((name, entries))
            else:
                raise DataError(f"{path}:{line_no}: unknown line kind '{kind}'")

    folded = {}
    for text, line_no in texts.items():
        other = folded.setdefault(text.lower(), text)
        if other != text and text.lower() not in CASE_PAIRS_ALLOWED:
            raise DataError(f"{path}:{line_no}: '{text}' differs from '{other}' only in case")
    return keys, arrays


def utf16_literal(text):
    return f'u"{text}"'


def header_text(keys, arrays):
    out = [
        "#pragma once",
        "",
        "// Generated from KeyVocabulary.txt by generate_key_vocabulary.py: edit those.",
        "",
        "#include <QString>",
        "",
        "#include <array>",
        "",
        "// The shared parameter key names. Each key constant holds the text of its",
        "// name; each array holds the keys of one stem per axis, component, direction",
        "// or number, to be walked by index. The texts never contain a colon, so one",
        "// constant serves under every map prefix. All are built during static",
        "// initialisation, ahead of other static objects, and never change.",
        "// They are references into one table, so that the table is built by one",
        "// loop instead of one constructor call per constant.",
        "namespace tessaro::keys {",
        "",
    ]
    out += [f"extern const QString& {name};" for name in keys]
    out.append("")
    out += [f"extern const std::array<QString, {len(entries)}>& {name};" for name, entries in arrays]
    out += ["", "}  // namespace tessaro::keys", ""]
    return "\n".join(out)


def source_text(keys, arrays):
    texts = list(keys)
    for _, entries in arrays:
        texts += entries
    out = [
        "// Generated from KeyVocabulary.txt by generate_key_vocabulary.py: edit those.",
        "",
        '#include "core/settings/vocabulary/KeyVocabulary.h"',
        "",
        "#include <cstddef>",
        "#include <iterator>",
        "",
        "namespace tessaro::keys {",
        "// An underscore keeps these names apart from every vocabulary identifier.",
        "namespace vocabulary_table {",
        "namespace {",
        "",
        "struct Text",
        "{",
        "    const char16_t* data;",
        "    qsizetype size;",
        "};",
        "",
        "template <std::size_t N>",
        "constexpr Text text(const char16_t (&literal)[N])",
        "{",
        "    return {literal, static_cast<qsizetype>(N - 1)};",
        "}",
        "",
        "// Keys first, then the entries of each array in order.",
        "constexpr Text texts[] = {",
    ]
    out += [f"    text({utf16_literal(t)})," for t in texts]
    out += [
        "};",
        f"static_assert(std::size(texts) == {len(texts)});",
        "",
        "// The strings point at the literals above, as QStringLiteral does: nothing",
        "// is allocated, and a copy shares the static data.",
        "struct Table",
        "{",
        f"    QString key_texts[{len(keys)}];",
    ]
    out += [f"    std::array<QString, {len(entries)}> {name};" for name, entries in arrays]
    out += [
        "",
        "    Table()",
        "    {",
        "        std::size_t next = 0;",
        "        const auto fill = [&next](QString* first, std::size_t count) {",
        "            for (std::size_t i = 0; i < count; ++i, ++next)",
        "                first[i] = QString::fromRawData(reinterpret_cast<const QChar*>(texts[next].data),",
        "                                                texts[next].size);",
        "        };",
        f"        fill(key_texts, {len(keys)});",
    ]
    out += [f"        fill({name}.data(), {name}.size());" for name, _ in arrays]
    out += [
        "    }",
        "};",
        "",
        f"const Table table {INIT_PRIORITY};",
        "",
        "}  // namespace",
        "}  // namespace vocabulary_table",
        "",
    ]
    out += [f"const QString& {name} = vocabulary_table::table.key_texts[{i}];" for i, name in enumerate(keys)]
    out.append("")
    out += [f"const std::array<QString, {len(entries)}>& {name} = vocabulary_table::table.{name};"
            for name, entries in arrays]
    out += ["", "}  // namespace tessaro::keys", ""]
    return "\n".join(out)


def plain_text(keys, arrays):
    out = [
        "#pragma once",
        "",
        "// Generated from KeyVocabulary.txt by generate_key_vocabulary.py: edit those.",
        "",
        "#include <array>",
        "",
        "// The same key texts as KeyVocabulary.h, as plain C texts for readers that",
        "// take const char* keys and link no Qt.",
        "namespace tessaro::keys::text {",
        "",
    ]
    out += [f'inline constexpr char {name}[] = "{name}";' for name in keys]
    out.append("")
    for name, entries in arrays:
        texts = ", ".join(f'"{entry}"' for entry in entries)
        out.append(f"inline constexpr std::array<const char*, {len(entries)}> {name}{{{texts}}};")
    out += ["", "}  // namespace tessaro::keys::text", ""]
    return "\n".join(out)


def index_text(keys, arrays):
    out = ["// Generated from KeyVocabulary.txt by generate_key_vocabulary.py: edit those.",
           "// Every constant of the vocabulary, for checks that run over all of them."]
    out += [f"TESSARO_VOCABULARY_KEY({name})" for name in keys]
    out += [f"TESSARO_VOCABULARY_ARRAY({name})" for name, _ in arrays]
    out.append("")
    return "\n".join(out)


def write_atomically(path, text):
    """Writes through a temporary file, so an interrupted run leaves no
    half-written source behind."""
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="ascii", newline="\n") as stream:
        stream.write(text)
    os.replace(temporary, path)


def main(argv):
    if len(argv) != 3:
        print("usage: generate_key_vocabulary.py <data file> <output root>", file=sys.stderr)
        return 2
    try:
        keys, arrays = parse(argv[1])
    except (DataError, UnicodeDecodeError) as error:
        print(error, file=sys.stderr)
        return 1
    except OSError as error:
        print(f"{argv[1]}: {error.strerror}", file=sys.stderr)
        return 1
    folder = os.path.join(argv[2], "core", "settings", "vocabulary")
    os.makedirs(folder, exist_ok=True)
    write_atomically(os.path.join(folder, "KeyVocabulary.h"), header_text(keys, arrays))
    write_atomically(os.path.join(folder, "KeyVocabulary.cpp"), source_text(keys, arrays))
    write_atomically(os.path.join(folder, "KeyVocabularyText.h"), plain_text(keys, arrays))
    write_atomically(os.path.join(folder, "KeyVocabularyIndex.inc"), index_text(keys, arrays))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
