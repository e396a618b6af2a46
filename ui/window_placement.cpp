#include "ui/window_placement.h"

#include <algorithm>

namespace vkc {

QRect firstPlacement(const QRect& available, const QSize& design, const QSize& minimum, const QMargins& frame) {
  const int roomWidth = available.width() - frame.left() - frame.right();
  const int roomHeight = available.height() - frame.top() - frame.bottom();
  const QSize size(std::max(minimum.width(), std::min(design.width(), roomWidth)),
                   std::max(minimum.height(), std::min(design.height(), roomHeight)));
  const int frameWidth = size.width() + frame.left() + frame.right();
  const int frameHeight = size.height() + frame.top() + frame.bottom();
  // Centred; then pushed back so the frame's top-left corner (the title bar) is on the area.
  int left = available.left() + (available.width() - frameWidth) / 2;
  int top = available.top() + (available.height() - frameHeight) / 2;
  left = std::max(left, available.left());
  top = std::max(top, available.top());
  return {QPoint(left + frame.left(), top + frame.top()), size};
}

}  // namespace vkc
