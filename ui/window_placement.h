#pragma once
// Where the main window first appears: at its design size where the screen's free area holds
// it, smaller where it does not, and always with its title bar and the strip at its foot on
// that area. A scaled desktop (1.5 on a 1280 x 800 screen leaves 853 x 533 logical pixels) is
// smaller than the design size, and a window centred regardless would put its title bar
// above the screen's top edge, where nobody can grab it.

#include <QMargins>
#include <QRect>
#include <QSize>

namespace vkc {

// The client geometry (without the frame) for a window of `design` size whose frame adds
// `frame` around it, on the free area `available`. Never smaller than `minimum`; where even
// that does not fit, the top-left corner of the frame stays on the area.
QRect firstPlacement(const QRect& available, const QSize& design, const QSize& minimum, const QMargins& frame);

}  // namespace vkc
