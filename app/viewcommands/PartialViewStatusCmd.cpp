/*
 * Changes a few view keys by writing the current view state into a map, putting the pairs over it
 * and reading the merged map back. The two checks read it into a snapshot, while run reads it into
 * the view itself. overlay builds the map anew for each of them, so each step starts from the view
 * state of that moment.
 */
#include "app/viewcommands/PartialViewStatusCmd.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"

namespace tessaro {

bool PartialViewStatusCmd::readParameters(SettingsMap& map)
{
    const int n = map.getInt(QStringLiteral("NumberOfKeys"), 0);
    // A second read replaces the pairs instead of adding to them. A count of 2 reads Key1, Value1,
    // Key2 and Value2, and a missing entry becomes an empty string.
    pairs.clear();
    for (int i = 1; i <= n; ++i) {
        const QString value = map.getString(QStringLiteral("Value") + QString::number(i), QString());
        const QString key = map.getString(QStringLiteral("Key") + QString::number(i), QString());
        pairs.emplace_back(key, value);
    }
    return true;
}

bool PartialViewStatusCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("NumberOfKeys"), static_cast<int>(pairs.size()));
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        map.put(QStringLiteral("Key") + QString::number(i + 1), pairs[i].first);
        map.put(QStringLiteral("Value") + QString::number(i + 1), pairs[i].second);
    }
    return true;
}

bool PartialViewStatusCmd::overlay(SettingsMap& state)
{
    ViewHost* host = ViewHost::instance();
    if (!host) {
        m_errorMessage += QStringLiteral("The views are not available.\n");
        return false;
    }
    host->writeViewState(m_threeD, state, false);
    // The pairs go in after the current state, so they win over its values.
    for (const auto& [key, value] : pairs)
        state.put(key, value);
    // The snapshot is made once and kept; the callers fill it again from the merged map each time.
    if (!m_model)
        m_model = m_threeD ? host->make3dSnapshot() : host->make2dSnapshot();
    return true;
}

bool PartialViewStatusCmd::checkParameters()
{
    ViewHost* host = ViewHost::instance();
    if (!host) {
        m_errorMessage += QStringLiteral("The views are not available.\n");
        return false;
    }
    // Every key the state can hold, hidden renderers included.
    SettingsMap all;
    host->writeViewState(m_threeD, all, true);
    // Remembered instead of returning at once, so that the message lists every unknown key.
    bool invalid = false;
    for (const auto& pair : pairs)
        if (!all.contains(pair.first)) {
            m_errorMessage += QStringLiteral("Key: \"") + pair.first + QStringLiteral("\" not valid\n");
            invalid = true;
        }
    SettingsMap state;
    if (!overlay(state))
        return false;
    // m_model exists only after overlay has succeeded, so that call has to come first.
    m_model->read(state, getRelease());
    if (invalid)
        return false;
    return m_model->checkParameters(m_errorMessage);
}

bool PartialViewStatusCmd::checkPreconditions()
{
    SettingsMap state;
    if (!overlay(state))
        return false;
    m_model->read(state, getRelease());
    if (!m_model->checkPreconditions(m_errorMessage))
        return false;
    // For 3D the fixed ranges are left to checkParameters; for 2D they are tested here as well.
    return m_threeD || m_model->checkParameters(m_errorMessage);
}

bool PartialViewStatusCmd::run()
{
    ViewHost* host = ViewHost::instance();
    if (!host)
        return false;
    // The window shows the view whose state is changed.
    host->switchView(m_threeD);
    // The state is collected after the switch, so it reflects the view as it is then.
    SettingsMap state;
    if (!overlay(state))
        return false;
    QString message;
    if (!host->readViewState(m_threeD, state, Release2017, message)) {
        const QString title = m_threeD ? QStringLiteral("Error while executing SetPartial3dViewStatus")
                                       : QStringLiteral("Error while executing SetPArtial2dViewStatus");
        // If the host gives no message of its own, the error text gathered by the map is shown.
        const QString text = message.isEmpty() ? state.errorText() : message;
        messageBoxCritical(programMainWindow(), title, text);
        m_errorMessage += title + QStringLiteral("\n") + text;
        // The 2D command fails as well: a macro must not go on as if the
        // view had taken the keys.
        return false;
    }
    return true;
}

}  // namespace tessaro
