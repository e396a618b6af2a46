#pragma once
// The standard named colours the tool shows states with.

#include <QColor>

namespace vkc::colors {

inline const QColor kLime{0, 255, 0};
inline const QColor kRed{255, 0, 0};
inline const QColor kOrange{255, 165, 0};
inline const QColor kYellow{255, 255, 0};
inline const QColor kSkyBlue{135, 206, 235};
inline const QColor kGray{128, 128, 128};
inline const QColor kBlack{0, 0, 0};
// The pink of an invalid entry.
inline const QColor kInvalidEntry{255, 192, 192};
// The platform's default control background (and the system window colour of text boxes).
inline const QColor kDefault{};

}  // namespace vkc::colors
