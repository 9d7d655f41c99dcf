#pragma once

#include <QString>

namespace tessaro {

// Text of one table cell beyond this many characters is cut: the text layout
// needs far more than linear time on long cells (a 2 MB cell takes minutes).
constexpr qsizetype kReportCellCharacterLimit = 10000;

// The information page of a result file made safe for the text layout before
// it is shown. A numeric attribute the layout reads (a length, a span, a font
// size) that is not a finite number within a sane range is dropped, as a NaN
// or a huge spacing makes the layout loop for ever; a cell whose text exceeds
// kReportCellCharacterLimit shows its first characters and a note of the cut.
// Everything else is passed on as it is. Linear in the length of the page.
QString safeReportHtml(const QString& html);

}  // namespace tessaro
