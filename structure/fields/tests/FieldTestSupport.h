/*
 * Gives the field loader tests a host to load into, a log to search and generated files to read. A
 * test passes FakeHost to a loader and then inspects the structure, fields and questions left in
 * its public members. LogCapture records log text for as long as it lives, and makeFile runs a
 * Python script that writes the input. TESSARO_REQUIRE_NUMPY has to run before the first makeFile
 * call, because makeFile itself never skips.
 */
#pragma once

#include "structure/fields/VolumeField.h"
#include "structure/fields/VolumeFieldLoad.h"

#include "core/testsupport/TestDir.h"
#include "core/TSUtilityLib/Logger.h"
#include "structure/grid/VG.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::testing {

// The application core as the loaders see it: a structure, 16 pore flags,
// the field fieldSlots and the questions asked, answered with `answer`.
class FakeHost : public VolumeFieldHost
{
public:
    const VG* structure() const override { return vg.get(); }
    // Without a structure the result is 0 whatever hash holds, so a test that sets hash must also
    // create vg before a loader can see the value.
    std::uint32_t structureHash() const override { return vg ? hash : 0; }
    void createEmptyStructure(std::int64_t nx, std::int64_t ny, std::int64_t nz, double h) override
    {
        vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        voxelLength = h;
        ++structuresCreated;
    }
    bool isPoreMaterial(int id) const override { return pore[id]; }
    void setVolumeField(std::unique_ptr<VolumeField> field, int slot) override { fieldSlots[slot] = std::move(field); }
    void clearVolumeFields() override { fieldSlots.clear(); }
    bool askYesNo(const QString& title, const QString& text) override
    {
        questions.push_back(title + ": " + text);
        return answer;
    }
    int numberOfThreads() const override { return 3; }

    // Returns null for a slot nothing was stored in. It uses find because operator[] would add an
    // empty entry and upset checks on fieldSlots.size().
    VolumeField* slot(int i) const
    {
        auto it = fieldSlots.find(i);
        return it == fieldSlots.end() ? nullptr : it->second.get();
    }

    std::unique_ptr<VG> vg;
    std::uint32_t hash = 0;
    double voxelLength = 0.0;
    int structuresCreated = 0;
    // Index 0 is true and the other 15 start as false, so material 0 is pore and IDs 1 to 15 are
    // not, unless a test changes them.
    std::array<bool, 16> pore{true};
    std::map<int, std::unique_ptr<VolumeField>> fieldSlots;
    QStringList questions;
    bool answer = true;
};

// Collects what the logger hands to its listeners; onText sees each text.
class LogCapture : public ILogCall
{
public:
    LogCapture()
    {
        m_id = addLogCallback(this);
        setLogCallbacksEnabled(true);
    }
    ~LogCapture()
    {
        setLogCallbacksEnabled(false);
        removeLogCallback(m_id);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void call(const char* text) override
    {
        m_text += text;
        if (onText)
            onText(text);
    }
    bool contains(const std::string& part) const { return m_text.find(part) != std::string::npos; }

    std::function<void(const std::string&)> onText;

private:
    int m_id = 0;
    std::string m_text;
};

inline QString fieldPath(const std::string& name)
{
    return QString::fromStdString((testDir() / name).string());
}

// Writes a fixture with tests/make_field_files.py; the test is skipped when
// the interpreter has no numpy.
inline QString makeFile(const std::string& kind, const std::string& name, const QStringList& options = {})
{
    const QString path = fieldPath(name);
    QProcess process;
    process.start(QStringLiteral(TESSARO_PYTHON),
                  QStringList{(QString::fromUtf8(TESSARO_SOURCE_DIR) + QStringLiteral("/structure/fields/tests/make_field_files.py")),
                              QString::fromStdString(kind), path}
                      + options);
    // A script that runs longer than 30 seconds or exits with a nonzero code is a non-fatal
    // failure: the path is still returned and the test goes on with it.
    const bool ok = process.waitForFinished(30000) && process.exitCode() == 0;
    EXPECT_TRUE(ok) << process.readAllStandardError().toStdString();
    return path;
}

inline std::vector<float> valuesOf(const VolumeField& f)
{
    return std::vector<float>(f.values.get(), f.values.get() + f.count);
}

}  // namespace tessaro::testing

#if !TESSARO_PYTHON_HAS_NUMPY
// GTEST_SKIP returns from the function it stands in, so this belongs directly in SetUp or a test
// body.
#define TESSARO_REQUIRE_NUMPY() GTEST_SKIP() << "numpy is not available"
#else
#define TESSARO_REQUIRE_NUMPY() (void)0
#endif
