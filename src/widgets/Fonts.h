#pragma once

#include <QString>

namespace tarvik {

// The typeface of the windows' headings, grids and pictures: the one the layouts in twips
// and canvas pixels were made for.
inline QString sheetFontFamily()
{
    return QStringLiteral("Arial");
}

} // namespace tarvik
