/*
 * Holds the transform of a scene object and moves it to and from a settings map. Changes made by
 * read() and assign() go through the setters, so listeners are told of real changes only. The
 * object's name decides both the prefix of its keys and, by way of isCamera(), which values are
 * stored. Angles are radians in the quaternion functions and degrees in the map.
 */
#include "view/scene/GLMovableState.h"

namespace tessaro {

namespace {

constexpr double degreesToRadians = 0.017453292519943295;
constexpr double radiansToDegrees = 57.29577951308232;

bool differs(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    // != is true for a NaN on either side.
    return a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
}

}  // namespace

GLMovableState::GLMovableState(const QString& name, Vars* parent)
    : Vars(name, parent)
{
}

// The role hangs on the exact name; another spelling would silently drop translation and local
// rotation from the saved map.
bool GLMovableState::isCamera() const { return name() == QLatin1String("Camera"); }

void GLMovableState::announce()
{
    emit transformChanged();
    emit changed();
}

void GLMovableState::setOrientation(const Quaternion& orientation)
{
    // Compares the components exactly: q and -q are the same rotation but count as a change.
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    announce();
}

void GLMovableState::setTranslation(const std::array<float, 3>& translation)
{
    if (!differs(translation, m_translation))
        return;
    m_translation = translation;
    announce();
}

void GLMovableState::setLocalRotation(const std::array<float, 3>& rotation)
{
    if (!differs(rotation, m_localRotation))
        return;
    m_localRotation = rotation;
    announce();
}

void GLMovableState::write(SettingsMap& map)
{
    // Puts the object's name before the keys, as in "Camera:HDG", until the matching popName().
    // The pair must stay balanced, or later entries would land under the wrong name.
    pushName(map);
    if (isCamera()) {
        map.put(QStringLiteral("TransposeX"), static_cast<double>(m_translation[0]));
        map.put(QStringLiteral("TransposeY"), static_cast<double>(m_translation[1]));
        map.put(QStringLiteral("TransposeZ"), static_cast<double>(m_translation[2]));
    }
    double heading = 0.0, attitude = 0.0, bank = 0.0;
    // Close to an attitude of 90 or -90 degrees the conversion folds bank into heading, so the
    // three numbers may differ from those once read although the rotation is nearly the same.
    Quaternion::toEuler(m_orientation, heading, attitude, bank);
    map.put(QStringLiteral("HDG"), heading * radiansToDegrees);
    map.put(QStringLiteral("ATT"), attitude * radiansToDegrees);
    map.put(QStringLiteral("BNK"), bank * radiansToDegrees);
    if (isCamera()) {
        map.put(QStringLiteral("LocalRotationX"), static_cast<double>(m_localRotation[0]));
        map.put(QStringLiteral("LocalRotationY"), static_cast<double>(m_localRotation[1]));
        map.put(QStringLiteral("LocalRotationZ"), static_cast<double>(m_localRotation[2]));
    }
    popName(map);
}

void GLMovableState::read(SettingsMap& map, int version)
{
    pushName(map);
    // Older views stored the light's translation too.
    if (version < 5 || isCamera())
        setTranslation({static_cast<float>(map.getDouble(QStringLiteral("TransposeX"), 0.0)),
                        static_cast<float>(map.getDouble(QStringLiteral("TransposeY"), 0.0)),
                        static_cast<float>(map.getDouble(QStringLiteral("TransposeZ"), 0.0))});
    // Local rotations exist from version 5 on and for the camera alone; otherwise they are
    // cleared, so none survive from an earlier state. The translation of a light, by contrast,
    // keeps its value when version 5 is read.
    if (version > 4 && isCamera())
        setLocalRotation({static_cast<float>(map.getDouble(QStringLiteral("LocalRotationX"), 0.0)),
                          static_cast<float>(map.getDouble(QStringLiteral("LocalRotationY"), 0.0)),
                          static_cast<float>(map.getDouble(QStringLiteral("LocalRotationZ"), 0.0))});
    else
        setLocalRotation({0.0f, 0.0f, 0.0f});
    // Missing keys count as 0, so a map without angles gives the identity orientation.
    setOrientation(Quaternion::fromEuler(map.getDouble(QStringLiteral("HDG"), 0.0) * degreesToRadians,
                                         map.getDouble(QStringLiteral("ATT"), 0.0) * degreesToRadians,
                                         map.getDouble(QStringLiteral("BNK"), 0.0) * degreesToRadians));
    popName(map);
}

VarBase* GLMovableState::clone() const
{
    // The copy has no parent, so the caller has to delete it. It carries the name because assign()
    // ignores an object named differently. Cloning a derived object gives a plain GLMovableState
    // with the transform alone.
    auto* copy = new GLMovableState(name());
    copy->assign(*this);
    return copy;
}

void GLMovableState::assign(const VarBase& other)
{
    const auto* same = dynamic_cast<const GLMovableState*>(&other);
    // Another type or name leaves this object untouched, so a light never takes over a camera's
    // transform.
    if (!same || same->name() != name())
        return;
    // Translation and local rotation are copied for a light too, unlike in write().
    setOrientation(same->m_orientation);
    setTranslation(same->m_translation);
    setLocalRotation(same->m_localRotation);
}

}  // namespace tessaro
