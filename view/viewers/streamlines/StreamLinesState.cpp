/*
 * Gives the streamline display its starting values and passes itself to each setting as the
 * parent.
 */
#include "view/viewers/streamlines/StreamLinesState.h"

namespace tessaro {

// Streamlet length is a share of the spacing between streamlets: with 2 per line and 0.25, each
// covers 0.5 * 0.25 = 0.125 of the normalised time.
StreamLinesState::StreamLinesState(Vars* parent)
    : ClipVars(QStringLiteral("Streamline"), true, parent),
      periodicity(QStringLiteral("Periodicity"), true, this),
      colorField(QStringLiteral("ColorField"), 1, this),
      velocity(QStringLiteral("Velocity"), 3, this),
      color(QStringLiteral("Color"), {0, 0, 0}, this),
      useStreamlets(QStringLiteral("UseStreamlets"), false, this),
      currentFrame(QStringLiteral("CurrentFrame"), 0, this),
      streamletsPerLine(QStringLiteral("StreamletsPerLine"), 2, this),
      streamletLength(QStringLiteral("StreamletLength"), 0.25, this),
      streamletFrames(QStringLiteral("StreamletFrames"), 100, this),
      streamletScaleToVelocity(QStringLiteral("StreamletScaleToVelocity"), false, this),
      minimalVelocity(QStringLiteral("MinimalVelocity"), 0.0, this)
{
}

StreamLinesState::~StreamLinesState() = default;

}  // namespace tessaro
