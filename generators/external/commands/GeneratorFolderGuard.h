#pragma once

#include <QDir>
#include <QString>

namespace tessaro {

// The console generators run in the result folder (made when missing); the
// caller's folder comes back however the run ends.
class GeneratorFolderGuard
{
public:
    explicit GeneratorFolderGuard(const QString& folder) : m_previous(QDir::currentPath())
    {
        QDir().mkpath(folder);
        QDir::setCurrent(folder);
    }
    ~GeneratorFolderGuard() { QDir::setCurrent(m_previous); }
    GeneratorFolderGuard(const GeneratorFolderGuard&) = delete;
    GeneratorFolderGuard& operator=(const GeneratorFolderGuard&) = delete;

private:
    QString m_previous;
};

}  // namespace tessaro
