#pragma once

#include <QString>

#include <optional>

namespace tessaro {

// The tests of a result file a solve command restarts from, with the texts
// they report: it must exist and be readable; when given, it must belong to
// the structure hash and to the command name; when given, it must not be the
// command's own result file. False with the text in error.
bool checkRestartResultFile(const QString& path, std::optional<int> structureHash, const QString& commandName,
                            const QString& resultFileName, QString& error);

}  // namespace tessaro
