#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace tessaro::testing {

// Files a test replaces in a folder that outlives it, such as the settings
// folder's material data base: keep() notes what a file holds before the
// test writes it, restore() puts back the notes (or removes what was not
// there), so that the tests after it find the folder as it was installed.
class KeptFiles
{
public:
    KeptFiles() = default;
    KeptFiles(const KeptFiles&) = delete;
    KeptFiles& operator=(const KeptFiles&) = delete;
    ~KeptFiles() { restore(); }

    // A path kept twice keeps its first content.
    void keep(const QString& path)
    {
        for (const Kept& k : m_kept)
            if (k.path == path)
                return;
        Kept k{path, false, {}};
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            k.existed = true;
            k.bytes = file.readAll();
        }
        m_kept.push_back(std::move(k));
    }

    void restore()
    {
        for (const Kept& k : m_kept) {
            QFile::remove(k.path);
            if (!k.existed)
                continue;
            QFile file(k.path);
            if (!file.open(QIODevice::WriteOnly) || file.write(k.bytes) != k.bytes.size())
                ADD_FAILURE() << "could not restore " << k.path.toStdString();
        }
        m_kept.clear();
    }

private:
    struct Kept
    {
        QString path;
        bool existed;
        QByteArray bytes;
    };
    std::vector<Kept> m_kept;
};

}  // namespace tessaro::testing
