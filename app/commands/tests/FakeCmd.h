/*
 * Gives tests a Cmd with predictable outcomes that they steer through public members. The
 * parameter hooks move value and the file names between a SettingsMap and the object, the checks
 * turn value and preconditionsHold into pass or fail, and run() hands over to action. Afterwards
 * runs and expertLimit show which hooks were reached.
 */
#pragma once

#include "app/commands/Cmd.h"
#include "core/TSUtilityLib/ProgressData.h"

#include <functional>
#include <stdexcept>

namespace tessaro::testing {

// A command with one parameter "Value" and an optional result file; what run()
// does is given by the test.
class FakeCmd : public Cmd
{
public:
    explicit FakeCmd(QString commandName = QStringLiteral("Test:Fake"))
        : m_name(std::move(commandName))
    {
    }

    int modifiesStructure() override { return 0; }
    QString name() override { return m_name; }
    bool run() override
    {
        // Counted before action is called, so a run that returns false or throws counts too.
        ++runs;
        return action ? action(*this) : true;
    }
    bool checkPreconditions() override { return preconditionsHold; }
    bool checkParameters() override
    {
        if (value >= 0)
            return true;
        m_errorMessage = QStringLiteral("Value must not be negative.");
        return false;
    }
    bool adjustParameters() override
    {
        // A value of 250 becomes 100 and returns false with a message, while 100 itself passes
        // untouched.
        if (value <= 100)
            return true;
        value = 100;
        m_errorMessage = QStringLiteral("Value was reduced to 100.");
        return false;
    }
    bool readParameters(SettingsMap& map) override
    {
        // A missing key resets the member, so a reused command keeps no value from an earlier map.
        value = map.contains(QStringLiteral("Value")) ? map.getInt(QStringLiteral("Value")) : 0;
        resultFile = map.contains(QStringLiteral("ResultFile")) ? map.getString(QStringLiteral("ResultFile")) : QString();
        if (!resultFile.isEmpty())
            setResultFileName(resultFile);
        return true;
    }
    bool writeParameters(SettingsMap& map) override
    {
        map.put(QStringLiteral("Value"), value);
        map.put(QStringLiteral("ResultFile"), resultFile);
        return true;
    }
    bool readPostProcessingParameters(SettingsMap& map) override
    {
        // Here a missing key leaves the earlier file name in place, unlike in readParameters().
        if (map.contains(QStringLiteral("PostProcessingFile")))
            setPostProcessingFile(map.getString(QStringLiteral("PostProcessingFile")));
        return true;
    }
    bool writePostProcessingParameters(SettingsMap& map) override
    {
        map.put(QStringLiteral("PostProcessingFile"), getPostProcessingFile());
        return true;
    }
    bool postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage) override
    {
        // Refuses before the first write, so both maps and the page stay as the caller passed
        // them.
        if (!postProcessingWorks)
            return false;
        resultMap.put(QStringLiteral("Doubled"), 2 * value);
        postProcessingMap.put(QStringLiteral("Done"), true);
        infoPage = QStringLiteral("<b>post</b>");
        return true;
    }
    void readExpertSettings(SettingsMap& map) override
    {
        // The member starts at 0, so a different value shows that this hook has run.
        expertLimit = map.getInt(QStringLiteral("Limit"), 7);
    }

    std::function<bool(FakeCmd&)> action;
    int value = 0;
    QString resultFile;
    int expertLimit = 0;
    int runs = 0;
    bool preconditionsHold = true;
    bool postProcessingWorks = true;

private:
    QString m_name;
};

}  // namespace tessaro::testing
